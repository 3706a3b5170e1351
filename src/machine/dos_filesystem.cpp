/*
 * Maps DOS paths onto host directories and carries out the DOS operations on names there.
 * Operations that take a DOS path begin with Resolve, which walks it through tables of short names
 * and returns the pieces of a host path; they then check error, device, root and name before they
 * touch the host. Each host directory has a cached table, checked against the directory's inode
 * and time stamp, and a change of names made here is followed by Touched so that the next lookup
 * reads it again. ErrorFromErrno turns the errno of a failed host call into a DOS error number.
 */
#include "machine/dos_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "machine/cp437.h"
#include "machine/dos_names.h"

namespace machine {

namespace {

// Works on the text alone, so a link followed by ".." goes back to the directory holding the link.
// "/a/./b/../c" gives "a", "c", and a ".." above the top is dropped.
std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return parts;
}

std::string CurrentHostDirectory() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return "/";
  // Going through c_str() cuts the string at the first NUL; the buffer itself would keep its 4096
  // bytes.
  return buffer.c_str();
}

// An absolute host path without ".", ".." and repeated or trailing "/".
std::string AbsoluteHostPath(const std::string& path, const std::string& base) {
  // With base "/" this makes "//name", which the split below cleans up. "../games" on base
  // "/srv/data" ends as "/srv/games".
  std::string full = !path.empty() && path[0] == '/' ? path : base + "/" + path;
  std::string out;
  for (auto& part : SplitHostPath(full)) out += "/" + part;
  return out.empty() ? "/" : out;
}

// stat follows links, so a link to a directory counts as a directory.
bool IsDirectoryPath(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The effective group is tested by itself because getgroups need not list it. A failed getgroups
// returns -1, which max turns into an empty range.
bool InGroup(gid_t gid) {
  if (gid == getegid()) return true;
  gid_t groups[256];
  int n = getgroups(256, groups);
  return std::find(groups, groups + std::max(n, 0), gid) != groups + std::max(n, 0);
}

// bit is 4 for read, 2 for write, 1 for search. Only the first class that fits decides: the owner
// of a file with mode 0466 may not write it, although group and others may.
bool ModeAllows(const struct stat& st, unsigned bit) {
  if (st.st_uid == geteuid()) return (st.st_mode & (bit << 6)) != 0;
  if (InGroup(st.st_gid)) return (st.st_mode & (bit << 3)) != 0;
  return (st.st_mode & bit) != 0;
}

// The short name a host name would get in a directory where it does not
// exist (yet): its own when it fits, else the first alias.
std::string ShortNameForMissing(const std::string& hostName) {
  if (auto exact = dosnames::ExactShortName(hostName)) return *exact;
  if (auto mapped = dosnames::MappedShortName(hostName)) return *mapped;
  return dosnames::MakeAlias(dosnames::AliasBasisOf(hostName), hostName);
}

}  // namespace

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (name.empty()) return dir;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// For a name that does not exist, hostName is empty and this gives the parent directory itself, so
// callers test Exists() before they use the result.
std::string DosPath::HostPath() const { return JoinHostPath(parentHost, hostName); }

std::string DosPath::NewHostPath() const {
  return JoinHostPath(parentHost, cp437::ToUtf8(dosnames::ToLower(name)));
}

DosFileSystem::DosFileSystem(const MachineConfig& config) : currentDirs_(kLastDrive) {
  std::string cwd = CurrentHostDirectory();
  roots_.emplace(uint8_t{2}, std::string(1, '/'));
  // Later mappings replace earlier ones: the default "/" on C gives way to a configured C, and the
  // program directory below wins over both. Letters outside A to Z are ignored.
  for (auto& [letter, dir] : config.drives) {
    char up = static_cast<char>(dosnames::ToUpper(static_cast<unsigned char>(letter)));
    if (up >= 'A' && up <= 'Z') roots_[static_cast<uint8_t>(up - 'A')] = AbsoluteHostPath(dir, cwd);
  }
  char programDrive =
      static_cast<char>(dosnames::ToUpper(static_cast<unsigned char>(config.programDrive)));
  if (!config.programDir.empty() && programDrive >= 'A' && programDrive <= 'Z') {
    roots_[static_cast<uint8_t>(programDrive - 'A')] = AbsoluteHostPath(config.programDir, cwd);
  }
  hostBase_ = AbsoluteHostPath(
      config.currentHostDir.empty() ? std::string(".") : config.currentHostDir, cwd);
  currentDrive_ = roots_.count(2) ? 2 : roots_.begin()->first;
  std::string start = HostPathToDos(hostBase_);
  // An empty result means that no drive holds the base directory; the shortest full path is a root
  // such as "C:\". The root needs its own test below, since it has no host name and Exists() is
  // false for it.
  if (start.size() >= 3) {
    DosPath where = Resolve(start);
    if (where.error == kDosOk && (where.root || where.Exists())) {
      currentDrive_ = where.drive;
      currentDirs_[where.drive] = where.dirs;
      if (!where.root) currentDirs_[where.drive].push_back(where.name);
    }
  }
}

