// The set-up dialog driven by keys on a machine with an ET4000: accepting
// the defaults writes them, Z goes back a row, Esc writes nothing, a mode
// list without a 256-colour mode starts again, the printer pages and the
// number field.
#include "config/setup_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/configuration.h"
#include "display/adapters.h"
#include "scoped_value.h"
#include "store/files.h"
#include "store/keyboard.h"
#include "store/test_machine.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace {

using config::ConfigRecord;
using config::ReadResult;

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000;
constexpr uint16_t kJ = 0x244A, kN = 0x314E, kZ = 0x2C5A;

uint16_t Char(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

class SetupDialog : public ::testing::Test {
 protected:
  SetupDialog() : keys_(tm_.Pc()) {
    tm_.Run([this] {
      store::TextScreenStartup();
      store::KeyboardStartup();
      store::DirectoriesStartup();
      display::ResetAdapterTables();
      display::SelectAdapter(display::kTsengEt4000);
      config::ApplyConfiguration(config::ConfigFileName());
      defaults_ = config::CurrentModeWords();
    });
  }
  ~SetupDialog() override { display::ResetAdapterTables(); }

  int Rows() const { return display::CurrentAdapter.def.modeCount; }
  void Type(uint16_t key, int times = 1) {
    for (int i = 0; i < times; ++i) keys_.Type({key});
  }
  // Runs the dialog; the exit code (0 when it returned).
  int Run() {
    return tm_.Run([] { config::RunSetupDialog(); });
  }
  ReadResult Saved(ConfigRecord& record) {
    ReadResult result = ReadResult::kMissing;
    tm_.Run([&] { result = config::ReadConfigFile(config::ConfigFileName(), record); });
    return result;
  }

  testing_support::TestMachine tm_;
  testing_support::KeyFeeder keys_;
  std::array<uint16_t, config::kModeWordCount> defaults_{};
  // Tests set their own printer list; the built-in one comes back after.
  testing_support::ScopedValue<decltype(config::PrinterNamesHook)> printerNames_{
      config::PrinterNamesHook};
};

TEST_F(SetupDialog, AcceptingEveryProposalWritesTheDefaults) {
  Type(kEnter);          // the adapter in use
  Type(kEnter, Rows());  // every mode as proposed
  Type(kEnter);          // "Kein Drucker"
  Type(kEnter);          // any key
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(keys_.Left(), 0u);
  ConfigRecord saved;
  ASSERT_EQ(Saved(saved), ReadResult::kRead);
  EXPECT_EQ(saved.version, "5.49");
  EXPECT_EQ(saved.adapter, display::kTsengEt4000);
  EXPECT_EQ(saved.modeWords, defaults_);
  EXPECT_EQ(saved.printer, 0);
  EXPECT_EQ(saved.port, 1);
  EXPECT_EQ(saved.paper, 3);
}

TEST_F(SetupDialog, ZAsksThePreviousRowAgain) {
  Type(kEnter);
  Type(kN);  // row 0 off
  Type(kZ);  // back from row 1 to row 0
  Type(kJ);  // row 0 on again
  Type(kN);  // row 1 off
  Type(kEnter, Rows() - 2);
  Type(kEnter);
  Type(kEnter);
  EXPECT_EQ(Run(), 0);
  ConfigRecord saved;
  ASSERT_EQ(Saved(saved), ReadResult::kRead);
  EXPECT_EQ(saved.modeWords[0], defaults_[0]);
  EXPECT_NE(defaults_[1], 0);
  EXPECT_EQ(saved.modeWords[1], 0);
  for (int i = 2; i < Rows(); ++i) EXPECT_EQ(saved.modeWords[i], defaults_[i]) << i;
}

TEST_F(SetupDialog, EscInTheModeListWritesNothing) {
  Type(kEnter);
  Type(kEnter, 3);
  Type(kEsc);
  Type(kEnter);  // any key
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(keys_.Left(), 0u);
  ConfigRecord saved;
  EXPECT_EQ(Saved(saved), ReadResult::kMissing);
}

TEST_F(SetupDialog, AListWithoutA256ColourModeIsAskedAgain) {
  Type(kEnter);
  Type(kN, Rows());  // every row off: the error, a key
  Type(kEnter);
  Type(kEnter, Rows());  // second pass: the proposals are now N
  Type(kEnter);          // the error again, a key
  Type(kJ, Rows());      // third pass: every row on
  Type(kEnter);
  Type(kEnter);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(keys_.Left(), 0u);
  ConfigRecord saved;
  ASSERT_EQ(Saved(saved), ReadResult::kRead);
  uint16_t count = 0;
  const display::VideoMode* builtIn = display::BuiltInModes(display::kTsengEt4000, &count);
  for (int i = 0; i < Rows(); ++i) EXPECT_EQ(saved.modeWords[i], builtIn[i].modeNumber) << i;
}

TEST_F(SetupDialog, APrinterAsksPortPaperMarginsAndFiles) {
  config::PrinterNamesHook = [] {
    return std::vector<store::PString>{"Kein Drucker", "PostScript", "PostScript (Color)"};
  };
  Type(kEnter);
  Type(kEnter, Rows());
  Type(kDown);
  Type(kDown);
  Type(kEnter);  // "PostScript (Color)"
  Type(kDown);
  Type(kEnter);  // LPT2
  Type(kDown);
  Type(kEnter);  // A3
  for (const char* margin : {"12.5", "x", "7", "0", "1e1"}) {
    for (const char* c = margin; *c; ++c) Type(Char(*c));
    Type(kEnter);
  }
  Type(kEsc);  // Esc in a file field opens it again
  for (char c : std::string("VOR.PRN")) Type(Char(c));
  Type(kEnter);
  for (char c : std::string("SUB\\")) Type(Char(c));
  Type(kEnter);
  Type(kEnter);  // any key
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(keys_.Left(), 0u);
  ConfigRecord saved;
  ASSERT_EQ(Saved(saved), ReadResult::kRead);
  EXPECT_EQ(saved.printer, 2);
  EXPECT_EQ(saved.port, 2);
  EXPECT_EQ(saved.paper, 4);
  const double margins[] = {12.5, 7, 0, 10};
  for (int m = 0; m < 4; ++m) EXPECT_DOUBLE_EQ(ui::Real48ToDouble(saved.margins[m]), margins[m]);
  EXPECT_EQ(saved.prePrintFile, "T:\\VOR.PRN");
  EXPECT_EQ(saved.postPrintFile, "");
}

TEST_F(SetupDialog, EscInAMarginFieldWritesNothing) {
  config::PrinterNamesHook = [] {
    return std::vector<store::PString>{"Kein Drucker", "PostScript"};
  };
  Type(kEnter);
  Type(kEnter, Rows());
  Type(kDown);
  Type(kEnter);
  Type(kEnter);
  Type(kEnter);
  Type(Char('5'));
  Type(kEnter);
  Type(kEsc);
  Type(kEnter);  // any key
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(keys_.Left(), 0u);
  ConfigRecord saved;
  EXPECT_EQ(Saved(saved), ReadResult::kMissing);
  EXPECT_DOUBLE_EQ(ui::Real48ToDouble(config::Printer.margins[0]), 5);
}

TEST_F(SetupDialog, AnUnwritableFileEndsTheProgramWithCode1) {
  tm_.Run([] { store::ConfigDir = "T:\\NODIR\\"; });
  Type(kEnter);
  Type(kEnter, Rows());
  Type(kEnter);
  Type(kEnter);
  EXPECT_EQ(Run(), 1);
}

}  // namespace
