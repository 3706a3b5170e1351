/*
 * Runs command lines and batch files against the machine's DOS services. Run and RunBatch hand
 * each line to Execute, which deals with the internal commands itself and passes the others to
 * RunProgram; that may start a program or come back into RunBatch. The outcome travels in two
 * ways: errorLevel_ keeps the last code set, and a false result from Execute ends the batch file
 * being read. The echo and console switches belong to the object, so a change made in one batch
 * file still holds in the next.
 */
#include "machine/command_processor.h"

#include <vector>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/dos_names.h"
#include "machine/machine.h"

namespace machine {

namespace {

// Batch files calling batch files: deeper than this is taken as a loop.
constexpr int kMaxBatchDepth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// What separates the items of a FOR set, as in DOS.
bool IsSetSeparator(char c) { return IsBlank(c) || c == ',' || c == ';' || c == '='; }

// The result is a view into the caller's text, which must outlive it. Line ends are taken off only
// at the back.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The first word (up to a blank, or a "." or "/" that ends ECHO. and the
// like) and the rest after it.
void SplitCommand(std::string_view line, std::string& word, std::string& rest) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '.' && line[end] != '/') ++end;
  // A program name keeps its extension and path: only a few internal
  // commands may be followed directly by "." or "/".
  std::string first = dosnames::ToUpper(line.substr(0, end));
  // "ECHO.hi" splits into "ECHO" and ".hi", while for "PROG.EXE a" the word is extended to the
  // next blank and becomes "PROG.EXE".
  if (end < line.size() && line[end] != ' ' && line[end] != '\t' && first != "ECHO") {
    while (end < line.size() && !IsBlank(line[end])) ++end;
  }
  word = std::string(line.substr(0, end));
  rest = std::string(line.substr(end));
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The directory part of a path including its last "\", "/" or ":".
std::string DirectoryPart(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string ExtensionOf(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a directory, so "..\GO" has no extension and
  // RunProgram goes looking for one.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return dosnames::ToUpper(name.substr(dot));
}

// Replaces every occurrence of the FOR variable (e.g. "%%f") by its value.
std::string Substitute(std::string_view command, std::string_view variable,
                       std::string_view value) {
  std::string out;
  for (size_t i = 0; i < command.size();) {
    // The match is case-sensitive, and an inserted value is not searched again. The variable must
    // not be empty or the loop would stand still; RunFor makes sure of that by its length check.
    if (command.compare(i, variable.size(), variable) == 0) {
      out += value;
      i += variable.size();
    } else {
      out += command[i++];
    }
  }
  return out;
}

}  // namespace

int CommandProcessor::Run(std::string_view commandTail) {
  std::string_view tail = Trim(commandTail);
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c')) {
    tail = Trim(tail.substr(2));
    echo_ = false;  // a command run with /C is not echoed
    Execute(std::string(tail));
  }
  return errorLevel_;
}

int CommandProcessor::RunBatch(std::string_view dosPath) {
  DosServices& dos = machine_.Dos();
  // The first batch file starts at depth 0, so eight can be nested and the ninth is refused. This
  // stops a batch file that calls itself.
  if (depth_ >= kMaxBatchDepth) {
    Say("Zu viele verschachtelte Stapeldateien.");
    errorLevel_ = 1;
    return errorLevel_;
  }
  auto opened = dos.Open(dosPath, kOpenRead);
  if (!opened.Ok()) {
    Say("Stapeldatei nicht gefunden.");
    errorLevel_ = 1;
    return errorLevel_;
  }
  // The whole file is read and closed before its first line runs, so no handle stays open while
  // its programs run and a line may delete or rewrite the file.
  std::string text;
  char buffer[4096];
  for (;;) {
    auto got = dos.Read(opened.value, buffer, sizeof buffer);
    if (!got.Ok() || got.value == 0) break;
    text.append(buffer, got.value);
  }
  dos.Close(opened.value);

  ++depth_;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string_view raw = Trim(std::string_view(text).substr(start, end - start));
    // Only one line-end character is skipped; the empty piece between CR and LF is dropped by the
    // next test.
    start = end + 1;
    if (raw.empty() || raw[0] == '\x1A') continue;
    bool quiet = raw[0] == '@';
    if (quiet) raw = Trim(raw.substr(1));
    // Tested before the line runs, so an ECHO OFF without "@" is itself still shown.
    if (echo_ && !quiet) {
      auto dir = dos.CurrentDir(0);
      Say(std::string(1, static_cast<char>('A' + dos.CurrentDrive())) + ":\\" + dir.value + ">" +
          std::string(raw));
    }
    if (!Execute(std::string(raw))) break;
  }
  --depth_;
  return errorLevel_;
}

