// An output file with a heap buffer, shared by the image writers. Errors are
// kept as a DOS error number (101 for a short write, that is a full disk;
// 8 when no memory is left for the buffer) and turned into LastErrorText by
// DosErrorText.
//
// A file is written under a temporary name in the target's directory and
// only takes the target's name when BufferedCommit succeeds, so that a failed
// save leaves neither a half-written file nor a damaged old one behind.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace formats {

class BufferedFile {
 public:
  static constexpr uint32_t kDefaultBufferBytes = 16384;

  BufferedFile() = default;
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  void BufferedAssign(const store::PString& name, uint32_t bufferBytes = kDefaultBufferBytes);
  // Creates the file and takes the buffer (smaller when less heap is free).
  bool BufferedRewrite();
  // Copies into the buffer and writes full buffers.
  bool BufferedWrite(const void* data, uint32_t count, uint32_t& written);
  bool BufferedWrite(const void* data, uint32_t count) {
    uint32_t written;
    return BufferedWrite(data, count, written);
  }
  // File position plus the buffered bytes.
  int32_t BufferedPos() const { return filePos_ + static_cast<int32_t>(fill_); }
  // Writes what is buffered and moves to an absolute position.
  bool BufferedSeek(int32_t position);
  // Writes what is buffered, closes the file, releases the buffer and gives
  // the file its name (replacing an older file of that name).
  bool BufferedCommit();
  // Closes and deletes the file (after a failure); the error stays.
  void BufferedDiscard();

  int16_t Error() const { return error_; }
  bool IsOpen() const { return open_; }
  // LastErrorText := the DOS text of the error; false when there is none.
  bool ErrorText() const;

 private:
  bool FlushBuffer();
  void ReleaseBuffer();

  store::PString name_;
  store::PString tempName_;
  uint32_t wantedBytes_ = kDefaultBufferBytes;
  uint8_t* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t fill_ = 0;
  int32_t filePos_ = 0;
  uint16_t handle_ = 0;
  bool open_ = false;
  int16_t error_ = 0;
};

}  // namespace formats