bool DosFileSystem::DriveExists(uint8_t drive) const { return roots_.count(drive) != 0; }

void DosFileSystem::SelectDrive(uint8_t drive) {
  if (DriveExists(drive)) currentDrive_ = drive;
}

std::string DosFileSystem::DriveRoot(uint8_t drive) const {
  auto it = roots_.find(drive);
  return it == roots_.end() ? std::string() : it->second;
}

// First builds the list of parts, then looks up each directory on the host. error speaks only for
// the drive and the directories: an invalid last part shows as validName false and a missing one
// as an empty hostName, both with kDosOk. For a device the walk is skipped and parentHost stays
// empty.
DosPath DosFileSystem::Resolve(std::string_view dosPath, bool pattern) {
  DosPath r;
  r.drive = currentDrive_;
  std::string_view p = dosPath;
  if (p.size() >= 2 && p[1] == ':') {
    unsigned char letter = dosnames::ToUpper(static_cast<unsigned char>(p[0]));
    if (letter < 'A' || letter > 'Z') {
      r.error = kDosPathNotFound;
      return r;
    }
    r.drive = static_cast<uint8_t>(letter - 'A');
    // What is left may be empty: "C:" alone is valid and names the current directory of C, unlike
    // an empty path, which is refused below.
    p.remove_prefix(2);
  } else if (p.empty()) {
    r.error = kDosPathNotFound;
    return r;
  }
  if (!DriveExists(r.drive)) {
    r.error = kDosPathNotFound;
    return r;
  }

  std::vector<std::string> parts;
  bool absolute = !p.empty() && (p[0] == '\\' || p[0] == '/');
  // A relative path starts from the current directory of its own drive, so "D:X" follows D's even
  // while C is selected.
  if (!absolute) parts = currentDirs_[r.drive];
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Going above the root is an error here, whereas SplitHostPath ignores it.
      if (parts.empty()) {
        r.error = kDosPathNotFound;
        return r;
      }
      parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }

  std::string last;
  if (!parts.empty()) {
    // The last part may come from the current directory: "C:" while in GAMES\SAVE gives dirs GAMES
    // and name SAVE.
    last = std::move(parts.back());
    parts.pop_back();
  }
  r.name = dosnames::NormalizeComponent(last, pattern);
  r.validName = !r.name.empty();
  // Tested before the directories are walked, so a device name resolves even behind a directory
  // that does not exist.
  if (!pattern && r.validName) r.device = dosnames::DeviceName(r.name);
  if (!r.device.empty()) return r;

  std::string host = roots_[r.drive];
  for (auto& part : parts) {
    std::string dosName = dosnames::NormalizeComponent(part);
    std::optional<std::string> hostName;
    if (!dosName.empty()) hostName = Lookup(host, dosName);
    if (!hostName || !IsDirectoryPath(JoinHostPath(host, *hostName))) {
      r.error = kDosPathNotFound;
      return r;
    }
    host = JoinHostPath(host, *hostName);
    // Stored in normalized form, which lets RemoveDir compare it with currentDirs_ part by part.
    r.dirs.push_back(dosName);
  }
  r.parentHost = host;
  if (r.validName && !dosnames::HasWildcards(r.name)) {
    if (auto hostName = Lookup(host, r.name)) r.hostName = *hostName;
  }
  // Taken from the raw part, because name is also empty when the part is invalid.
  r.root = last.empty();
  return r;
}