// Returns false only when a batch file has taken over, directly or inside FOR. Errors set
// errorLevel_ and return true, so the batch goes on with its next line.
bool CommandProcessor::Execute(std::string line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.substr(0, 2) == "::") return true;

  // FOR hands its redirections to the command it runs for each value.
  {
    std::string word, rest;
    SplitCommand(trimmed, word, rest);
    if (dosnames::ToUpper(word) == "FOR") return RunFor(rest);
  }

  // Output redirection: the text before the first ">" is the command, the
  // word after it (or after ">>") the file.
  std::string redirect;
  bool append = false;
  std::string command(trimmed);
  size_t gt = command.find('>');
  if (gt != std::string::npos) {
    // In "ECHO hi >>LOG.TXT" the first ">" is at 8 and another follows, so the file name is sought
    // from 10. The command left is "ECHO hi ", and ECHO writes its trailing blank too.
    append = gt + 1 < command.size() && command[gt + 1] == '>';
    std::string_view target = Trim(std::string_view(command).substr(gt + (append ? 2 : 1)));
    size_t stop = 0;
    while (stop < target.size() && !IsBlank(target[stop])) ++stop;
    redirect = std::string(target.substr(0, stop));
    command.erase(gt);
  }

  std::string word, rest;
  SplitCommand(command, word, rest);
  const std::string verb = dosnames::ToUpper(word);
  if (verb == "REM") return true;
  if (verb == "ECHO") {
    std::string_view text = rest;
    if (!text.empty()) text.remove_prefix(1);  // the separator after ECHO
    const std::string upper = dosnames::ToUpper(Trim(text));
    // "ECHO." prints an empty line, while ECHO alone or followed by blanks reports the current
    // state.
    if (rest.empty() || upper.empty()) {
      if (!rest.empty() && rest[0] == '.') {
        Echo("", redirect, append);
      } else {
        Echo(echo_ ? "ECHO ist eingeschaltet (ON)" : "ECHO ist ausgeschaltet (OFF)", redirect,
             append);
      }
    } else if (upper == "OFF" && redirect.empty()) {
      echo_ = false;
    } else if (upper == "ON" && redirect.empty()) {
      echo_ = true;
    } else {
      Echo(text, redirect, append);
    }
    return true;
  }
  if (verb == "CTTY") {
    const std::string device = dosnames::ToUpper(Trim(rest));
    if (device == "NUL") {
      consoleOff_ = true;
    } else if (device == "CON") {
      consoleOff_ = false;
    } else {
      Say("Ungültiges Gerät"_cp437);
      errorLevel_ = 1;
    }
    return true;
  }
  return RunProgram(word, std::string(Trim(rest)));
}

