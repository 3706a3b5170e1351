/*
 * Leads the user through the set-up pages in text windows and writes the result to the
 * configuration file. DialogPages fixes the order: adapter, mode list, then printer, since the
 * mode list works on the table of the adapter just chosen. Answers go straight into the adapter
 * table and into Printer, so leaving the dialog early skips only the file and does not take
 * answers back. After the last page RunSetupDialog gathers the settings through CurrentRecord and
 * ends the program when they cannot be written.
 */
#include "config/setup_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "config/configuration.h"
#include "config/mode_test.h"
#include "display/adapters.h"
#include "display/mode_set.h"
#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/text_widgets.h"

namespace config {

// Entry 0 of the returned list has to stand for no printer, because PrinterPages asks nothing
// further when it is chosen.
std::vector<PString> (*PrinterNamesHook)() = nullptr;

namespace {

constexpr uint8_t kHintAttr = 0x2F;    // white on green
constexpr uint8_t kWindowAttr = 0x1F;  // white on blue

// Three lines for the three rows inside the frame at screen rows 21-25; a further line would
// scroll the first one away.
const PString kAdapterHint[] = {
    " Sollte Ihre VGA-Karte nicht mit aufgeführt sein, prüfen Sie bitte, ob sie"_cp437.Str(),
    " den VESA-Standard unterstützt (VESA-BIOS bzw. ladbarer Treiber). Verfügbare"_cp437.Str(),
    " VESA-Treiber siehe beiliegende Dateien VESALIST.TXT bzw. UNIVESA.*."_cp437.Str(),
};
// Eight lines for the eight rows inside the frame at screen rows 7-16.
const PString kChipHint[] = {
    " Chip-/BIOS-Hersteller"_cp437.Str(), " Ihrer Grafikkarte"_cp437.Str(),
    " entnehmen Sie Ihren"_cp437.Str(),   " Handbüchern, der Boot-"_cp437.Str(),
    " Meldung oder einem"_cp437.Str(),    " Diagnose-Programm (z.B."_cp437.Str(),
    " MSD, das bei Windows"_cp437.Str(),  " bzw. MS-DOS beiliegt)."_cp437.Str(),
};
const PString kVgaLimits[] = {
    "Dieses Programm ist vor allem für die"_cp437.Str(),
    "Verwendung von Super VGA Karten ausge-"_cp437.Str(),
    "richtet. Auf normalen VGA Karten steht"_cp437.Str(),
    "für 256-Farbdarstellung lediglich die"_cp437.Str(),
    "Auflösung 320x200 zur Verfügung."_cp437.Str(),
    ""_cp437.Str(),
    "Bei höheren Auflösungen (bis 640x480)"_cp437.Str(),
    "ist nur 16-Farbdarstellung möglich."_cp437.Str(),
    "Bilder mit mehr Farben werden"_cp437.Str(),
    "gedithert dargestellt."_cp437.Str(),
};
const PString kModeIntro[] = {
    ""_cp437.Str(),
    "Freigabe verfügbarer Grafikauflösungen"_cp437.Str(),
    "--------------------------------------"_cp437.Str(),
    "Es folgt eine Auflistung der mit Ihrer"_cp437.Str(),
    "Grafikkarte darstellbaren Auflösungen/"_cp437.Str(),
    "Farbtiefen. Bitte benutzen Sie die"_cp437.Str(),
    "Testfunktion [T] um sicherzustellen,"_cp437.Str(),
    "ob eine Nutzung mit Ihrer Hardware"_cp437.Str(),
    "problemlos möglich ist."_cp437.Str(),
    "QUOLL Pro wählt je nach Bildtyp jeweils"_cp437.Str(),
    "den am besten geeigneten Grafikmodus."_cp437.Str(),
    "Falls eine der Auflösungen (z.B. wegen"_cp437.Str(),
    "Synchronisationsproblemen oder verzerr-"_cp437.Str(),
    "ter Darstellung) von der Verwendung"_cp437.Str(),
    "ausgeschlossen werden soll, antworten"_cp437.Str(),
    "Sie bitte jeweils mit [N]ein."_cp437.Str(),
    ""_cp437.Str(),
};
// The position is the port byte in the file, so the order is part of the file format and the
// length has to equal kPortCount.
const std::vector<PString> kPorts = {"Datei", "LPT1", "LPT2", "LPT3", "COM1", "COM2"};
// The position is the paper byte in the file, with 3 (A4) as the default; the length has to equal
// kPaperCount.
const std::vector<PString> kPapers = {
    "Executive (190.5x266.7 mm)",
    "Letter (215.9x279.4 mm)",
    "Legal (215.9x355.6 mm)",
    "A4 (210x297 mm)",
    "A3 (297x420 mm)",
    "A2 (420x594 mm)",
    "A1 (594x840 mm)",
    "A0 (840x1180 mm)",
};

template <size_t N>
void WriteLines(const PString (&lines)[N]) {
  for (const PString& line : lines) store::WriteLn(line);
}

// The lines of a hint window that they fill exactly: no line feed after the
// last, so nothing scrolls away.
template <size_t N>
void WriteHint(const PString (&lines)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (i) store::WriteLn();
    store::Write(lines[i]);
  }
}

void Beep() { store::Write("\a"); }

// The row in the table, not the def inside CurrentAdapter. Whoever edits through this reference
// has to assign the row to CurrentAdapter.def afterwards, as ModeListPass does.
display::AdapterDef& CurrentDef() { return display::AdapterTable()[display::CurrentAdapter.index]; }

std::vector<PString> PrinterNames() {
  if (PrinterNamesHook) return PrinterNamesHook();
  return {"Kein Drucker"};
}

// Steps 2 and 3: the hints beside the adapter list; the chosen adapter.
uint8_t ChooseAdapter() {
  store::TextWindowSave wide, narrow;
  store::TextWindowAttr = kHintAttr;
  store::OpenTextWindow(1, 21, 79, 25, "─ Hinweis ─"_cp437.Str(), "", wide);
  WriteHint(kAdapterHint);
  store::OpenTextWindow(1, 7, 28, 16, "─ Hinweis ─"_cp437.Str(), "", narrow);
  WriteHint(kChipHint);
  // The attribute is shared by the windows opened later, so it goes back to blue before the list
  // appears.
  store::TextWindowAttr = kWindowAttr;
  std::vector<PString> names;
  for (const display::AdapterDef& def : display::AdapterTable()) names.emplace_back(def.name);
  // List positions count from 1 and adapter indices from 0, hence the +1 here and the -1 on
  // return.
  int chosen = ui::ChooseFromList("─ VGA-Chip/BIOS ─"_cp437.Str(), names, 0,
                                  display::CurrentAdapter.index + 1);
  store::CloseTextWindow(narrow);
  store::CloseTextWindow(wide);
  return static_cast<uint8_t>(chosen - 1);
}

// Step 4: another adapter gets its defaults; the previous one its own
// mode numbers back.
void SwitchAdapter(uint8_t chosen) {
  // The same adapter again keeps the modes already enabled or disabled for it.
  if (chosen == display::CurrentAdapter.index) return;
  // These words must be built and applied before SelectAdapter, while BuiltInModeNumbers and the
  // current adapter still belong to the old choice. Without this a row disabled as 0 would stay 0
  // in the table, and on a later return to that adapter RememberBuiltInModes would save 0 as its
  // built-in number, so it could not be enabled again.
  std::array<uint16_t, kModeWordCount> own{};
  const display::AdapterDef& before = CurrentDef();
  for (int i = 0; i < before.modeCount && i < kModeWordCount; ++i)
    own[i] = static_cast<uint16_t>(BuiltInModeNumbers[i] |
                                   (before.modeTable[i].blueFirst ? kBlueFirstBit : 0));
  ApplyModeWords(own);
  display::SelectAdapter(chosen);
  RememberBuiltInModes(chosen);
  ApplyModeWords(DefaultModeWords());
}

PString ModeHeading(const display::VideoMode& mode) {
  return ModeName(mode.width, mode.height, mode.Depth()) + ": ";
}

// Decides both whether a row gets the red/blue question and how far [Z] moves the cursor up. The
// two uses have to agree, or the headings are written on the wrong lines.
bool IsEnabledTrueColour(const display::VideoMode& mode) {
  return mode.modeNumber != 0 && mode.Depth() == 24;
}

enum class ModeAnswer { kYes, kNo, kBack, kEscape };

ModeAnswer AskMode(int row) {
  const display::VideoMode& mode = CurrentDef().modeTable[row];
  for (;;) {
    store::GotoXY(3, store::WhereY());
    // The field starts with the row's present state, so confirming it unchanged keeps the mode as
    // it is.
    PString answer = mode.modeNumber != 0 ? "J" : "N";
    if (!ui::EditTextField("[J]a [N]ein [T]est [Z]urück [Esc]: "_cp437.Str(), 1, answer, nullptr))
      return ModeAnswer::kEscape;
    char c = answer.empty() ? ' ' : store::UpCase(answer[0]);
    if (c == 'J' || c == 'Y') return ModeAnswer::kYes;
    if (c == 'N') return ModeAnswer::kNo;
    if (c == 'Z') return ModeAnswer::kBack;
    // The test gives no answer by itself; the loop then asks again on the same row.
    if (c == 'T') TestVideoMode(row);
    // Anything else asks again.
  }
}

// Step 6: one pass over the mode table; false after Esc.
bool ModeListPass() {
  display::AdapterDef& def = CurrentDef();
  const int rows = def.modeCount < kModeWordCount ? def.modeCount : kModeWordCount;
  // The loop header does not advance i: an answered row does so at the end, and [Z] steps back
  // instead.
  for (int i = 0; i < rows;) {
    display::VideoMode& mode = def.modeTable[i];
    store::WriteLn(ModeHeading(mode));
    ModeAnswer answer = AskMode(i);
    store::WriteLn();
    if (answer == ModeAnswer::kEscape) return false;
    if (answer == ModeAnswer::kBack) {
      // The cursor stands below this row's answer: up past it and its
      // heading to the previous row's heading (its extra question too).
      int up = 4;
      if (i == 0) {
        up = 2;
      } else {
        --i;
        if (IsEnabledTrueColour(def.modeTable[i])) ++up;
      }
      store::GotoXY(1, store::WhereY() - up);
      continue;
    }
    // Yes takes the number from the saved list, because a disabled row no longer holds its own.
    mode.modeNumber = answer == ModeAnswer::kYes ? BuiltInModeNumbers[i] : 0;
    // Tested after the assignment above, so a true-colour row that was just enabled gets the
    // question and one just disabled does not.
    if (IsEnabledTrueColour(mode)) {
      store::GotoXY(12, store::WhereY());
      PString swap = mode.blueFirst ? "J" : "N";
      ui::EditTextField("Rot/Blau-Tausch: ", 1, swap, nullptr);
      // Only J sets the flag; an empty field or another letter clears it.
      mode.blueFirst = !swap.empty() && store::UpCase(swap[0]) == 'J';
      store::WriteLn();
    }
    ++i;
  }
  display::CurrentAdapter.def = def;
  return true;
}

// Depths up to 8 bits count, 4-bit modes included. ModeList does not let the user go on without
// one.
bool AnyPaletteModeEnabled() {
  const display::AdapterDef& def = CurrentDef();
  for (int i = 0; i < def.modeCount; ++i)
    if (def.modeTable[i].modeNumber != 0 && def.modeTable[i].Depth() <= 8) return true;
  return false;
}

// Answers of a refused pass stay in the table, so the next pass offers them as its starting
// values. False comes only from Esc.
bool ModeList() {
  for (;;) {
    WriteLines(kModeIntro);
    if (!ModeListPass()) return false;
    if (AnyPaletteModeEnabled()) return true;
    store::WriteLn("Fehler: Mindestens einer der 256-Farb-"_cp437);
    store::WriteLn("Modi muß aktiviert sein."_cp437);
    Beep();
    ui::WaitAnyKey();
  }
}

// A file-name field: Esc opens it again; the answer as a full path, a
// directory alone ("...\") as none.
void EditFileName(const PString& prompt, PString& name) {
  store::WriteLn(prompt);
  PString text = name;
  while (!ui::EditTextField("", 80, text, nullptr)) {
  }
  store::WriteLn();
  // An empty field stays empty and means no file; it is not expanded to a path.
  PString full = text.empty() ? PString() : store::ExpandPath(text);
  if (!full.empty() && full.back() == '\\') full.clear();
  // Cut to the length of the record's field, so the name in effect is the one that will be
  // written.
  name = full.substr(0, kFileNameLength);
}

// Step 8: false after Esc in a margin field.
bool PrinterPages() {
  const std::vector<PString> printers = PrinterNames();
  // A stored index beyond the list falls back to the first entry: with only "Kein Drucker" listed,
  // index 5 preselects position 1.
  int preselected = Printer.printer < printers.size() ? Printer.printer + 1 : 1;
  Printer.printer = static_cast<uint8_t>(
      ui::ChooseFromList("─ Drucker ─"_cp437.Str(), printers, 0, preselected) - 1);
  store::Write("Drucker: " + printers[Printer.printer]);
  // Without a printer the port, margins and file names keep their previous values, and true still
  // lets the file be written.
  if (Printer.printer == 0) {
    store::WriteLn();
    return true;
  }
  Printer.port = static_cast<uint8_t>(
      ui::ChooseFromList("─ Anschluss ─"_cp437.Str(), kPorts, 0, Printer.port + 1) - 1);
  store::WriteLn(" an " + kPorts[Printer.port]);
  Printer.paper = static_cast<uint8_t>(
      ui::ChooseFromList("─ Papierformat ─"_cp437.Str(), kPapers, 0, Printer.paper + 1) - 1);
  store::WriteLn("Papierformat: " + kPapers[Printer.paper]);
  store::WriteLn("Papierränder (in mm): "_cp437);
  static const char* const kMarginPrompts[] = {"Links:  ", "Rechts: ", "Oben:   ", "Unten:  "};
  // The prompts follow MarginIndex: left, right, top, bottom. Margins confirmed before an Esc
  // remain in Printer.
  for (int m = 0; m < 4; ++m)
    if (!EditNumber(kMarginPrompts[m], Printer.margins[m])) return false;
  store::WriteLn("Bitte beachten Sie auch die Hinweise");
  store::WriteLn("zur Einstellung der Papierränder in"_cp437);
  store::WriteLn("der Programmdokumentation!");
  store::WriteLn("Vor-/Nachspann Dateien können z.B."_cp437);
  store::WriteLn("spezielle Steuercodes zur Papierauswahl");
  store::WriteLn("oder Schachtsteuerung enthalten:");
  EditFileName("Druck-Vorspann-Datei:", Printer.prePrintFile);
  EditFileName("Druck-Nachspann-Datei:", Printer.postPrintFile);
  return true;
}

// Steps 1 to 9 inside the frame window; false when the file is not to be
// written.
bool DialogPages() {
  store::WriteLn("Abbruch mit [Strg-Untbr]");
  store::WriteLn("VGA-Chip der verwendeten Grafikkarte:");
  SwitchAdapter(ChooseAdapter());
  store::WriteLn(CurrentDef().name);
  if (display::CurrentAdapter.index == display::kVgaStandard) {
    WriteLines(kVgaLimits);
    Beep();
    ui::WaitAnyKey();
  }
  if (!ModeList()) {
    ui::WaitAnyKey();
    return false;
  }
  // The same closing steps as in ApplyConfiguration, repeated because the adapter or its rows may
  // have changed.
  display::SelectAdapter(display::CurrentAdapter.index);
  display::InstallModeSetWrapper();
  store::ClrScr();
  // The result is held back until a key is pressed, as the caller closes the window right after
  // the return and the last lines would vanish unread.
  bool completed = PrinterPages();
  ui::WaitAnyKey();
  return completed;
}

// Pascal's Val on a decimal number with optional sign, fraction and
// exponent, blanks around it allowed.
bool ParseNumber(const PString& text, double& value) {
  size_t start = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  // An empty or all-blank field is no number.
  if (start == PString::npos) return false;
  std::string body = text.substr(start, end - start + 1);
  char* stop = nullptr;
  value = std::strtod(body.c_str(), &stop);
  // The whole text has to be consumed, so "12,5" fails at the comma. strtod also takes
  // hexadecimal, infinity and NaN, which the letter test shuts out; "1e3" still passes.
  return stop == body.c_str() + body.size() && body.find_first_of("xXnNiI") == std::string::npos;
}

}  // namespace

