// The Modified Huffman and Group 3 decoders (one- and two-dimensional) on
// arbitrary bytes: the first bytes choose the width and the coding.
#include <cstddef>
#include <cstdint>

#include "formats/ccitt_codec.h"

namespace {

class CheckRows : public formats::CcittRowSink {
 public:
  explicit CheckRows(int32_t bytes) : bytes_(bytes) {}
  bool TakeRow(const uint8_t* row, int32_t) override {
    for (int32_t i = 0; i < bytes_; ++i) checksum ^= row[i];  // touch every byte
    return true;
  }
  uint8_t checksum = 0;

 private:
  int32_t bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  formats::CcittParams p;
  p.width = 1 + (data[0] | (data[1] & 0x1F) << 8);  // 1..8192
  const uint8_t mode = data[2] % 3;
  p.coding = mode == 0 ? formats::CcittCoding::kModifiedHuffman : formats::CcittCoding::kGroup3;
  p.twoDimensional = mode == 2;
  formats::CcittDecoder decoder;
  if (!decoder.Begin(p)) return 0;
  CheckRows rows((p.width + 7) / 8);
  formats::MemorySource source({data + 3, size - 3});
  // Two strips: the second starts afresh on the same decoder.
  decoder.DecodeStrip(source, 300, rows, 64);
  formats::MemorySource again({data + 3, size - 3});
  decoder.DecodeStrip(again, 300, rows, 8192);
  static volatile uint8_t keep;
  keep = rows.checksum;
  return 0;
}
