// What the PCX and BMP readers and writers share: their common texts and
// limits, a file opened through DOS as the byte source of a decoder, and a
// block of the program heap held for the time a reader or writer runs.
#pragma once

#include <cstdint>

#include "formats/byte_source.h"
#include "formats/tiff_file.h"
#include "machine/cp437.h"
#include "store/services.h"

namespace formats {

namespace codec_text {
inline constexpr auto kDepthUnsupported = "Farbtiefe wird nicht unterstützt"_cp437;
inline constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;
inline constexpr auto kWidthLimit = "Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."_cp437;
}  // namespace codec_text
// DOS error numbers of a failed read and of a short write (a full disk).
inline constexpr int16_t kDosReadError = 100;
inline constexpr int16_t kDosWriteFault = 101;
// The widest rows loading accepts.
inline constexpr int32_t kMaxLoadWidth = 16384;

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
