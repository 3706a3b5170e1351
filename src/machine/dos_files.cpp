/*
 * Keeps a table of DOS handles over host file descriptors, the console, the null device and
 * printer or serial ports. Create and Open resolve a DOS path, check it against DOS rules, open
 * the host file and install the result in the lowest free slot. The other calls look the handle up
 * first and then branch on the kind of object behind it. Duplicated handles share one object, and
 * with it the position, the written flag and any explicit time stamp, until the last of them
 * closes. Host failures are turned into DOS error numbers.
 */
#include "machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "machine/dos_console.h"
#include "machine/dos_filesystem.h"
#include "machine/dos_names.h"
#include "machine/machine.h"
#include "machine/printer.h"

namespace machine {

// One open file or device, owned jointly by the handles that refer to it. It owns fd, so it must
// not be copied.
struct DosHandles::OpenFile {
  enum class Kind { kFile, kConsole, kNull, kPort };
  Kind kind = Kind::kFile;
  // Stays -1 for devices, which have no host descriptor; the destructor relies on this.
  int fd = -1;
  // The default suits devices and created files; only Open narrows it.
  uint8_t access = kOpenReadWrite;
  uint8_t drive = 0;
  // Set by a write and never cleared; DeviceInfo reports it inverted in bit 6.
  bool written = false;
  bool timeSet = false;  // SetFileTime: keep that stamp when the file closes
  struct timespec stamp {};
  std::string port;  // the device the port kind writes to