void DosFileSystem::ReadTable(const std::string& hostDir, DirTable& table) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(hostDir.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string_view n(e->d_name);
      if (n != "." && n != "..") names.emplace_back(n);
    }
    closedir(dir);
  }
  // Byte order makes the short names repeatable, whatever order readdir returns, and LookupHost's
  // binary search depends on it.
  std::sort(names.begin(), names.end());

  std::vector<std::string> dos(names.size());
  std::unordered_set<std::string> taken;
  // Gives entry i a name only if it has none yet and the name is free. In the first three passes a
  // false result just leaves the entry to a later pass.
  auto give = [&](size_t i, const std::string& name) {
    if (!dos[i].empty() || taken.count(name)) return false;
    dos[i] = name;
    taken.insert(name);
    return true;
  };
  // Names already given in this run keep them; then names that fit, then
  // names with a mapped extension; the rest get the alias their own name
  // hashes to (the next probe in the rare case it is taken).
  for (size_t i = 0; i < names.size(); ++i) {
    auto it = table.given.find(names[i]);
    if (it != table.given.end()) give(i, it->second);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (auto exact = dosnames::ExactShortName(names[i])) give(i, *exact);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (auto mapped = dosnames::MappedShortName(names[i])) give(i, *mapped);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!dos[i].empty()) continue;
    auto basis = dosnames::AliasBasisOf(names[i]);
    // give does the work inside the condition. The entry has no name yet, so false can only mean
    // that the alias is taken and the next probe is due.
    for (unsigned probe = 0; !give(i, dosnames::MakeAlias(basis, names[i], probe)); ++probe) {
    }
  }

  table.entries.clear();
  table.byDos.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    // Copied into given before the strings are moved out below. given is not cleared with the
    // other two, so an entry that vanishes and returns can get its old name back.
    table.given[names[i]] = dos[i];
    table.byDos[dos[i]] = table.entries.size();
    table.entries.push_back({std::move(names[i]), std::move(dos[i])});
  }
}

// The reference points into the cached table and shows new contents after the next reading of the
// same directory. A directory that is missing gives an empty list but keeps the names it gave out.
const std::vector<DosDirEntry>& DosFileSystem::List(const std::string& hostDir, bool refresh) {
  DirTable& table = tables_[hostDir];
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    table.entries.clear();
    table.byDos.clear();
    table.valid = false;
    return table.entries;
  }
  // The inode catches a different directory put under the same path, even one with an equal time
  // stamp.
  bool same = table.valid && table.inode == st.st_ino && table.mtime.tv_sec == st.st_mtim.tv_sec &&
              table.mtime.tv_nsec == st.st_mtim.tv_nsec;
  if (!same || refresh) {
    ReadTable(hostDir, table);
    table.valid = true;
    table.inode = st.st_ino;
    table.mtime = st.st_mtim;
    table.freshRead = true;
  } else {
    table.freshRead = false;
  }
  return table.entries;
}

// The first attempt trusts the cached table and the second forces a reading. A miss in a table
// that was read just now is final and skips the second attempt.
std::optional<std::string> DosFileSystem::Lookup(const std::string& hostDir,
                                                 std::string_view dosName) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    List(hostDir, attempt == 1);
    DirTable& table = tables_[hostDir];
    auto it = table.byDos.find(std::string(dosName));
    if (it != table.byDos.end()) return table.entries[it->second].hostName;
    // A name made on the host within the directory's time-stamp resolution
    // would not show yet: read again once before giving up.
    if (table.freshRead) break;
  }
  return std::nullopt;
}

// The pointer leads into the cached table, so it must not be kept across another reading of that
// directory.
const DosDirEntry* DosFileSystem::LookupHost(const std::string& hostDir,
                                             const std::string& hostName) {
  const auto& entries = List(hostDir);
  auto it =
      std::lower_bound(entries.begin(), entries.end(), hostName,
                       [](const DosDirEntry& e, const std::string& n) { return e.hostName < n; });
  return it != entries.end() && it->hostName == hostName ? &*it : nullptr;
}

void DosFileSystem::Touched(const std::string& hostDir) {
  auto it = tables_.find(hostDir);
  // Only the flag is reset, so the short names already given survive the next reading. It is
  // needed because a change within the resolution of the time stamp would otherwise go unnoticed.
  if (it != tables_.end()) it->second.valid = false;
}

