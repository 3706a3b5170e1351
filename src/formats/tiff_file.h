// A TIFF file opened read-only through DOS: positioned reads, 16- and
// 32-bit values in the file's byte order, and the file size, so that every
// offset from the file can be checked before it is used.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace formats {

class TiffFile {
 public:
  TiffFile() = default;
  ~TiffFile() { Close(); }
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // False with the DOS error number when the file cannot be opened.
  bool Open(const store::PString& name, uint16_t& dosError);
  void Close();
  bool IsOpen() const { return open_; }
  int64_t Size() const { return size_; }

  bool Seek(int64_t position);
  int64_t Position() const { return position_; }
  // Reads up to count bytes at the position; returns how many were read.
  uint32_t Read(void* buffer, uint32_t count);
  // Exactly count bytes, or false.
  bool ReadExact(void* buffer, uint32_t count) { return Read(buffer, count) == count; }

  // 16- and 32-bit values; Intel order unless motorola is set.
  bool motorola = false;
  bool ReadWord(uint16_t& value);
  bool ReadLong(uint32_t& value);

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// Opens the file read-only; false with LastErrorText set to the DOS
// error's text.
bool OpenForReading(TiffFile& file, const store::PString& name);

}  // namespace formats
