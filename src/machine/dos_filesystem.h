// The host file system as DOS drives: drive letters mapped to host
// directories, a current directory per drive, DOS paths resolved through
// each directory's table of 8.3 names, and the DOS operations on names
// (directories, delete, rename, attributes, free space).
//
// Short names: a host name that fits 8.3 shows in upper case; one with a
// well-known long extension (.jpeg, .tiff, .jfif) and a fitting stem shows
// with the DOS extension; every other name gets "STEM~n.EXT". In a fresh
// directory table the names are given out in that order, each group in
// byte order of the host names, and n is the lowest number not yet taken
// for that stem and extension. A table remembers the names it gave for the
// whole run, so a name never changes while the program runs; over the same
// directory a new machine gives the same names.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/dos.h"
#include "machine/machine_config.h"

namespace machine {

struct DosDirEntry {
  std::string hostName;
  std::string dosName;
};

// A DOS path resolved onto the host.
struct DosPath {
  uint16_t error = kDosOk;        // set when the directory part does not resolve
  uint8_t drive = 0;              // 0 = A
  std::vector<std::string> dirs;  // DOS names of the directories above the last part
  std::string parentHost;         // host directory holding the last part
  std::string name;               // last part as DOS stores it; empty: root or invalid
  bool root = false;              // the path names the drive's root directory
  bool validName = false;         // the last part is a valid name (or pattern)
  std::string hostName;           // host name of the last part when it exists
  std::string device;             // the device the last part names, if any

  bool Exists() const { return !hostName.empty(); }
  std::string HostPath() const;  // parentHost joined with hostName
  // The host path a new entry under this name gets: the name in lower case.
  std::string NewHostPath() const;
};

class DosFileSystem {
 public:
  static constexpr uint8_t kLastDrive = 26;

  explicit DosFileSystem(const MachineConfig& config);

  bool DriveExists(uint8_t drive) const;  // 0 = A
  uint8_t CurrentDrive() const { return currentDrive_; }
  void SelectDrive(uint8_t drive);  // an unmapped drive leaves the current one
  std::string DriveRoot(uint8_t drive) const;

  // Resolves a DOS path (drive, "\" or relative, "." and ".."); the last
  // part may hold wildcards when pattern is set.
  DosPath Resolve(std::string_view dosPath, bool pattern = false);

  // The directory table of a host directory, read again when the directory
  // changed; refresh forces a new reading.
  const std::vector<DosDirEntry>& List(const std::string& hostDir, bool refresh = false);
  // The host name under which a DOS name exists in a host directory.
  std::optional<std::string> Lookup(const std::string& hostDir, std::string_view dosName);
  // The entry of a host name in a host directory, if it exists.
  const DosDirEntry* LookupHost(const std::string& hostDir, const std::string& hostName);
  // Forget what was read of a directory (after a change made through DOS).
  void Touched(const std::string& hostDir);

  std::string HostPathToDos(const std::string& hostPath);
  std::string DosPathToHost(std::string_view dosPath);

  uint16_t MakeDir(std::string_view path);
  uint16_t RemoveDir(std::string_view path);
  uint16_t ChangeDir(std::string_view path);
  DosResult<std::string> CurrentDir(uint8_t drive) const;  // 0 = default, 1 = A
  uint16_t Delete(std::string_view path);
  uint16_t Rename(std::string_view from, std::string_view to);
  DosResult<std::string> TrueName(std::string_view path);
  DosResult<uint8_t> GetAttributes(std::string_view path);
  uint16_t SetAttributes(std::string_view path, uint8_t attributes);
  DosResult<DiskFree> FreeSpace(uint8_t drive);  // 0 = default, 1 = A

  // The DOS attributes of a host entry.
  static uint8_t AttributesOf(const struct stat& st, std::string_view hostName);
  // Whether the entry's permission bits let this process read or write it
  // (by its owner, group or other bits, also for root).
  static bool MayRead(const struct stat& st);
  static bool MayWrite(const struct stat& st);
  // A DOS error number for a failed host call.
  static uint16_t ErrorFromErrno(int err, uint16_t notFound = kDosFileNotFound);

 private:
  struct DirTable {
    std::vector<DosDirEntry> entries;
    std::unordered_map<std::string, size_t> byDos;
    std::unordered_map<std::string, std::string> given;  // host name -> DOS name, kept for the run
    struct timespec mtime {};
    ino_t inode = 0;
    bool valid = false;
    bool freshRead = false;  // the last List() read the directory
  };
  void ReadTable(const std::string& hostDir, DirTable& table);
  std::string HostPathOf(uint8_t drive, const std::vector<std::string>& dirs, uint16_t& error);

  std::map<uint8_t, std::string> roots_;               // drive (0 = A) -> host directory
  std::vector<std::vector<std::string>> currentDirs_;  // per drive, DOS names
  uint8_t currentDrive_ = 2;
  std::string hostBase_;  // relative host paths start here
  std::unordered_map<std::string, DirTable> tables_;
};

std::string JoinHostPath(const std::string& dir, const std::string& name);

}  // namespace machine