// Returns an empty string when no drive's root holds the path. Links are not followed here;
// TrueName does that before it calls.
std::string DosFileSystem::HostPathToDos(const std::string& hostPath) {
  std::string path = AbsoluteHostPath(hostPath, hostBase_);
  int best = -1;
  size_t bestLength = 0;
  for (auto& [drive, root] : roots_) {
    // Comparing with the slash included keeps "/srv/games2" out of a drive at "/srv/games". Among
    // the roots that fit, the longest wins, so with C at "/" and D at "/srv/games" the path
    // "/srv/games/a" belongs to D.
    bool under = root == "/" || path == root || path.compare(0, root.size() + 1, root + "/") == 0;
    if (under && (best < 0 || root.size() > bestLength)) {
      best = drive;
      bestLength = root.size();
    }
  }
  if (best < 0) return {};
  std::string root = roots_[static_cast<uint8_t>(best)];
  std::string dos = std::string(1, static_cast<char>('A' + best)) + ":";
  std::string host = root;
  bool exists = true;
  auto parts = SplitHostPath(root == "/" ? path : path.substr(root.size()));
  for (auto& part : parts) {
    // Once one part is missing, nothing below it can exist, so the rest get predicted names
    // without a lookup.
    const DosDirEntry* entry = exists ? LookupHost(host, part) : nullptr;
    exists = entry != nullptr;
    dos += "\\" + (entry ? entry->dosName : ShortNameForMissing(part));
    host = JoinHostPath(host, part);
  }
  if (parts.empty()) dos += "\\";
  return dos;
}

// A missing last part still gives a path, the one a new entry would get. Devices, wildcards,
// invalid names and unresolved directories give an empty string.
std::string DosFileSystem::DosPathToHost(std::string_view dosPath) {
  DosPath r = Resolve(dosPath);
  if (r.error != kDosOk || !r.device.empty()) return {};
  if (r.root) return r.parentHost;
  if (!r.validName || dosnames::HasWildcards(r.name)) return {};
  return r.Exists() ? r.HostPath() : r.NewHostPath();
}

uint16_t DosFileSystem::MakeDir(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return r.error;
  if (!r.device.empty() || r.Exists()) return kDosAccessDenied;
  // The root ends up here as well, since its name is empty.
  if (!r.validName || dosnames::HasWildcards(r.name)) return kDosPathNotFound;
  if (mkdir(r.NewHostPath().c_str(), 0777) != 0) return ErrorFromErrno(errno, kDosPathNotFound);
  Touched(r.parentHost);
  return kDosOk;
}

uint16_t DosFileSystem::RemoveDir(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return r.error;
  if (!r.device.empty()) return kDosPathNotFound;
  if (r.root) return kDosAccessDenied;  // the root
  if (!r.Exists() || !IsDirectoryPath(r.HostPath())) return kDosPathNotFound;
  std::vector<std::string> target = r.dirs;
  target.push_back(r.name);
  const auto& current = currentDirs_[r.drive];
  // Refuses a target that is the drive's current directory or lies above it. While in GAMES\SAVE,
  // both GAMES and GAMES\SAVE are refused, but GAMES\OLD goes on to rmdir.
  if (current.size() >= target.size() &&
      std::equal(target.begin(), target.end(), current.begin())) {
    return kDosRemoveCurrentDirectory;
  }
  if (rmdir(r.HostPath().c_str()) != 0) return ErrorFromErrno(errno, kDosPathNotFound);
  Touched(r.parentHost);
  return kDosOk;
}

// Sets the current directory of the drive in the path without selecting that drive. The old
// directory stays in place until every test has passed.
uint16_t DosFileSystem::ChangeDir(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return r.error;
  if (!r.device.empty()) return kDosPathNotFound;
  std::vector<std::string> target = r.dirs;
  if (!r.root) {
    if (!r.validName || !r.Exists() || !IsDirectoryPath(r.HostPath())) return kDosPathNotFound;
    // A directory that cannot be listed or entered is refused, as a network
    // drive refuses one without rights, rather than shown empty.
    struct stat st {};
    if (stat(r.HostPath().c_str(), &st) == 0 && !(MayRead(st) && ModeAllows(st, 1)))
      return kDosAccessDenied;
    target.push_back(r.name);
  }
  size_t length = 0;
  // One byte per part covers its backslash: GAMES\SAVE counts 6 + 5 = 11.
  for (auto& t : target) length += t.size() + 1;
  if (length > 63) return kDosPathNotFound;  // DOS keeps at most 64 bytes
  currentDirs_[r.drive] = std::move(target);
  return kDosOk;
}

