// DOS, as far as the program uses it: files and devices by handle,
// directories, find first/next, drives, free space, date and time, the
// environment and the program's own path, with the error numbers DOS gives.
// Names are DOS paths in code page 437 bytes ("C:\BILDER\HOLIB0E0.JPG");
// the host file system shows through them as DOS would (dos_filesystem.h
// says how host names become 8.3 names).
//
// The program calls these operations directly with its own buffers, as a
// DPMI host's translation of int 21h would let it; Int21() offers the
// functions that pass only registers (drive, date, time, idle, terminate).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/registers.h"

namespace machine {

class Machine;

// DOS error numbers (int 21h, AX after a carry).
enum DosError : uint16_t {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosBadFormat = 11,
  kDosInvalidAccessCode = 12,
  kDosInvalidDrive = 15,
  kDosRemoveCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosWriteProtected = 19,
  kDosNotReady = 21,
  kDosFileExists = 80,
};

// File attributes.
enum DosAttribute : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// Open modes (AL of function 3Dh, access bits).
enum DosOpenMode : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };

template <class T>
struct DosResult {
  T value{};
  uint16_t error = kDosOk;
  bool Ok() const { return error == kDosOk; }
};

// The find record DOS keeps in the disk transfer area (43 bytes): 21 bytes
// of search state, then attribute, time, date, size and the 8.3 name.
struct FindRecord {
  uint8_t reserved[21] = {};
  uint8_t attribute = 0;
  uint16_t time = 0;  // DOS packed time: hour << 11 | minute << 5 | second / 2
  uint16_t date = 0;  // DOS packed date: (year - 1980) << 9 | month << 5 | day
  uint32_t size = 0;
  char name[13] = {};  // NUL-terminated, upper case for host names that fit 8.3
};

struct DiskFree {
  uint16_t sectorsPerCluster = 0;
  uint16_t availableClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
  uint64_t FreeBytes() const {
    return static_cast<uint64_t>(sectorsPerCluster) * availableClusters * bytesPerSector;
  }
};

class DosServices {
 public:
  explicit DosServices(Machine& machine);
  ~DosServices();

  // Files and devices. Handles 0-4 are standard input, output, error, AUX
  // and PRN. Device names (CON, NUL, PRN, LPT1-3, COM1-2, AUX) open the
  // device wherever they stand in a path.
  DosResult<uint16_t> Create(std::string_view path, uint8_t attributes = 0);     // 3Ch
  DosResult<uint16_t> CreateNew(std::string_view path, uint8_t attributes = 0);  // 5Bh
  // As 5Bh, but the host file may be read and written by its user alone:
  // for temporary files that hold the user's data (the swap file).
  DosResult<uint16_t> CreatePrivate(std::string_view path);
  DosResult<uint16_t> Open(std::string_view path, uint8_t mode);            // 3Dh
  uint16_t Close(uint16_t handle);                                          // 3Eh
  DosResult<uint32_t> Read(uint16_t handle, void* buffer, uint32_t count);  // 3Fh
  // Writing 0 bytes sets the file's size to the position (as DOS does).
  DosResult<uint32_t> Write(uint16_t handle, const void* buffer, uint32_t count);  // 40h
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, SeekOrigin origin);    // 42h
  DosResult<uint16_t> Duplicate(uint16_t handle);                                  // 45h
  DosResult<uint16_t> DeviceInfo(uint16_t handle);  // 4400h: bit 7 device, bit 0/1 stdin/stdout
  uint16_t Delete(std::string_view path);           // 41h
  uint16_t Rename(std::string_view from, std::string_view to);          // 56h
  // 60h: the canonical full path of a file or directory, existing or not:
  // every spelling of one entry (case, another drive letter on the same
  // host directory, a link) gives the same name, the one under the drive
  // that maps its host directory most closely.
  DosResult<std::string> TrueName(std::string_view path);
  DosResult<uint8_t> GetAttributes(std::string_view path);              // 4300h
  uint16_t SetAttributes(std::string_view path, uint8_t attributes);    // 4301h
  DosResult<uint32_t> GetFileTime(uint16_t handle);                     // 5700h: date << 16 | time
  uint16_t SetFileTime(uint16_t handle, uint16_t date, uint16_t time);  // 5701h

  // Directories and drives. Drive numbers: 0 = default, 1 = A for the
  // calls that take one; CurrentDrive and SelectDrive count from 0 = A.
  uint16_t MakeDir(std::string_view path);           // 39h
  uint16_t RemoveDir(std::string_view path);         // 3Ah
  uint16_t ChangeDir(std::string_view path);         // 3Bh
  DosResult<std::string> CurrentDir(uint8_t drive);  // 47h: without drive and leading "\"
  uint8_t CurrentDrive() const;                      // 19h
  uint8_t SelectDrive(uint8_t drive);            // 0Eh: returns the number of drives (LASTDRIVE)
  bool DriveExists(uint8_t drive) const;         // 0 = A
  DosResult<DiskFree> FreeSpace(uint8_t drive);  // 36h

  uint16_t FindFirst(std::string_view pattern, uint8_t attributes, FindRecord& record);  // 4Eh
  uint16_t FindNext(FindRecord& record);                                                 // 4Fh

  // Environment and program.
  std::string GetEnv(std::string_view name) const;    // empty when unset
  std::vector<std::string> Environment() const;       // "NAME=value" lines
  std::string ProgramPath() const;                    // parameter 0, a full DOS path
  const std::vector<std::string>& Arguments() const;  // parameters 1..n

  // 4B00h: runs a program with a command tail and waits for it. COMMAND.COM
  // (or the program COMSPEC names) is the machine's command processor; other
  // programs are host programs the machine's configuration can start.
  // Returns the DOS error of the exec itself; ReturnCode() the program's.
  uint16_t Exec(std::string_view program, std::string_view commandTail);
  uint8_t ReturnCode() const;  // 4Dh: AL of the last program that ran

  DosDate GetDate();  // 2Ah
  DosTime GetTime();  // 2Ch

  // Int 21h with register-only functions: 0Eh, 19h, 2Ah, 2Ch, 30h, 36h, 4Ch, 4Dh.
  void Int21(Registers& regs);

  // Host paths (UTF-8) and DOS paths (code page 437) of the same entry. A
  // host path outside every drive gives an empty DOS path; a DOS path that
  // does not resolve (bad drive, missing directory, device) an empty host
  // path. Entries that do not exist yet get the name DOS would make.
  std::string HostPathToDos(const std::string& hostPath);
  std::string DosPathToHost(std::string_view dosPath);

  // The application title a program sets with int 2Fh AX=168Eh DX=0 (ES:DI
  // an ASCIIZ string of at most 79 characters), as a DOS box under Windows
  // shows it in its title bar; empty until one is set.
  const std::string& AppTitle() const { return appTitle_; }

  // Copies code page 437 text to the host's standard output as UTF-8 when
  // MachineConfig::mirrorStdout is on (the screen is left alone).
  void MirrorToHost(std::string_view cp437Bytes);

 private:
  struct Impl;
  void Int2F(Registers& regs);

  Machine& machine_;
  std::unique_ptr<Impl> impl_;
  std::string appTitle_;
};

}  // namespace machine