  // Runs when the last handle lets go. Writes made after SetFileTime have moved the host's time
  // stamp, so the chosen one is applied again, and this must happen before close because futimens
  // needs the descriptor.
  ~OpenFile() {
    if (fd < 0) return;
    if (timeSet) {
      struct timespec times[2] = {stamp, stamp};
      futimens(fd, times);
    }
    close(fd);
  }
};

namespace {

constexpr uint16_t kInfoDevice = 0x0080;

bool CanRead(uint8_t access) { return access == kOpenRead || access == kOpenReadWrite; }
bool CanWrite(uint8_t access) { return access == kOpenWrite || access == kOpenReadWrite; }

}  // namespace

DosHandles::DosHandles(Machine& machine, DosFileSystem& fs, DosConsole& console)
    : machine_(machine), fs_(fs), console_(console) {
  auto con = std::make_shared<OpenFile>();
  con->kind = OpenFile::Kind::kConsole;
  // Three handles share one console object, so closing one leaves the other two working.
  handles_[0] = handles_[1] = handles_[2] = con;
  for (auto [handle, port] : {std::pair{3, "COM1"}, std::pair{4, "LPT1"}}) {
    auto p = std::make_shared<OpenFile>();
    p->kind = OpenFile::Kind::kPort;
    p->port = port;
    handles_[handle] = p;
  }
}

DosHandles::~DosHandles() = default;

// Gives null both for a number outside the table and for a free slot, so callers need one test.
// The pointer does not keep the file alive.
DosHandles::OpenFile* DosHandles::Get(uint16_t handle) const {
  return handle < kMaxHandles ? handles_[handle].get() : nullptr;
}

DosResult<uint16_t> DosHandles::Install(std::shared_ptr<OpenFile> file) {
  // Taking the lowest free slot is what lets DOS programs redirect: close handle 1, and the next
  // open or duplicate gets 1, provided 0 is in use.
  for (uint16_t h = 0; h < kMaxHandles; ++h) {
    if (!handles_[h]) {
      handles_[h] = std::move(file);
      return {h, kDosOk};
    }
  }
  // The file was not stored, so its last reference goes with the parameter and the destructor
  // closes the descriptor.
  return {0, kDosTooManyOpenFiles};
}

// Each open makes a new object with read and write access, whatever mode the caller asked for.
// Names other than CON and NUL become ports, written under that name.
DosResult<uint16_t> DosHandles::OpenDevice(const std::string& device) {
  auto file = std::make_shared<OpenFile>();
  if (device == "CON") {
    file->kind = OpenFile::Kind::kConsole;
  } else if (device == "NUL") {
    file->kind = OpenFile::Kind::kNull;
  } else {
    file->kind = OpenFile::Kind::kPort;
    file->port = device;
  }
  return Install(std::move(file));
}

DosResult<uint16_t> DosHandles::Create(std::string_view path, uint8_t attributes, bool failIfExists,
                                       unsigned hostMode) {
  DosPath r = fs_.Resolve(path);
  if (r.error != kDosOk) return {0, r.error};
  // Devices are handled before the checks on names and existence, so creating "NUL" succeeds even
  // when failIfExists is set.
  if (!r.device.empty()) return OpenDevice(r.device);
  if (!r.validName || dosnames::HasWildcards(r.name)) return {0, kDosPathNotFound};
  int fd = -1;
  if (r.Exists()) {
    if (failIfExists) return {0, kDosFileExists};
    struct stat st;
    if (stat(r.HostPath().c_str(), &st) != 0) return {0, DosFileSystem::ErrorFromErrno(errno)};
    // Checked before the open, because O_TRUNC would already have emptied the file.
    if (S_ISDIR(st.st_mode) || !DosFileSystem::MayWrite(st)) return {0, kDosAccessDenied};
    // Truncating keeps the existing file's permissions; attributes and hostMode count only for a
    // new file.
    fd = open(r.HostPath().c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
  } else {
    // The name was free when it was resolved. O_EXCL makes the open fail if another process has
    // created it since, instead of taking over that file.
    fd = open(r.NewHostPath().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
              static_cast<mode_t>(hostMode));
    if (fd < 0 && errno == EEXIST) return {0, failIfExists ? kDosFileExists : kDosAccessDenied};
    if (fd >= 0 && (attributes & kAttrReadOnly)) {
      // DOS makes the file read-only but lets this handle write it.
      struct stat st;
      if (fstat(fd, &st) == 0)
        fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    fs_.Touched(r.parentHost);
  }
  if (fd < 0) return {0, DosFileSystem::ErrorFromErrno(errno, kDosPathNotFound)};
  auto file = std::make_shared<OpenFile>();
  file->fd = fd;
  file->drive = r.drive;
  auto result = Install(std::move(file));
  return result;
}

DosResult<uint16_t> DosHandles::Open(std::string_view path, uint8_t mode) {
  // Only the low three bits select the access; the sharing bits above them are dropped, so mode
  // 42h opens for reading and writing.
  uint8_t access = mode & 0x07;
  if (access > kOpenReadWrite) return {0, kDosInvalidAccessCode};
  DosPath r = fs_.Resolve(path);
  if (r.error != kDosOk) return {0, r.error};
  if (!r.device.empty()) return OpenDevice(r.device);
  if (r.root) return {0, kDosAccessDenied};  // the root directory
  if (!r.validName || dosnames::HasWildcards(r.name) || !r.Exists()) return {0, kDosFileNotFound};
  std::string host = r.HostPath();
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return {0, DosFileSystem::ErrorFromErrno(errno)};
  if (S_ISDIR(st.st_mode)) return {0, kDosAccessDenied};
  // The permissions are tested from the stat result first, each only for the access requested, so
  // a read-only file still opens for reading.
  if ((CanRead(access) && !DosFileSystem::MayRead(st)) ||
      (CanWrite(access) && !DosFileSystem::MayWrite(st))) {
    return {0, kDosAccessDenied};
  }
  int flags = access == kOpenRead ? O_RDONLY : access == kOpenWrite ? O_WRONLY : O_RDWR;
  int fd = open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {0, DosFileSystem::ErrorFromErrno(errno)};
  auto file = std::make_shared<OpenFile>();
  file->fd = fd;
  file->access = access;
  file->drive = r.drive;
  return Install(std::move(file));
}

uint16_t DosHandles::Close(uint16_t handle) {
  if (!Get(handle)) return kDosInvalidHandle;
  // Frees this slot only; the file itself closes when no duplicate is left.
  handles_[handle].reset();
  return kDosOk;
}

DosResult<uint32_t> DosHandles::Read(uint16_t handle, void* buffer, uint32_t count) {
  OpenFile* f = Get(handle);
  if (!f) return {0, kDosInvalidHandle};
  if (!CanRead(f->access)) return {0, kDosAccessDenied};
  switch (f->kind) {
    case OpenFile::Kind::kConsole:
      return {console_.Read(buffer, count), kDosOk};
    case OpenFile::Kind::kNull:
    case OpenFile::Kind::kPort:
      // Zero bytes without an error reads as end of file.
      return {0, kDosOk};
    case OpenFile::Kind::kFile:
      break;
  }
  uint32_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  // The host may deliver less than asked, so reading goes on until count is reached, the file ends
  // or an error occurs.
  while (done < count) {
    ssize_t n = read(f->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes already read are not lost to a later error: the caller gets the short count.
      if (done > 0) break;
      return {0, kDosAccessDenied};
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return {done, kDosOk};
}

DosResult<uint32_t> DosHandles::Write(uint16_t handle, const void* buffer, uint32_t count) {
  OpenFile* f = Get(handle);
  if (!f) return {0, kDosInvalidHandle};
  if (!CanWrite(f->access)) return {0, kDosAccessDenied};
  switch (f->kind) {
    case OpenFile::Kind::kConsole:
      console_.Write(std::string_view(static_cast<const char*>(buffer), count));
      return {count, kDosOk};
    case OpenFile::Kind::kNull:
      return {count, kDosOk};
    case OpenFile::Kind::kPort:
      return machine_.Printers().DeviceWrite(f->port, buffer, count);
    case OpenFile::Kind::kFile:
      break;
  }
  // Set before the write is tried, so a zero-byte write, which cuts or extends the file, counts as
  // well.
  f->written = true;
  if (count == 0) {
    // A write of nothing sets the end of the file at the position.
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd, at) != 0) return {0, DosFileSystem::ErrorFromErrno(errno)};
    return {0, kDosOk};
  }
  uint32_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(f->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk gives a short count, as DOS does; other failures too once
      // something was written.
      if (n == 0 || done > 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
      return {0, DosFileSystem::ErrorFromErrno(errno)};
    }
    done += static_cast<uint32_t>(n);
  }
  return {done, kDosOk};
}

DosResult<uint32_t> DosHandles::Seek(uint16_t handle, int32_t offset, SeekOrigin origin) {
  OpenFile* f = Get(handle);
  if (!f) return {0, kDosInvalidHandle};
  // The enum can hold a number cast from a caller's raw value, so values outside the three are
  // refused.
  if (origin != SeekOrigin::kStart && origin != SeekOrigin::kCurrent &&
      origin != SeekOrigin::kEnd) {
    return {0, kDosInvalidFunction};
  }
  // Devices have no position; seeking on them succeeds and reports 0.
  if (f->kind != OpenFile::Kind::kFile) return {0, kDosOk};
  int64_t base = 0;
  if (origin == SeekOrigin::kCurrent) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (origin == SeekOrigin::kEnd) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return {0, kDosAccessDenied};
  // The sum is made in 64 bits so that it cannot wrap before the range check. In a file of 100
  // bytes, -30 from the end gives 70, while -130 gives -30 and is refused.
  int64_t target = base + offset;
  // DOS would accept a position before the start and fail the next read;
  // here the seek itself fails and the position stays.
  if (target < 0 || target > 0xFFFFFFFFll) return {0, kDosInvalidFunction};
  if (lseek(f->fd, target, SEEK_SET) < 0) return {0, kDosAccessDenied};
  return {static_cast<uint32_t>(target), kDosOk};
}

DosResult<uint16_t> DosHandles::Duplicate(uint16_t handle) {
  if (!Get(handle)) return {0, kDosInvalidHandle};
  // Copies the shared pointer, not the descriptor, so a seek through either handle moves both.
  return Install(handles_[handle]);
}

DosResult<uint16_t> DosHandles::DeviceInfo(uint16_t handle) {
  OpenFile* f = Get(handle);
  if (!f) return {0, kDosInvalidHandle};
  switch (f->kind) {
    case OpenFile::Kind::kConsole:
      return {0x80D3, kDosOk};  // device, standard input and output, fast console
    case OpenFile::Kind::kNull:
      // Bit 7 marks a device and bit 2 the null device.
      return {0x8084, kDosOk};
    case OpenFile::Kind::kPort:
      return {static_cast<uint16_t>(kInfoDevice | 0xA040), kDosOk};
    case OpenFile::Kind::kFile:
      break;
  }
  // Bits 0-5 the drive, bit 6 set while the file was not written.
  return {static_cast<uint16_t>((f->drive & 0x3F) | (f->written ? 0 : 0x40)), kDosOk};
}

DosResult<uint32_t> DosHandles::GetFileTime(uint16_t handle) {
  OpenFile* f = Get(handle);
  if (!f) return {0, kDosInvalidHandle};
  if (f->kind != OpenFile::Kind::kFile) return {0, kDosInvalidFunction};
  // The chosen stamp is what the file will have after closing, so it is reported even if writes
  // have changed the host's time meanwhile.
  if (f->timeSet) return {PackTime(f->stamp.tv_sec), kDosOk};
  struct stat st;
  if (fstat(f->fd, &st) != 0) return {0, kDosAccessDenied};
  return {PackTime(st.st_mtime), kDosOk};
}

uint16_t DosHandles::SetFileTime(uint16_t handle, uint16_t date, uint16_t time) {
  OpenFile* f = Get(handle);
  if (!f) return kDosInvalidHandle;
  if (f->kind != OpenFile::Kind::kFile) return kDosInvalidFunction;
  f->stamp.tv_sec = UnpackTime(date, time);
  f->stamp.tv_nsec = 0;
  f->timeSet = true;
  // Applied at once as well, so the host shows the new time while the file is still open.
  struct timespec times[2] = {f->stamp, f->stamp};
  if (futimens(f->fd, times) != 0) return DosFileSystem::ErrorFromErrno(errno);
  return kDosOk;
}

// Packs local time with the date in the high word. 1995-07-14 13:45:31 gives the date 15 << 9 | 7
// << 5 | 14 = 1EEEh and the time 13 << 11 | 45 << 5 | 15 = 6DAFh; the odd second is lost.
uint32_t DosHandles::PackTime(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  // The year field has seven bits, so 1980 + 127 is the last year it can hold. Month, day and time
  // are kept.
  if (year > 2107) year = 2107;
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

time_t DosHandles::UnpackTime(uint16_t date, uint16_t time) {
  std::tm tm{};
  // DOS counts years from 1980 and tm_year from 1900: 1EEEh >> 9 is 15, which gives 95.
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // Lets mktime work out whether daylight saving time applied on that date, as PackTime's
  // localtime_r does. mktime also carries fields that are out of range, so month 0 becomes
  // December of the year before.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace machine
