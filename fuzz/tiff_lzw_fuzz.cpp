// The TIFF LZW strip decoder on arbitrary bytes: the first bytes choose the
// row length, the samples and the predictor.
#include <cstddef>
#include <cstdint>

#include "formats/lzw.h"

namespace {

class NullIo : public formats::TiffLzwIo {
 public:
  NullIo(const uint8_t* data, size_t size) : source_({data, size}) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return source_.Read(buffer, count); }
  bool WriteRow(const uint8_t* row, uint32_t length) override {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum ^= row[i];  // touch every byte
    checksum ^= sum;
    return ++rows < 100000;
  }
  uint8_t checksum = 0;
  int rows = 0;

 private:
  formats::MemorySource source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int32_t rowBytes = 1 + data[0] * 4;
  uint16_t samples = 1 + data[1] % 4;
  uint16_t predictor = (data[2] & 1) ? 2 : 1;
  uint16_t photometric = (data[2] & 2) ? 5 : 1;
  NullIo io(data + 3, size - 3);
  formats::TiffLzwDecoder decoder;
  formats::TiffLzwParams p{rowBytes / samples, 64, rowBytes, predictor, samples, photometric};
  if (!decoder.Begin(p, &io)) return 0;
  // Two strips over the same bytes: the decoder state carries across.
  decoder.DecodeStrip(static_cast<int64_t>((size - 3) / 2));
  decoder.DecodeStrip(static_cast<int64_t>(size - 3));
  decoder.End();
  return 0;
}