bool CommandProcessor::RunFor(std::string_view line) {
  // One flag is enough because a FOR inside a FOR is refused; this also covers a batch file
  // started from a FOR command.
  if (inFor_) {
    Say("FOR kann nicht verschachtelt werden.");
    errorLevel_ = 1;
    return true;
  }
  // %%v IN (set) DO command
  std::string_view s = Trim(line);
  size_t varEnd = 0;
  while (varEnd < s.size() && !IsBlank(s[varEnd])) ++varEnd;
  std::string variable(s.substr(0, varEnd));
  s = Trim(s.substr(varEnd));
  const bool variableOk = (variable.size() == 3 && variable[0] == '%' && variable[1] == '%') ||
                          (variable.size() == 2 && variable[0] == '%');
  const bool inOk = s.size() > 2 && dosnames::ToUpper(s.substr(0, 2)) == "IN" && IsBlank(s[2]);
  if (inOk) s = Trim(s.substr(3));
  size_t close = s.find(')');
  if (!variableOk || !inOk || s.empty() || s[0] != '(' || close == std::string_view::npos) {
    Say("Syntaxfehler");
    errorLevel_ = 1;
    return true;
  }
  // For "(*.TXT)" the closing bracket is at 6, so the set is the 5 characters from 1, "*.TXT".
  std::string_view set = s.substr(1, close - 1);
  s = Trim(s.substr(close + 1));
  if (s.size() < 3 || dosnames::ToUpper(s.substr(0, 2)) != "DO" || !IsBlank(s[2])) {
    Say("Syntaxfehler");
    errorLevel_ = 1;
    return true;
  }
  const std::string command(Trim(s.substr(3)));

  std::vector<std::string> values;
  size_t i = 0;
  while (i < set.size()) {
    while (i < set.size() && IsSetSeparator(set[i])) ++i;
    size_t start = i;
    while (i < set.size() && !IsSetSeparator(set[i])) ++i;
    if (i == start) continue;
    std::string item(set.substr(start, i - start));
    // An item without wildcards is taken as it stands, whether or not such a file exists.
    if (!HasWildcard(item)) {
      values.push_back(item);
      continue;
    }
    const std::string directory = DirectoryPart(item);
    FindRecord record;
    // All matches are collected before the first command runs, so commands that create or delete
    // files cannot disturb the search. The directory is put back in front because the search
    // pattern's path is cut off from the name used here.
    for (uint16_t e = machine_.Dos().FindFirst(item, kAttrReadOnly | kAttrArchive, record);
         e == kDosOk; e = machine_.Dos().FindNext(record)) {
      values.push_back(directory + record.name);
    }
  }

  inFor_ = true;
  bool goOn = true;
  for (const std::string& value : values) {
    // A value that starts a batch file makes Execute return false; the remaining values are then
    // skipped and the calling batch ends too.
    if (!(goOn = Execute(Substitute(command, variable, value)))) break;
  }
  inFor_ = false;
  return goOn;
}

bool CommandProcessor::RunProgram(const std::string& name, const std::string& arguments) {
  DosServices& dos = machine_.Dos();
  std::string program = name;
  std::string extension = ExtensionOf(program);
  if (extension.empty()) {
    // The order decides between files of the same name: GO.COM wins over GO.EXE, and that over
    // GO.BAT. Directories are passed over.
    for (const char* candidate : {".COM", ".EXE", ".BAT"}) {
      auto attributes = dos.GetAttributes(program + candidate);
      if (attributes.Ok() && !(attributes.value & kAttrDirectory)) {
        program += candidate;
        extension = candidate;
        break;
      }
    }
  }
  if (extension == ".BAT") {
    auto attributes = dos.GetAttributes(program);
    if (attributes.Ok()) {
      // DOS hands control to the called batch file for good.
      RunBatch(program);
      return false;
    }
  }
  if (extension == ".COM" || extension == ".EXE") {
    const uint16_t error = dos.Exec(program, arguments);
    if (error == kDosOk) {
      // Keeps the errorlevel within 0-255.
      errorLevel_ = dos.ReturnCode() & 0xFF;
      return true;
    }
    // A missing file or path falls through to the bad command message; other failures to start get
    // their own.
    if (error != kDosFileNotFound && error != kDosPathNotFound) {
      Say("Programm kann nicht ausgeführt werden."_cp437);
      errorLevel_ = 1;
      return true;
    }
  }
  Say(kBadCommandText);
  errorLevel_ = 1;
  return true;
}

void CommandProcessor::Echo(std::string_view text, std::string_view redirect, bool append) {
  std::string line = std::string(text) + "\r\n";
  if (redirect.empty()) {
    // Say adds the line end itself, so it gets the bare text.
    Say(text);
    return;
  }
  DosServices& dos = machine_.Dos();
  DosResult<uint16_t> file{};
  if (append) {
    file = dos.Open(redirect, kOpenWrite);
    if (file.Ok()) dos.Seek(file.value, 0, SeekOrigin::kEnd);
  }
  // Appending to a file that cannot be opened falls back to creating it, so ">>" also works on a
  // new name.
  if (!append || !file.Ok()) file = dos.Create(redirect);
  if (!file.Ok()) {
    Say("Datei kann nicht erstellt werden.");
    errorLevel_ = 1;
    return;
  }
  dos.Write(file.value, line.data(), static_cast<uint32_t>(line.size()));
  dos.Close(file.value);
}

void CommandProcessor::Say(std::string_view text) {
  // CTTY NUL silences messages and ECHO on the console, but redirected ECHO still reaches its
  // file.
  if (consoleOff_) return;
  std::string line = std::string(text) + "\r\n";
  machine_.Dos().Write(1, line.data(), static_cast<uint32_t>(line.size()));
}

}  // namespace machine
