// The configuration at start-up: the defaults, the migration of printer
// indices from older versions, stored mode words, another adapter, and the
// cases that call for the set-up dialog.
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "display/adapters.h"
#include "store/files.h"
#include "store/keyboard.h"
#include "store/test_machine.h"
#include "store/text_screen.h"

namespace {

using config::ConfigOutcome;
using config::ConfigRecord;

// Runs the start-up configuration against a prepared QUOLL.CFG and checks the outcome together
// with the globals it leaves. Apply carries most tests: it resets the adapter tables, selects an
// adapter, writes the record if one is given and then calls ApplyConfiguration, in that order.
// Results land in shared state (config::Printer, config::FirstStart, display::CurrentAdapter), so
// they must be checked before the next Apply overwrites them. The fixture's destructor resets the
// tables again for whatever test follows.
constexpr int kSpeedStar24TrueColourRow = 22;  // 640x480, 24 bits, mode 2Eh

class Configuration : public ::testing::Test {
 protected:
  Configuration() : keys_(tm_.Pc()) {
    tm_.Run([] {
      store::TextScreenStartup();
      store::KeyboardStartup();
      store::DirectoriesStartup();
      display::ResetAdapterTables();
    });
  }
  ~Configuration() override { display::ResetAdapterTables(); }

  // A start with the adapter in use that finds the record in the file.
  ConfigOutcome Apply(const ConfigRecord* record, uint8_t inUse = display::kSpeedStar24) {
    ConfigOutcome outcome = ConfigOutcome::kApplied;
    tm_.Run([&] {
      // An earlier Apply in the same test may have changed mode numbers, which would otherwise
      // carry over into this start.
      display::ResetAdapterTables();
      display::SelectAdapter(inUse);
      // A null record writes nothing and removes nothing, so it means "no file" only while the
      // test has not yet applied a record.
      if (record) {
        ASSERT_TRUE(config::WriteConfigFile("T:\\QUOLL.CFG", *record));
      }
      outcome = config::ApplyConfiguration("T:\\QUOLL.CFG");
    });
    return outcome;
  }
  // A record as this version writes it for the adapter's built-in rows.
  static ConfigRecord BuiltInRecord(uint8_t adapter) {
    ConfigRecord r;
    r.version = "5.49";
    r.adapter = adapter;
    uint16_t count = 0;
    const display::VideoMode* modes = display::BuiltInModes(adapter, &count);
    // Each word is the mode number with bit 15 for blue first: 2Eh becomes 802Eh. Words beyond the
    // adapter's rows keep what a new ConfigRecord holds.
    for (uint16_t i = 0; i < count; ++i)
      r.modeWords[i] =
          static_cast<uint16_t>(modes[i].modeNumber | (modes[i].blueFirst ? 0x8000 : 0));
    return r;
  }
  // Reads the table of the adapter now in use, so the same index can mean another mode after an
  // Apply that switches adapters.
  static const display::VideoMode& Row(int i) { return display::CurrentAdapter.def.modeTable[i]; }