// The result has neither a drive nor a leading backslash, and is empty in the root.
DosResult<std::string> DosFileSystem::CurrentDir(uint8_t drive) const {
  uint8_t d = drive == 0 ? currentDrive_ : static_cast<uint8_t>(drive - 1);
  if (d >= kLastDrive || !DriveExists(d)) return {{}, kDosInvalidDrive};
  std::string out;
  for (auto& part : currentDirs_[d]) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return {out, kDosOk};
}

uint16_t DosFileSystem::Delete(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return r.error;
  if (!r.device.empty()) return kDosAccessDenied;
  if (!r.validName || dosnames::HasWildcards(r.name) || !r.Exists()) return kDosFileNotFound;
  struct stat st;
  if (stat(r.HostPath().c_str(), &st) != 0) return ErrorFromErrno(errno);
  // Unlink on the host asks only for rights on the directory, so this test is what protects a
  // read-only file.
  if (S_ISDIR(st.st_mode) || !MayWrite(st)) return kDosAccessDenied;
  if (unlink(r.HostPath().c_str()) != 0) return ErrorFromErrno(errno);
  Touched(r.parentHost);
  return kDosOk;
}

uint16_t DosFileSystem::Rename(std::string_view from, std::string_view to) {
  DosPath f = Resolve(from);
  if (f.error != kDosOk) return f.error;
  if (!f.device.empty()) return kDosAccessDenied;
  if (!f.validName || dosnames::HasWildcards(f.name) || !f.Exists()) return kDosFileNotFound;
  DosPath t = Resolve(to);
  if (t.error != kDosOk) return t.error;
  // An existing target is refused, which includes renaming an entry to its own name.
  if (!t.device.empty() || t.Exists()) return kDosAccessDenied;
  if (!t.validName || dosnames::HasWildcards(t.name)) return kDosPathNotFound;
  if (f.drive != t.drive) return kDosNotSameDevice;
  // DOS renames directories but does not move them.
  if (IsDirectoryPath(f.HostPath()) && f.parentHost != t.parentHost) return kDosAccessDenied;
  std::string source = f.HostPath();
  std::string target = t.NewHostPath();
  // The flag makes the host itself refuse an existing target, even one that appeared after Resolve
  // looked. File systems without support for it answer EINVAL, and then a check with lstat, which
  // also sees dangling links, comes before the plain rename.
  int rc = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return kDosAccessDenied;
    rc = rename(source.c_str(), target.c_str());
  }
  if (rc != 0) return errno == EEXIST ? uint16_t{kDosAccessDenied} : ErrorFromErrno(errno);
  Touched(f.parentHost);
  Touched(t.parentHost);
  return kDosOk;
}

// Resolves links in the parent directory only; a last part that is a link keeps its own name. The
// drive letter may change when a link leads under another drive's root, and a target outside every
// root is reported as not found.
DosResult<std::string> DosFileSystem::TrueName(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return {{}, r.error};
  if (!r.device.empty()) return {r.device, kDosOk};
  if (!r.root && (!r.validName || dosnames::HasWildcards(r.name))) return {{}, kDosPathNotFound};
  // The host directory with every link resolved, then the drive whose root
  // holds it most closely.
  char* real = realpath(r.parentHost.c_str(), nullptr);
  if (!real) return {{}, ErrorFromErrno(errno, kDosPathNotFound)};
  std::string host = real;
  // realpath allocated the buffer, so it is released with free once copied.
  free(real);
  if (!r.root) {
    const std::string entry = r.Exists() ? r.HostPath() : r.NewHostPath();
    host = JoinHostPath(host, entry.substr(entry.find_last_of('/') + 1));
  }
  std::string dos = HostPathToDos(host);
  if (dos.empty()) return {{}, kDosPathNotFound};
  return {dos, kDosOk};
}

DosResult<uint8_t> DosFileSystem::GetAttributes(std::string_view path) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return {0, r.error};
  if (!r.device.empty()) return {0, kDosFileNotFound};
  // The root has no directory entry of its own; it answers as a directory
  // so that a program can test "C:\" like any other directory.
  if (r.root) return {kAttrDirectory, kDosOk};
  if (!r.validName || dosnames::HasWildcards(r.name) || !r.Exists()) return {0, kDosFileNotFound};
  struct stat st;
  if (stat(r.HostPath().c_str(), &st) != 0) return {0, ErrorFromErrno(errno)};
  return {AttributesOf(st, r.hostName), kDosOk};
}

