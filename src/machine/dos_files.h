// DOS file handles: up to 255 of them, each naming an open host file or a
// device (CON, NUL, the printer and serial ports). Duplicated handles share
// one open file and its position, as DOS's system file table entries do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/dos.h"

namespace machine {

class Machine;
class DosConsole;
class DosFileSystem;
struct DosPath;

class DosHandles {
 public:
  static constexpr uint16_t kMaxHandles = 255;

  DosHandles(Machine& machine, DosFileSystem& fs, DosConsole& console);
  ~DosHandles();

  // hostMode: the permission bits a new host file gets (before the umask).
  DosResult<uint16_t> Create(std::string_view path, uint8_t attributes, bool failIfExists,
                             unsigned hostMode = 0666);
  DosResult<uint16_t> Open(std::string_view path, uint8_t mode);
  uint16_t Close(uint16_t handle);
  DosResult<uint32_t> Read(uint16_t handle, void* buffer, uint32_t count);
  DosResult<uint32_t> Write(uint16_t handle, const void* buffer, uint32_t count);
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, SeekOrigin origin);
  DosResult<uint16_t> Duplicate(uint16_t handle);
  DosResult<uint16_t> DeviceInfo(uint16_t handle);
  DosResult<uint32_t> GetFileTime(uint16_t handle);
  uint16_t SetFileTime(uint16_t handle, uint16_t date, uint16_t time);

  // DOS packed date << 16 | time of a host time stamp (local time), and back.
  static uint32_t PackTime(time_t t);
  static time_t UnpackTime(uint16_t date, uint16_t time);

 private:
  struct OpenFile;
  DosResult<uint16_t> Install(std::shared_ptr<OpenFile> file);
  DosResult<uint16_t> OpenDevice(const std::string& device);
  OpenFile* Get(uint16_t handle) const;

  Machine& machine_;
  DosFileSystem& fs_;
  DosConsole& console_;
  std::array<std::shared_ptr<OpenFile>, kMaxHandles> handles_;
};

}  // namespace machine
