// A file opened through DOS as the byte source of a decoder, and a block of
// the program heap that a reader or writer holds for the time it runs.
#pragma once

#include <cstdint>

#include "formats/byte_source.h"
#include "formats/tiff_file.h"
#include "store/services.h"

namespace formats {

class FileSource : public ByteSource {
 public:
  explicit FileSource(TiffFile& file) : file_(file) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return file_.Read(buffer, count); }

 private:
  TiffFile& file_;
};

// False with "Nicht genügend Speicher" when the heap has no such block.
class HeapBuffer {
 public:
  HeapBuffer() = default;
  ~HeapBuffer() {
    if (block_ != nullptr) store::FreeMem(block_);
  }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  bool Take(uint32_t bytes) { return store::TryGetMem(block_, bytes); }
  uint8_t* Data() const { return static_cast<uint8_t*>(block_); }

 private:
  void* block_ = nullptr;
};

}  // namespace formats
