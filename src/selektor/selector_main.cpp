/*
 * Runs the selector from the title line to the finished batch file. SelectorMain resets the
 * services and Options, stops unless the marker parameter is there, and has CollectSelectorOptions
 * fill Options from the command line, the file selector and the dialogs. BatchLine turns them into
 * one line, which WriteBatchFile stores. The exit code is 0 only after that file was written in
 * full and closed without error.
 */
#include "selektor/selector_main.h"

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/service_startups.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/file_selector.h"

namespace selektor {

namespace {

constexpr int kColumns = 80;

void Startups() {
  store::ServiceStartups();
  ui::FileSelectorStartup();
  Options = SelectorOptions{};
}

void WriteTitle() {
  store::TextBackground(7);
  store::TextColor(0);
  PString title = "─── QUOLL-Selektor ───"_cp437.Str();
  const PString rule = "─"_cp437.Str();
  while (static_cast<int>(title.size()) < kColumns) title += rule;
  // Poked, so that the full line does not move the cursor to the next one.
  for (int x = 0; x < kColumns; ++x)
    store::PutCell(x + 1, 1, static_cast<uint8_t>(title[static_cast<size_t>(x)]), store::TextAttr);
  store::GotoXY(1, 2);
  store::TextColor(7);
  store::TextBackground(0);
}

bool HasMarker() {
  for (const std::string& parameter : Parameters()) {
    if (parameter.size() >= 2 && (parameter[0] == '-' || parameter[0] == '/') &&
        parameter[1] == '+')
      return true;
  }
  return false;
}

// The file is closed whether or not the write succeeded; a short count, from a full disk for
// example, also makes the result false.
bool WriteBatchFile(const PString& name, const PString& line) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  auto created = dos.Create(name);
  if (!created.Ok()) return false;
  auto written = dos.Write(created.value, line.data(), static_cast<uint32_t>(line.size()));
  const bool closed = dos.Close(created.value) == machine::kDosOk;
  return closed && written.Ok() && written.value == line.size();
}

}  // namespace

// The order matters: the reset would wipe what the later steps store, and ChooseImages may already
// have asked for wait times, which keeps ParseSelectorOptions from asking again.
bool CollectSelectorOptions(const SelectorFiles& files) {
  Options = SelectorOptions{};
  TakePageList();
  if (!ChooseImages(files, Options.ImageArg)) return false;
  if (Options.ImageArg.empty()) return false;
  return ParseSelectorOptions();
}

PString BatchLine(const SelectorOptions& o, const PString& viewer) {
  PString line = viewer + " " + o.ImageArg;
  // PrintArg stands directly behind the mode letter: mode 'P' with "1" and three copies gives "
  // -P1,3", while a single copy is left out.
  line += PString(" -") + o.Mode + o.PrintArg;
  if (o.Mode == 'P' && o.Copies != 1) {
    line += "," + store::IntToStr(o.Copies);
  } else if (o.Mode == 'W' && o.WaitTime != -1) {
    line += store::IntToStr(o.WaitTime);
  }
  // Quiet can outlive mode 'Q': "-Q -W5" ends in mode 'W' with Quiet still set and gives " -W5
  // -q".
  if (o.Mode != 'Q' && o.Quiet) line += " -q";
  if (o.RepeatShow) line += " -r";
  if (o.InvertFlag) line += " -i";
  if (o.NoAutoScale) line += " /NoScale";
  if (!o.PageText.empty()) line += " -s" + o.PageText;
  if (!o.CommentText.empty()) return line + " -c" + o.CommentText;
  return line + "\r\n";
}

int SelectorMain() {
  Startups();
  store::TextColor(7);
  store::TextBackground(0);
  store::ClrScr();
  WriteTitle();
  if (!HasMarker()) {
    store::WriteLn();
    store::WriteLn("Dies ist ein Hilfsprogramm für SLIDE."_cp437);
    return 1;
  }
  // Started only after the marker test, so each return below has to stop the mouse again and the
  // one above does not.
  store::MouseStart();
  const SelectorFiles files = MakeSelectorFiles();
  if (!CollectSelectorOptions(files)) {
    store::WriteLn("Programm wurde vorzeitig abgebrochen.");
    store::MouseStop();
    return 1;
  }
  if (!WriteBatchFile(files.batchFile, BatchLine(Options, files.viewer))) {
    store::WriteLn("Fehler beim Erstellen der Steuerdatei.");
    store::MouseStop();
    return 1;
  }
  store::MouseStop();
  return 0;
}

}  // namespace selektor
