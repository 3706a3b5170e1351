/*
 * Keeps the printer settings in effect and decides at start-up how much of the stored
 * configuration can be used. ApplyConfiguration sets defaults first and then lays the file's
 * values over them, so each early return leaves usable settings behind. Mode choices live in the
 * adapter table itself, where a disabled row loses its number; BuiltInModeNumbers therefore has to
 * be filled before ApplyModeWords changes the rows. CurrentRecord collects everything again for
 * writing.
 */
#include "config/configuration.h"

#include "display/adapters.h"
#include "display/mode_set.h"
#include "machine/cp437.h"
#include "store/files.h"
#include "store/text_screen.h"
#include "ui/text_widgets.h"

namespace config {

PrinterSetup Printer;
bool FirstStart = false;
std::array<uint16_t, kModeWordCount> BuiltInModeNumbers{};

namespace {

// Rows of the printer table, entry 0 "Kein Drucker".
constexpr uint8_t kPrinterCount = 25;

const display::AdapterDef& Adapter(uint8_t index) { return display::AdapterTable()[index]; }

// Capped at 128, the length of the word arrays; table rows beyond that are left alone.
int RowCount(const display::AdapterDef& def) {
  return def.modeCount < kModeWordCount ? def.modeCount : kModeWordCount;
}

// The first four characters of the version field, as the rules compare them.
PString VersionKey(const PString& version) { return version.substr(0, 4); }

// Makes the stored adapter current with its defaults.
void UseAdapterDefaults(uint8_t adapter) {
  // The order matters: the later steps work on the current adapter, and the numbers must be saved
  // before the defaults zero the 640x350 rows.
  display::SelectAdapter(adapter);
  RememberBuiltInModes(adapter);
  ApplyModeWords(DefaultModeWords());
}

}  // namespace

void RememberBuiltInModes(uint8_t adapter) {
  const display::AdapterDef& def = Adapter(adapter);
  // Clears entries left by an adapter with more rows.
  BuiltInModeNumbers.fill(0);
  for (int i = 0; i < RowCount(def); ++i) BuiltInModeNumbers[i] = def.modeTable[i].modeNumber;
}

std::array<uint16_t, kModeWordCount> DefaultModeWords() {
  const display::AdapterDef& def = Adapter(display::CurrentAdapter.index);
  std::array<uint16_t, kModeWordCount> words{};
  for (int i = 0; i < RowCount(def); ++i) {
    const display::VideoMode& mode = def.modeTable[i];
    // The word stays 0, which ApplyModeWords turns into a disabled row.
    if (mode.width == 640 && mode.height == 350) continue;
    words[i] = static_cast<uint16_t>(BuiltInModeNumbers[i] | (mode.blueFirst ? kBlueFirstBit : 0));
  }
  return words;
}

void ApplyModeWords(const std::array<uint16_t, kModeWordCount>& words) {
  display::AdapterDef& def = display::AdapterTable()[display::CurrentAdapter.index];
  for (int i = 0; i < RowCount(def); ++i) {
    def.modeTable[i].modeNumber = words[i] & kModeNumberMask;
    def.modeTable[i].blueFirst = (words[i] & kBlueFirstBit) != 0;
  }
  // CurrentAdapter has a def of its own beside the table row, so the changed row is assigned to it
  // again.
  display::CurrentAdapter.def = def;
}

std::array<uint16_t, kModeWordCount> CurrentModeWords() {
  const display::AdapterDef& def = Adapter(display::CurrentAdapter.index);
  std::array<uint16_t, kModeWordCount> words{};
  for (int i = 0; i < RowCount(def); ++i)
    words[i] = static_cast<uint16_t>(def.modeTable[i].modeNumber |
                                     (def.modeTable[i].blueFirst ? kBlueFirstBit : 0));
  return words;
}

// Comparing as text works because the keys have the form "5.12". The first step must come first,
// as it can lift an index over the second limit: from 5.12, 16 becomes 17 and then 19, while from
// 5.20 it stays 16.
uint8_t MigratePrinterIndex(const PString& version, uint8_t printer) {
  const PString v = VersionKey(version);
  if (v == "5.12" && printer > 6) ++printer;
  if (v < "5.32" && printer > 16) printer = static_cast<uint8_t>(printer + 2);
  return printer;
}

ConfigOutcome ApplyConfiguration(const PString& fileName) {
  const uint8_t inUse = display::CurrentAdapter.index;
  UseAdapterDefaults(inUse);
  Printer = PrinterSetup{};
  Printer.prePrintFile = store::ProgramDir + "PREPRINT.PRN";
  Printer.postPrintFile = store::ProgramDir + "POSTPRNT.PRN";
  FirstStart = false;

  ConfigRecord record;
  switch (ReadConfigFile(fileName, record)) {
    case ReadResult::kMissing:
      FirstStart = true;
      return ConfigOutcome::kFirstStart;
    case ReadResult::kUnreadable:
      return ConfigOutcome::kDialogNeeded;
    case ReadResult::kRead:
      break;
  }

  const PString v = VersionKey(record.version);
  const uint8_t printer = MigratePrinterIndex(record.version, record.printer);
  // Checked after migration, since the shifts can leave the table: from 5.12, 21 becomes 24 and
  // passes, 22 becomes 25 and is refused.
  if (printer >= kPrinterCount) return ConfigOutcome::kDialogNeeded;
  // From files this old only the adapter is taken; printer, paper and margins keep their defaults.
  if (v < "5.12") {
    UseAdapterDefaults(record.adapter);
    return ConfigOutcome::kDialogNeeded;
  }
  if (record.adapter != inUse) UseAdapterDefaults(record.adapter);

  bool dialog = false;
  if (v < "5.45") {
    dialog = true;
  } else {
    const display::AdapterDef& def = Adapter(record.adapter);
    for (int i = 0; i < RowCount(def); ++i) {
      // A stored 0 is a row the user disabled and fits any hardware. One differing number discards
      // all the words, and the defaults stay.
      uint16_t stored = record.modeWords[i] & kModeNumberMask;
      if (stored != 0 && stored != BuiltInModeNumbers[i]) {
        store::Write("Grafikhardware geändert. "_cp437);
        ui::WaitAnyKey();
        dialog = true;
        break;
      }
    }
    if (!dialog) ApplyModeWords(record.modeWords);
  }
  display::SelectAdapter(record.adapter);
  display::InstallModeSetWrapper();

  // Also reached when the dialog is needed, so it opens with the stored printer settings.
  Printer.printer = printer;
  Printer.port = record.port;
  Printer.paper = record.paper;
  Printer.margins = record.margins;
  Printer.prePrintFile = record.prePrintFile;
  Printer.postPrintFile = record.postPrintFile;
  return dialog ? ConfigOutcome::kDialogNeeded : ConfigOutcome::kApplied;
}

ConfigRecord CurrentRecord() {
  ConfigRecord record;
  record.version = kProgramVersion;
  record.adapter = display::CurrentAdapter.index;
  record.modeWords = CurrentModeWords();
  record.printer = Printer.printer;
  record.port = Printer.port;
  record.paper = Printer.paper;
  record.margins = Printer.margins;
  record.prePrintFile = Printer.prePrintFile;
  record.postPrintFile = Printer.postPrintFile;
  return record;
}

}  // namespace config
