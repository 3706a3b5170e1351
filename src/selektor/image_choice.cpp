/*
 * Settles which images a slide show gets and passes them on as one argument: a file name, or "@"
 * with the name of a list file. In ChooseImages the first parameter that is no option decides. A
 * set in parentheses goes to BuildListByFor, where the command processor writes the list through a
 * temporary batch file; an existing file is taken as it is; anything else opens the file selector
 * in ChooseInteractively. Both list ways write the same list file and return false when nothing
 * was found or picked.
 */
#include "selektor/image_choice.h"

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "selektor/selector_options.h"
#include "store/files.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/file_selector.h"

namespace selektor {

const char* const kDefaultMasks =
    "*.TIF,*.PCX,*.BMP,*.RLE,*.DIB,*.GIF,*.PCD,*.JPG,*.JFF,*.TGA,*.EPS";

namespace {

constexpr size_t kMaxSpec = 79;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

[[noreturn]] void FatalLine(std::string_view text) {
  store::WriteLn(text);
  machine::Machine::Current().Terminate(1);
}

bool EndsWithAny(const PString& s, std::string_view characters) {
  return !s.empty() && characters.find(s.back()) != std::string_view::npos;
}

// The temporary FOR batch file, deleted on every way out of the program.
struct PendingBatch {
  PString name;
  machine::ExitChain::Id exitId = 0;
};
PendingBatch pending;

// Called by the exit chain and directly by BuildListByFor; clearing the name makes a second call
// do nothing.
void DeletePendingBatch() {
  if (pending.name.empty()) return;
  Dos().Delete(pending.name);
  pending.name.clear();
}

// DOS reports success with a smaller count when the disk is full, so the count is compared too.
bool WriteAll(uint16_t handle, const PString& text) {
  auto written = Dos().Write(handle, text.data(), static_cast<uint32_t>(text.size()));
  return written.Ok() && written.value == text.size();
}

void IgnoreEveryKey(const PString&, uint8_t&, bool) {}

// Behind the chosen file's directory, the current mask text's first mask
// (name and extension) and the masks after it.
PString NextMaskText(const PString& current, const PString& chosen) {
  // With current "C:\A\*.TIF,*.PCX" and chosen "D:\B\X.PCX" the result is "D:\B\*.TIF,*.PCX": the
  // first mask gets the new directory, and the text from the comma on is kept as it stands.
  const size_t comma = current.find(',');
  PString directory, name, extension;
  store::SplitPath(current.substr(0, comma), directory, name, extension);
  PString chosenDirectory, chosenName, chosenExtension;
  store::SplitPath(chosen, chosenDirectory, chosenName, chosenExtension);
  PString next = chosenDirectory + name + extension;
  if (comma != PString::npos) next += current.substr(comma);
  return next.substr(0, kMaxSpec);
}

}  // namespace

SelectorFiles MakeSelectorFiles() {
  PString directory, name, extension;
  store::SplitPath(store::ExpandPath(Dos().ProgramPath()), directory, name, extension);
  SelectorFiles files;
  files.listFile = directory + "AUTOQLL.LST";
  files.batchFile = directory + "AUTOQLL.BAT";
  files.viewer = directory + "quoll.exe";
  if (!store::FileExists(files.viewer)) files.viewer = directory + "zebu.exe";
  return files;
}

PString MakeForBatchName() {
  PString directory = Dos().GetEnv("TEMP");
  // Without a separator "C:\TMP" would lead to "C:\TMP~TMP0042", a file beside the directory. An
  // empty TEMP stays empty, which means the current directory.
  if (!directory.empty() && !EndsWithAny(directory, "/:\\")) directory += '\\';
  // The clock gives the first number; names already taken are passed over,
  // since a virtual clock repeats its numbers from run to run.
  uint32_t number = static_cast<uint32_t>(store::TimeHundredths()) % 10000;
  // 7919 and 10000 share no factor, so the steps meet each of the 10000 numbers once before one
  // repeats; 9500, for example, is followed by 17419 % 10000 = 7419.
  for (int tries = 0; tries < 10000; ++tries, number = (number + 7919) % 10000) {
    PString digits = store::IntToStr(static_cast<int32_t>(number));
    while (digits.size() < 4) digits = "0" + digits;
    const PString candidate = directory + "~TMP" + digits;
    if (!Dos().GetAttributes(candidate + ".BAT").Ok()) return candidate;
  }
  return directory + "~TMP0000";
}

bool BuildListByFor(const PString& listFile, PString set) {
  set = set.substr(0, kMaxSpec);
  const PString comspec = Dos().GetEnv("COMSPEC");
  if (comspec.empty()) FatalLine("Kein Kommandoprozessor im Environment definiert.");

  // Creating the list file empties it. The batch file only appends with >>, so names from an
  // earlier run would otherwise stay in the list.
  auto list = Dos().Create(listFile);
  if (!list.Ok() || Dos().Close(list.value) != machine::kDosOk)
    FatalLine("Datei mit Namensliste konnte nicht erstellt werden.");

  const PString batch = MakeForBatchName() + ".BAT";
  auto created = Dos().CreateNew(batch);
  if (!created.Ok()) FatalLine("Liste kann nicht erzeugt werden.");
  // Registered before the first write, so that the batch file is also deleted when a FatalLine
  // below ends the program.
  pending.name = batch;
  pending.exitId = machine::Machine::Current().Exits().Push(DeletePendingBatch);
  // In a batch file the FOR variable needs a doubled percent sign. "ctty nul" keeps the commands'
  // output off the screen, and "ctty con" must come last, since it gives the console back.
  const PString lines = "@echo off\r\nctty nul\r\nfor %%f in " + set + " do echo %%f>>" + listFile +
                        "\r\nctty con\r\n";
  const bool written = WriteAll(created.value, lines);
  if (Dos().Close(created.value) != machine::kDosOk || !written)
    FatalLine("Liste kann nicht erzeugt werden.");

  const uint16_t error = Dos().Exec(comspec, "/C " + batch);
  DeletePendingBatch();
  machine::Machine::Current().Exits().Remove(pending.exitId);
  if (error != machine::kDosOk) {
    store::WriteLn("DOS-Fehler " + store::IntToStr(error) + " beim erstellen der Namensliste.");
    return false;
  }

  auto reread = Dos().Open(listFile, machine::kOpenRead);
  if (!reread.Ok()) return false;
  // One byte is enough to tell a list with names from the empty file created above.
  char probe;
  auto got = Dos().Read(reread.value, &probe, 1);
  const bool empty = !got.Ok() || got.value == 0;
  if (empty) store::WriteLn("Keine passenden Dateien gefunden.");
  Dos().Close(reread.value);
  return !empty;
}

bool ChooseInteractively(const PString& listFile, PString start) {
  start = start.substr(0, kMaxSpec);
  // A single directory gets the default masks: "C:\PICS\" loses its last backslash and becomes
  // "C:\PICS\*.TIF,*.PCX" and so on. A text with a comma is already a list of masks and is left
  // alone.
  if (!start.empty() && start.find(',') == PString::npos) {
    if (EndsWithAny(start, "\\/")) start.pop_back();
    if (store::IsDirectory(start)) start = (start + "\\" + kDefaultMasks).substr(0, kMaxSpec);
  }

  store::TextWindowSave collected;
  store::OpenTextWindow(1, 21, 80, 25, "─ Bereits selektiert: ─"_cp437, " Hilfe mit [F1] ",
                        collected);
  bool listOpen = false;
  uint16_t list = 0;
  int taken = 0;
  PString mask = start;
  for (;;) {
    PString chosen;
    ui::SelectorParams params;
    params.spec = mask;
    params.multiSelect = false;
    params.sortKey = 'N';
    params.hidden = false;
    params.x1 = 41;
    params.y1 = 3;
    params.x2 = 80;
    params.y2 = 20;
    params.keyHandler = IgnoreEveryKey;
    ui::SelectFile(chosen, params);
    if (!chosen.empty()) {
      // The next selector opens in the directory just chosen from, even when the wait time is then
      // cancelled and the file is not listed.
      mask = NextMaskText(mask, chosen);
      if (!AskWaitTime(Options.WaitTime)) continue;
    }
    store::WriteLn();
    if (chosen.empty()) break;
    store::Write(chosen);
    // The list file is created with the first accepted choice, so leaving the selector at once
    // does not touch an existing list.
    if (!listOpen) {
      auto created = Dos().Create(listFile);
      if (!created.Ok()) {
        store::WriteLn("Namensliste kann nicht erstellt werden.");
        break;
      }
      list = created.value;
      listOpen = true;
    }
    PString line = chosen;
    if (Options.WaitTime == -1) {
      store::Write(" (Warten bis Tastendruck)");
      line += " -W";
    } else {
      const PString seconds = store::IntToStr(Options.WaitTime);
      store::Write(" (Wartezeit: " + seconds + " Sek.)");
      line += " -W" + seconds;
    }
    WriteAll(list, line + "\r\n");
    ++taken;
  }
  if (listOpen) Dos().Close(list);
  store::CloseTextWindow(collected);
  return taken > 0;
}

bool ChooseImages(const SelectorFiles& files, PString& imageArg) {
  const auto& parameters = Parameters();
  for (size_t i = 0; i < parameters.size(); ++i) {
    const PString& parameter = parameters[i];
    if (IsOption(parameter)) continue;
    // Blanks split a set into several parameters: "(*.TIF" and "*.PCX)" are joined again to
    // "(*.TIF *.PCX)". Without a closing parenthesis the joining stops at the last parameter.
    if (parameter[0] == '(') {
      PString set = parameter;
      while (set.back() != ')' && i + 1 < parameters.size()) set += " " + parameters[++i];
      if (!BuildListByFor(files.listFile, set)) return false;
      imageArg = "@" + files.listFile;
      return true;
    }
    auto attributes = Dos().GetAttributes(parameter);
    if (attributes.Ok() && !(attributes.value & (machine::kAttrDirectory | machine::kAttrVolume))) {
      imageArg = parameter;
      return true;
    }
    if (!ChooseInteractively(files.listFile, parameter)) return false;
    imageArg = "@" + files.listFile;
    return true;
  }
  if (!ChooseInteractively(files.listFile, kDefaultMasks)) return false;
  imageArg = "@" + files.listFile;
  return true;
}

}  // namespace selektor