// Esc leaves value untouched. After an entry that is no number the field opens again on the next
// line with the old value, not with the rejected text.
bool EditNumber(const PString& prompt, ui::Real48& value) {
  for (;;) {
    char shown[32];
    // Ten characters to match the field; ParseNumber strips the leading blanks again. Confirming
    // the field stores what it shows, so 12.346 becomes 12.35.
    std::snprintf(shown, sizeof shown, "%10.2f", ui::Real48ToDouble(value));
    PString text = shown;
    if (!ui::EditTextField(prompt, 10, text, nullptr)) {
      // Replaces the prompt and the typed text on the same line with the prompt and "Abbruch".
      store::GotoXY(1, store::WhereY());
      store::ClrEol();
      store::WriteLn(prompt + "Abbruch");
      return false;
    }
    store::WriteLn();
    double number = 0;
    if (ParseNumber(text, number)) {
      value = ui::DoubleToReal48(number);
      return true;
    }
  }
}

void RunSetupDialog() {
  store::TextWindowSave frame;
  store::TextWindowAttr = kWindowAttr;
  store::OpenTextWindow(39, 1, 80, 24, "─ QUOLL Pro Konfiguration ─"_cp437.Str(), "", frame);
  bool write = DialogPages();
  // The frame goes before the file is written, so a write error is reported outside the dialog's
  // window.
  store::CloseTextWindow(frame);
  if (!write) return;
  if (!WriteConfigFile(ConfigFileName(), CurrentRecord())) {
    // What DOS said, then why the program cannot go on.
    store::WriteLn(store::LastErrorText);
    store::WriteLn("Fehler beim Schreiben der");
    store::WriteLn("Konfigurationsdatei!");
    store::WriteLn("Disk schreibgeschützt?"_cp437);
    machine::Machine::Current().Terminate(1);
  }
}

void ConfigureDialog() {
  if (store::TextQuestion("Konfiguration ändern"_cp437.Str(), 'J')) RunSetupDialog();
}

}  // namespace config
