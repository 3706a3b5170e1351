/*
 * Routes DOS operations to a path resolver, a console, a handle table and a finder, all held in
 * one private structure beside the environment and the last return code. Direct calls take
 * ordinary arguments and forward them, while the handlers installed for interrupts 21h, 28h and
 * 2Fh work on registers; those of 21h go through the same public methods. Exec combines the parts:
 * it picks the built-in command processor or a configured host starter, translates paths for the
 * latter, and leaves the exit code for ReturnCode.
 */
#include "machine/dos.h"

#include "machine/command_processor.h"

#include "machine/dos_console.h"
#include "machine/dos_files.h"
#include "machine/dos_filesystem.h"
#include "machine/dos_find.h"
#include "machine/dos_names.h"
#include "machine/machine.h"

namespace machine {

// The declaration order matters: members are built in that order, and handles is constructed from
// fs and console, finder from fs.
struct DosServices::Impl {
  explicit Impl(Machine& machine)
      : fs(machine.Config()), console(machine), handles(machine, fs, console), finder(fs) {}
  DosFileSystem fs;
  DosConsole console;
  DosHandles handles;
  DosFinder finder;
  // DOS keeps variable names in upper case (SET makes them so) and compares
  // them exactly.
  std::vector<std::pair<std::string, std::string>> environment;
  // Exit code of the last program Exec ran, cut to a byte. An Exec that fails leaves it as it was.
  uint8_t returnCode = 0;
};

DosServices::DosServices(Machine& machine)
    : machine_(machine), impl_(std::make_unique<Impl>(machine)) {
  for (auto& [name, value] : machine.Config().environment) {
    // GetEnv compares exactly, so names are raised here once. Names that differ only in case both
    // stay in the list, and GetEnv returns the first.
    impl_->environment.emplace_back(dosnames::ToUpper(name), value);
  }
  // The handlers capture this, so they may be called only while this object is alive.
  machine_.Interrupts().Set(0x21, [this](Registers& r) { Int21(r); });
  machine_.Interrupts().Set(0x28, [this](Registers&) { machine_.Idle(IdleKind::kDosIdle); });
  machine_.Interrupts().Set(0x2F, [this](Registers& r) { Int2F(r); });
}

void DosServices::Int2F(Registers& regs) {
  // The multiplex interrupt answers the time-slice release (a program's
  // idle call, as int 28h) and the title call; every other function finds
  // nothing installed (AL unchanged).
  if (regs.ax == 0x1680) {
    machine_.Idle(IdleKind::kDosIdle);
    regs.SetAL(0);  // released
    return;
  }
  if (regs.ax != 0x168E || regs.dx != 0) return;
  constexpr uint32_t kTitleMax = 79;
  Dpmi& dpmi = machine_.DpmiHost();
  std::string title;
  // The limit ends the read when no NUL turns up within 79 characters; the title is then cut
  // there.
  for (uint32_t i = 0; i < kTitleMax; ++i) {
    // The offset is cut to 16 bits, so it wraps inside the segment: with DI = FFFFh the second
    // character comes from offset 0.
    const uint8_t c =
        machine_.Mem().Read8(dpmi.Linear(regs.es, static_cast<uint16_t>(regs.di + i), 1));
    if (c == 0) break;
    title += static_cast<char>(c);
  }
  appTitle_ = title;
  regs.ax = 1;  // done
}

DosServices::~DosServices() = default;

DosResult<uint16_t> DosServices::Create(std::string_view path, uint8_t attributes) {
  return impl_->handles.Create(path, attributes, false);
}
DosResult<uint16_t> DosServices::CreateNew(std::string_view path, uint8_t attributes) {
  return impl_->handles.Create(path, attributes, true);
}
DosResult<uint16_t> DosServices::CreatePrivate(std::string_view path) {
  machine_.NoteActivity();
  // The exclusive flag matters as much as the mode: 0600 applies only to a file made by this call,
  // so an existing file with wider permissions must be refused and not reused.
  return impl_->handles.Create(path, 0, true, 0600);
}
DosResult<uint16_t> DosServices::Open(std::string_view path, uint8_t mode) {
  machine_.NoteActivity();
  return impl_->handles.Open(path, mode);
}
uint16_t DosServices::Close(uint16_t handle) { return impl_->handles.Close(handle); }
DosResult<uint32_t> DosServices::Read(uint16_t handle, void* buffer, uint32_t count) {
  machine_.NoteActivity();
  return impl_->handles.Read(handle, buffer, count);
}
DosResult<uint32_t> DosServices::Write(uint16_t handle, const void* buffer, uint32_t count) {
  machine_.NoteActivity();
  return impl_->handles.Write(handle, buffer, count);
}
DosResult<uint32_t> DosServices::Seek(uint16_t handle, int32_t offset, SeekOrigin origin) {
  machine_.NoteActivity();
  return impl_->handles.Seek(handle, offset, origin);
}
DosResult<uint16_t> DosServices::Duplicate(uint16_t handle) {
  return impl_->handles.Duplicate(handle);
}
DosResult<uint16_t> DosServices::DeviceInfo(uint16_t handle) {
  return impl_->handles.DeviceInfo(handle);
}
uint16_t DosServices::Delete(std::string_view path) { return impl_->fs.Delete(path); }
uint16_t DosServices::Rename(std::string_view from, std::string_view to) {
  return impl_->fs.Rename(from, to);
}
DosResult<std::string> DosServices::TrueName(std::string_view path) {
  return impl_->fs.TrueName(path);
}
DosResult<uint8_t> DosServices::GetAttributes(std::string_view path) {
  return impl_->fs.GetAttributes(path);
}
uint16_t DosServices::SetAttributes(std::string_view path, uint8_t attributes) {
  return impl_->fs.SetAttributes(path, attributes);
}
DosResult<uint32_t> DosServices::GetFileTime(uint16_t handle) {
  return impl_->handles.GetFileTime(handle);
}
uint16_t DosServices::SetFileTime(uint16_t handle, uint16_t date, uint16_t time) {
  return impl_->handles.SetFileTime(handle, date, time);
}

uint16_t DosServices::MakeDir(std::string_view path) { return impl_->fs.MakeDir(path); }
uint16_t DosServices::RemoveDir(std::string_view path) { return impl_->fs.RemoveDir(path); }
uint16_t DosServices::ChangeDir(std::string_view path) { return impl_->fs.ChangeDir(path); }
DosResult<std::string> DosServices::CurrentDir(uint8_t drive) {
  return impl_->fs.CurrentDir(drive);
}
uint8_t DosServices::CurrentDrive() const { return impl_->fs.CurrentDrive(); }
uint8_t DosServices::SelectDrive(uint8_t drive) {
  // Nothing is reported about whether the drive was accepted; the result is the same constant
  // either way. CurrentDrive tells which drive is in force.
  impl_->fs.SelectDrive(drive);
  return DosFileSystem::kLastDrive;
}
bool DosServices::DriveExists(uint8_t drive) const { return impl_->fs.DriveExists(drive); }
DosResult<DiskFree> DosServices::FreeSpace(uint8_t drive) { return impl_->fs.FreeSpace(drive); }

uint16_t DosServices::FindFirst(std::string_view pattern, uint8_t attributes, FindRecord& record) {
  machine_.NoteActivity();
  return impl_->finder.FindFirst(pattern, attributes, record);
}
uint16_t DosServices::FindNext(FindRecord& record) {
  machine_.NoteActivity();
  return impl_->finder.FindNext(record);
}

// The name must be given in upper case. A variable set to nothing and one that is not set both
// give an empty string.
std::string DosServices::GetEnv(std::string_view name) const {
  for (auto& [n, value] : impl_->environment) {
    if (n == name) return value;
  }
  return {};
}

std::vector<std::string> DosServices::Environment() const {
  std::vector<std::string> lines;
  for (auto& [n, value] : impl_->environment) lines.push_back(n + "=" + value);
  return lines;
}

std::string DosServices::ProgramPath() const {
  const MachineConfig& c = machine_.Config();
  // The cast to unsigned char keeps a character above 7Fh from being passed on as a negative
  // number. Drive 'c' with the name "view.exe" gives "C:\VIEW.EXE".
  char drive = static_cast<char>(dosnames::ToUpper(static_cast<unsigned char>(c.programDrive)));
  return std::string(1, drive) + ":\\" + dosnames::ToUpper(c.programName);
}

const std::vector<std::string>& DosServices::Arguments() const {
  return machine_.Config().arguments;
}

namespace {

// Both arguments must already be upper case. The name matches alone or as the last part of a path,
// so the character before it must be a separator: in "C:\DOS\COMMAND.COM" (18 characters) that is
// index 18 - 11 - 1 = 6, a backslash, whereas "MYCOMMAND.COM" fails on its 'Y'.
bool IsCommandProcessor(std::string_view upperProgram, std::string_view upperComspec) {
  constexpr std::string_view kName = "COMMAND.COM";
  // Without the test for empty, an empty program name would match an unset COMSPEC.
  if (!upperComspec.empty() && upperProgram == upperComspec) return true;
  if (upperProgram == kName) return true;
  return upperProgram.size() > kName.size() &&
         upperProgram.substr(upperProgram.size() - kName.size()) == kName &&
         std::string_view("\\:/").find(upperProgram[upperProgram.size() - kName.size() - 1]) !=
             std::string_view::npos;
}

// A command tail split into its words, as a C run time splits argv.
std::vector<std::string> TailWords(std::string_view tail) {
  // Only spaces and tabs separate words, and quotes have no special meaning: " /a  b " gives "/a"
  // and "b".
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    // After trailing blanks start equals i, and no empty word is added.
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

}  // namespace

uint16_t DosServices::Exec(std::string_view program, std::string_view commandTail) {
  const std::string upper = dosnames::ToUpper(program);
  // This comes before the file is looked up, so the command processor runs even when no such file
  // exists on the drive. It gets the tail unsplit.
  if (IsCommandProcessor(upper, dosnames::ToUpper(GetEnv("COMSPEC")))) {
    CommandProcessor processor(machine_);
    impl_->returnCode = static_cast<uint8_t>(processor.Run(commandTail));
    return kDosOk;
  }
  auto attributes = GetAttributes(program);
  if (!attributes.Ok()) return attributes.error;
  if (attributes.value & (kAttrDirectory | kAttrVolume)) return kDosAccessDenied;
  const MachineConfig::ProgramStarter& start = machine_.Config().startProgram;
  // With no starter configured, an existing file is reported as one that cannot be run.
  if (!start) return kDosBadFormat;
  const uint8_t drive = CurrentDrive();
  // CurrentDrive counts from 0 = A, but CurrentDir takes 1 = A and 0 for the default, hence the +
  // 1. Drive 2 with the directory "BILDER" gives "C:\BILDER".
  const std::string directory = std::string(1, static_cast<char>('A' + drive)) + ":\\" +
                                CurrentDir(static_cast<uint8_t>(drive + 1)).value;
  const int code = start(DosPathToHost(program), TailWords(commandTail), DosPathToHost(directory));
  // A negative result counts as a failed start, not as an exit code, so the previous return code
  // is kept.
  if (code < 0) return kDosBadFormat;
  // Only the low byte survives: an exit code of 256 reads back as 0.
  impl_->returnCode = static_cast<uint8_t>(code);
  return kDosOk;
}

uint8_t DosServices::ReturnCode() const { return impl_->returnCode; }

DosDate DosServices::GetDate() { return machine_.Time().Today(); }
DosTime DosServices::GetTime() {
  // A loop that waits on the time of day sleeps until the next hundredth.
  machine_.PolledRealTime(machine_.Time().MicrosUntilNext(10000));
  return machine_.Time().TimeOfDay();
}

std::string DosServices::HostPathToDos(const std::string& hostPath) {
  return impl_->fs.HostPathToDos(hostPath);
}
std::string DosServices::DosPathToHost(std::string_view dosPath) {
  return impl_->fs.DosPathToHost(dosPath);
}
void DosServices::MirrorToHost(std::string_view cp437Bytes) {
  impl_->console.MirrorToHost(cp437Bytes);
}

void DosServices::Int21(Registers& regs) {
  // Carry starts clear, so a case needs to touch it only to report an error.
  regs.SetCarry(false);
  switch (regs.AH()) {
    case 0x0E:
      regs.SetAL(SelectDrive(regs.DL()));
      break;
    case 0x19:
      regs.SetAL(CurrentDrive());
      break;
    case 0x2A: {
      DosDate d = GetDate();
      regs.cx = d.year;
      regs.SetDH(d.month);
      regs.SetDL(d.day);
      regs.SetAL(d.weekday);
      break;
    }
    case 0x2C: {
      DosTime t = GetTime();
      regs.SetCH(t.hour);
      regs.SetCL(t.minute);
      regs.SetDH(t.second);
      regs.SetDL(t.hundredths);
      break;
    }
    case 0x30:
      // AL holds the major and AH the minor version, so AX becomes 1606h.
      regs.ax = 22 << 8 | 6;  // DOS 6.22
      regs.bx = 0xFF00;       // OEM: Microsoft, no serial number
      regs.cx = 0;
      break;
    case 0x36: {
      // DL counts from 0 = default drive here, unlike function 0Eh, where 0 is A.
      auto f = FreeSpace(regs.DL());
      if (!f.Ok()) {
        // This function signals a bad drive by FFFFh in AX, with carry left clear.
        regs.ax = 0xFFFF;
        break;
      }
      regs.ax = f.value.sectorsPerCluster;
      regs.bx = f.value.availableClusters;
      regs.cx = f.value.bytesPerSector;
      regs.dx = f.value.totalClusters;
      break;
    }
    case 0x4C:
      machine_.Terminate(regs.AL());
    case 0x4D:
      regs.ax = ReturnCode();  // AH 0: ended normally
      break;
    default:
      // Functions that need memory buffers end here too; programs reach those through the class's
      // methods.
      regs.ax = kDosInvalidFunction;
      regs.SetCarry(true);
      break;
  }
}

}  // namespace machine