uint16_t DosFileSystem::SetAttributes(std::string_view path, uint8_t attributes) {
  DosPath r = Resolve(path);
  if (r.error != kDosOk) return r.error;
  if (!r.device.empty()) return kDosFileNotFound;
  if (r.root) return kDosPathNotFound;
  if (!r.validName || dosnames::HasWildcards(r.name) || !r.Exists()) return kDosFileNotFound;
  if (attributes & (kAttrDirectory | kAttrVolume)) return kDosAccessDenied;
  struct stat st;
  std::string host = r.HostPath();
  if (stat(host.c_str(), &st) != 0) return ErrorFromErrno(errno);
  // Only read-only maps onto the host (the write bits); hidden comes from
  // the dot in the host name, archive and system have no host form.
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    // All three classes lose the bit, so the file reads as read-only whichever class applies to
    // the process.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (!MayWrite(st)) {
    // umask can be read only by setting it, so the old value is put back at once. Mode 0444 with
    // umask 022 gains 0200 and becomes 0644; the owner gets the bit even if the umask would deny
    // it.
    mode_t umaskValue = umask(0);
    umask(umaskValue);
    mode |= (S_IWUSR | S_IWGRP | S_IWOTH) & ~umaskValue;
    mode |= S_IWUSR;
  }
  // An unchanged mode skips chmod, so setting just the archive bit succeeds even on a file owned
  // by someone else.
  if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0) return ErrorFromErrno(errno);
  return kDosOk;
}

DosResult<DiskFree> DosFileSystem::FreeSpace(uint8_t drive) {
  uint8_t d = drive == 0 ? currentDrive_ : static_cast<uint8_t>(drive - 1);
  if (d >= kLastDrive || !DriveExists(d)) return {{}, kDosInvalidDrive};
  struct statvfs vfs;
  if (statvfs(roots_[d].c_str(), &vfs) != 0) return {{}, kDosInvalidDrive};
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * unit;
  uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * unit;
  // 512-byte sectors, the smallest cluster that lets the disk's size fit
  // 16 bits (at most 64 sectors, as DOS's 32 KB clusters), counts capped.
  DiskFree f;
  f.bytesPerSector = 512;
  f.sectorsPerCluster = 1;
  // A disk of 100 MB has 204800 sectors; doubling stops at 4 sectors per cluster with 51200
  // clusters. At 64 sectors the loop ends regardless, and the cap of 65535 below holds larger
  // disks just under 2 GB.
  while (f.sectorsPerCluster < 64 && total / (512ull * f.sectorsPerCluster) > 65535)
    f.sectorsPerCluster *= 2;
  uint64_t cluster = 512ull * f.sectorsPerCluster;
  f.totalClusters = static_cast<uint16_t>(std::min<uint64_t>(total / cluster, 65535));
  f.availableClusters = static_cast<uint16_t>(std::min<uint64_t>(available / cluster, 65535));
  return {f, kDosOk};
}

uint8_t DosFileSystem::AttributesOf(const struct stat& st, std::string_view hostName) {
  uint8_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  // The finder passes an empty host name for "." and "..", which keeps their leading dot from
  // marking them hidden.
  if (!hostName.empty() && hostName[0] == '.') a |= kAttrHidden;
  if (!MayWrite(st)) a |= kAttrReadOnly;
  return a;
}

bool DosFileSystem::MayRead(const struct stat& st) { return ModeAllows(st, 4); }
bool DosFileSystem::MayWrite(const struct stat& st) { return ModeAllows(st, 2); }

// notFound lets the caller say whether ENOENT means a missing file or a missing path. Anything not
// listed, such as EACCES or the ENOTEMPTY of rmdir, becomes access denied.
uint16_t DosFileSystem::ErrorFromErrno(int err, uint16_t notFound) {
  switch (err) {
    case ENOENT:
      return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EROFS:
      return kDosWriteProtected;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOMEM:
      return kDosInsufficientMemory;
    default:
      return kDosAccessDenied;
  }
}

}  // namespace machine
