/*
 * Works out DOS paths and probes the disk through the machine's DOS services. A temporary name is
 * tried out by really creating a file, while paths are resolved as text and need not exist.
 * DirectoriesStartup has to run before ProgramDir and ConfigDir are used, as both are empty until
 * then.
 */
#include "store/files.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/hooks.h"
#include "store/services.h"

namespace store {

PString ProgramDir;
PString ConfigDir;

namespace {

// The environment variable naming a local configuration directory; empty
// in this edition, so the configuration lives beside the program.
constexpr std::string_view kConfigDirVariable = "";

// Zero means not seeded yet; MakeTempName then seeds it from the clock.
uint32_t randomState = 0;

int RandomDigit() {
  // The run time's linear congruential generator.
  randomState = randomState * 134775813u + 1u;
  // Scaling takes the digit from the high bits: a state of 80000000h times 10, shifted right by
  // 32, gives 5. The result stays within 0 to 9.
  return static_cast<int>((static_cast<uint64_t>(randomState) * 10) >> 32);
}

[[noreturn]] void TempFileReport(int error, const PString& directory) {
  ShowLineHook("Fehler Nr. "_cp437.Str() + IntToStr(error) +
               " beim Anlegen der temporären Datei im Verzeichnis"_cp437.Str());
  ShowLineHook(directory);
  ShowLineHook("Mögliche Ursachen:"_cp437);
  ShowLineHook("DOS-Environment Variable TEMP auf ungültiges Verzeichnis gesetzt oder"_cp437);
  ShowLineHook("zuwenig Speicherplatz / Laufwerk schreibgeschützt."_cp437);
  machine::Machine::Current().Terminate(1);
}

bool EndsWithSeparator(const PString& s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

}  // namespace

void MakeTempName(PString& name, uint32_t testSize) {
  machine::Machine& m = machine::Machine::Current();
  machine::DosServices& dos = m.Dos();
  // The low bit is set so that a clock value of 0 still gives a seeded state.
  if (randomState == 0) randomState = static_cast<uint32_t>(TimeHundredths()) | 1u;
  PString file;

  PString dir = dos.GetEnv("TEMP");
  if (dir.empty()) dir = dos.GetEnv("TMP");
  if (!dir.empty() && !EndsWithSeparator(dir)) dir += '\\';

  // A name another program already uses is never taken over: the file is
  // created only when it does not exist, with a new name otherwise.
  auto create = [&] {
    machine::DosResult<uint16_t> r;
    for (int attempt = 0; attempt < 100; ++attempt) {
      file = "~";
      while (file.size() < 8) file += static_cast<char>('0' + RandomDigit());
      file += ".TMP";
      r = dos.CreateNew(dir + file);
      // Only a name already taken is worth another draw; success or a different error ends the
      // loop at once.
      if (r.error != machine::kDosFileExists) break;
    }
    return r;
  };
  auto created = create();
  // A missing directory is made once, without its closing separator ("C:\TEMP\" as "C:\TEMP"), and
  // the second create shows whether that worked.
  if (created.error == machine::kDosPathNotFound && !dir.empty()) {
    dos.MakeDir(dir.substr(0, dir.size() - 1));
    created = create();
  }
  if (!created.Ok()) {
    // The lambda holds dir by reference, so the next call already tries the root of C.
    dir = "C:\\";
    created = create();
  }
  if (!created.Ok()) TempFileReport(created.error, dir);

  uint16_t handle = created.value;
  if (testSize > 0) {
    // The test shrinks to the largest free heap block: with testSize 16384 and 10000 bytes free,
    // 10000 are written.
    uint32_t size =
        static_cast<uint32_t>(std::min<uint64_t>(testSize, m.ProgramHeap().LargestFreeBlock()));
    std::vector<uint8_t> zeros(size);
    auto wrote = dos.Write(handle, zeros.data(), size);
    // DOS reports a full disk as a short count without an error, so both are checked. The file is
    // deleted first because the report does not return.
    if (!wrote.Ok() || wrote.value < size) {
      dos.Close(handle);
      dos.Delete(dir + file);
      TempFileReport(101, dir);
    }
  }
  dos.Close(handle);
  // Only the name is handed on; the caller has to create the file itself.
  dos.Delete(dir + file);
  name = dir + file;
}

bool FileExists(const PString& name) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  auto opened = dos.Open(name, machine::kOpenRead);
  if (!opened.Ok()) return false;
  dos.Close(opened.value);
  return true;
}

bool IsDirectory(PString name) {
  if (EndsWithSeparator(name)) name.pop_back();
  auto attributes = machine::Machine::Current().Dos().GetAttributes(name);
  return attributes.Ok() && (attributes.value & machine::kAttrDirectory) != 0;
}

PString CurrentDirectory() {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  PString dir(1, static_cast<char>('A' + dos.CurrentDrive()));
  dir += ":\\";
  auto current = dos.CurrentDir(0);
  if (current.Ok()) dir += current.value;
  return dir;
}

// In C:\A\B the name "..\x.pcx" is joined to "A\B\..\X.PCX", ".." drops B, and the result is
// "C:\A\X.PCX".
PString ExpandPath(const PString& name) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  PString upper = UpperStr(name);
  std::replace(upper.begin(), upper.end(), '/', '\\');
  char drive = static_cast<char>('A' + dos.CurrentDrive());
  PString rest = upper;
  if (upper.size() >= 2 && upper[1] == ':') {
    drive = upper[0];
    rest = upper.substr(2);
  }
  PString path;
  if (rest.empty() || rest[0] != '\\') {
    // A relative path starts from its own drive's current directory, counted with A as 1; a failed
    // query is treated as the root.
    auto current = dos.CurrentDir(static_cast<uint8_t>(drive - 'A' + 1));
    path = current.Ok() ? current.value : PString();
    if (!path.empty()) path += '\\';
    path += rest;
  } else {
    path = rest.substr(1);
  }
  bool trailing = !path.empty() && path.back() == '\\';
  std::vector<PString> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == PString::npos) end = path.size();
    PString part = path.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to drop, so a surplus ".." is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  PString full(1, drive);
  full += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) full += '\\';
    full += parts[i];
  }
  if (trailing && !parts.empty()) full += '\\';
  return full;
}