  // Must stay before keys_: members are built in declaration order, and keys_ is constructed from
  // tm_.Pc().
  testing_support::TestMachine tm_;
  testing_support::KeyFeeder keys_;
};

TEST_F(Configuration, NoFileGivesTheDefaultsAndAFirstStart) {
  EXPECT_EQ(Apply(nullptr), ConfigOutcome::kFirstStart);
  EXPECT_TRUE(config::FirstStart);
  EXPECT_EQ(config::Printer.printer, 0);
  EXPECT_EQ(config::Printer.port, 1);
  EXPECT_EQ(config::Printer.paper, 3);
  EXPECT_EQ(config::Printer.prePrintFile, store::ProgramDir + "PREPRINT.PRN");
  EXPECT_EQ(config::Printer.postPrintFile, store::ProgramDir + "POSTPRNT.PRN");
  uint16_t count = 0;
  const display::VideoMode* builtIn = display::BuiltInModes(display::kSpeedStar24, &count);
  int disabled = 0;
  for (uint16_t i = 0; i < count; ++i) {
    bool is350 = builtIn[i].width == 640 && builtIn[i].height == 350;
    disabled += is350;
    EXPECT_EQ(Row(i).modeNumber, is350 ? 0 : builtIn[i].modeNumber) << "row " << i;
  }
  // Without this the loop would also pass on a table that has no 640x350 row at all.
  EXPECT_GT(disabled, 0);
}

TEST_F(Configuration, PrinterIndicesOfOlderVersionsAreMoved) {
  struct Case {
    const char* version;
    uint8_t stored, expected;
  };
  // Values on both sides of each threshold: from 5.12, 7 moves to 8 but 6 stays; from 5.30, 17
  // moves to 19 but 16 stays. Files of 5.45 and 5.49 keep their index.
  for (Case c : {Case{"5.12", 7, 8}, Case{"5.12", 6, 6}, Case{"5.30", 17, 19}, Case{"5.30", 16, 16},
                 Case{"5.45", 17, 17}, Case{"5.49", 7, 7}}) {
    EXPECT_EQ(config::MigratePrinterIndex(c.version, c.stored), c.expected) << c.version;
    ConfigRecord r = BuiltInRecord(display::kSpeedStar24);
    r.version = c.version;
    r.printer = c.stored;
    // The outcome is ignored, since old versions may also call for the dialog. The index has to be
    // moved even then.
    Apply(&r);
    EXPECT_EQ(config::Printer.printer, c.expected) << c.version;
  }
}

TEST_F(Configuration, StoredModeWordsSetNumbersAndBlueFirst) {
  ConfigRecord r = BuiltInRecord(display::kSpeedStar24);
  r.modeWords[kSpeedStar24TrueColourRow] = 0x802E;
  r.modeWords[0] = 0;  // disabled
  r.port = 4;
  // The default paper is 3, so a stored 0 must be kept and not taken for a missing value.
  r.paper = 0;
  r.prePrintFile = "C:\\VOR.PRN";
  EXPECT_EQ(Apply(&r), ConfigOutcome::kApplied);
  EXPECT_FALSE(config::FirstStart);
  EXPECT_EQ(Row(kSpeedStar24TrueColourRow).modeNumber, 0x2E);
  EXPECT_TRUE(Row(kSpeedStar24TrueColourRow).blueFirst);
  EXPECT_EQ(Row(0).modeNumber, 0);
  EXPECT_EQ(config::Printer.port, 4);
  EXPECT_EQ(config::Printer.paper, 0);
  EXPECT_EQ(config::Printer.prePrintFile, "C:\\VOR.PRN");
  // Written back, the record is the one read.
  tm_.Run([&] { EXPECT_EQ(config::CurrentRecord(), r); });
}

// A start without a file switches the 640x350 modes off. Here the stored word is nonzero and has
// to win over that default.
TEST_F(Configuration, AnEnabled640x350ModeSurvivesTheNextStart) {
  ConfigRecord r = BuiltInRecord(display::kSpeedStar24);
  uint16_t count = 0;
  const display::VideoMode* builtIn = display::BuiltInModes(display::kSpeedStar24, &count);
  int row = 0;
  while (row < count && !(builtIn[row].width == 640 && builtIn[row].height == 350)) ++row;
  // Stops the test before row could index past the table.
  ASSERT_LT(row, count);
  EXPECT_EQ(Apply(&r), ConfigOutcome::kApplied);
  EXPECT_EQ(Row(row).modeNumber, builtIn[row].modeNumber);
}

TEST_F(Configuration, AFileForAnotherAdapterSelectsIt) {
  ConfigRecord r = BuiltInRecord(display::kTsengEt4000);
  // SpeedStar 24 is selected before the file is read, so the ET4000 found afterwards can only come
  // from the record.
  EXPECT_EQ(Apply(&r, display::kSpeedStar24), ConfigOutcome::kApplied);
  EXPECT_EQ(display::CurrentAdapter.index, display::kTsengEt4000);
}

TEST_F(Configuration, OutdatedChangedOrUnfittingFilesCallForTheDialog) {
  ConfigRecord old = BuiltInRecord(display::kSpeedStar24);
  old.version = "5.44";
  // A marker: had the stored words been used, row 0 would be disabled. A nonzero number shows they
  // were dropped.
  old.modeWords[0] = 0;
  EXPECT_EQ(Apply(&old), ConfigOutcome::kDialogNeeded);
  EXPECT_NE(Row(0).modeNumber, 0) << "default mode words for a file before 5.45";

  ConfigRecord ancient = BuiltInRecord(display::kTsengEt4000);
  ancient.version = "5.11";
  EXPECT_EQ(Apply(&ancient), ConfigOutcome::kDialogNeeded);

  ConfigRecord badPrinter = BuiltInRecord(display::kSpeedStar24);
  badPrinter.printer = 25;
  EXPECT_EQ(Apply(&badPrinter), ConfigOutcome::kDialogNeeded);

  // A stored mode number the adapter does not have: the hardware changed.
  ConfigRecord changed = BuiltInRecord(display::kSpeedStar24);
  changed.modeWords[kSpeedStar24TrueColourRow] = 0x55;
  changed.printer = 5;
  // Queued before the start, because the key is awaited inside ApplyConfiguration, before Apply
  // can return.
  keys_.Type({0x1C0D});
  EXPECT_EQ(Apply(&changed), ConfigOutcome::kDialogNeeded);
  EXPECT_EQ(keys_.Left(), 0u) << "waits for a key after the message";
  // Only the mode words fall back to the built-in ones. The printer settings of the same file are
  // still taken over.
  EXPECT_EQ(Row(kSpeedStar24TrueColourRow).modeNumber, 0x2E);
  EXPECT_EQ(config::Printer.printer, 5);
}

}  // namespace