// The dot is looked for only behind the last "\" or ":", so a dot in a directory name does not
// count. "C:A.B.TIF" gives "C:", "A.B" and ".TIF".
void SplitPath(const PString& path, PString& directory, PString& name, PString& extension) {
  size_t cut = path.find_last_of("\\:");
  directory = cut == PString::npos ? PString() : path.substr(0, cut + 1);
  PString file = cut == PString::npos ? path : path.substr(cut + 1);
  size_t dot = file.find_last_of('.');
  name = dot == PString::npos ? file : file.substr(0, dot);
  extension = dot == PString::npos ? PString() : file.substr(dot);
}

void DirectoriesStartup() {
  machine::Machine& m = machine::Machine::Current();
  PString path = m.Dos().ProgramPath();
  size_t cut = path.find_last_of("\\:");
  ProgramDir = cut == PString::npos ? PString() : path.substr(0, cut + 1);
  if (!ProgramDir.empty() && ProgramDir.back() != '\\') ProgramDir += '\\';
  if (ProgramDir.size() > 67) ProgramDir.resize(67);

  if constexpr (kConfigDirVariable.empty()) {
    ConfigDir = ProgramDir;
  } else {
    PString value = m.Dos().GetEnv(kConfigDirVariable);
    if (value.empty()) {
      ShowLineHook("Bitte Environment-Variable \""_cp437.Str() + PString(kConfigDirVariable) +
                   "\" für lokales Konfigurationsverzeichnis setzen."_cp437.Str());
      m.Terminate(1);
    }
    char last = value.back();
    // A bare "D:" gets no backslash, which would turn that drive's current directory into its
    // root.
    if (last != ':' && last != '\\' && last != '/') value += '\\';
    ConfigDir = value;
  }
  if (ConfigDir.size() > 79) ConfigDir.resize(79);
}

}  // namespace store
