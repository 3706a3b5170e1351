// GIF LZW: codes packed least significant bit first into data sub-blocks;
// the width grows when the table is full for the current width.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/lzw.h"

namespace formats {
namespace {

constexpr uint16_t kTableSize = 4096;
constexpr uint16_t kNoCode = 4096;      // root prefix / no previous code
constexpr uint16_t kUndefined = 65535;  // entry not defined
constexpr uint32_t kInputBlock = 4096;
constexpr uint32_t kHashSlots = 5120;
constexpr uint32_t kHashStep = 5003;

bool ValidCodeSize(uint8_t m) { return m >= 1 && m <= 11; }

class GifDecoder {
 public:
  GifDecoder(uint8_t m, uint16_t rowLength, ByteSource& source,
             const std::function<bool(const uint8_t*)>& emitRow)
      : source_(source),
        emitRow_(emitRow),
        clear_(static_cast<uint16_t>(1u << m)),
        end_(static_cast<uint16_t>(clear_ + 1)),
        minimumWidth_(m + 1),
        first_(kTableSize),
        last_(kTableSize),
        prefix_(kTableSize),
        length_(kTableSize),
        stack_(kTableSize + 1),
        row_(rowLength + 8u, 0),
        rowLength_(rowLength),
        input_(kInputBlock) {}

  GifLzwError Run() {
    Reset();
    uint16_t previous = kNoCode;
    uint16_t code = ReadCode();
    for (;;) {
      if (error_ != GifLzwError::kNone) return error_;
      if (code == clear_) {
        Reset();
        previous = kNoCode;
      } else if (code == end_) {
        if (rowFill_ == rowLength_ && !EmitRow()) return error_;
        return GifLzwError::kNone;
      } else if (previous == kNoCode) {
        if (code < clear_) {
          uint8_t b = static_cast<uint8_t>(code);
          Place(&b, 1);
        } else if (!Output(code)) {
          return error_;
        }
        previous = code;
      } else {
        bool defined = prefix_[code] != kUndefined;
        if (!defined && code != next_) return Fail(GifLzwError::kBadCode);
        if (next_ < kTableSize) {
          uint16_t g = defined ? code : previous;
          uint16_t n = next_;
          first_[n] = first_[previous];
          last_[n] = first_[g];
          prefix_[n] = previous;
          length_[n] = static_cast<uint16_t>(length_[previous] + 1);
          ++next_;
          if (next_ == limit_ && width_ < 12) {
            limit_ = static_cast<uint16_t>(limit_ * 2);
            mask_ = static_cast<uint16_t>((mask_ << 1) | 1);
            ++width_;
          }
        }
        if (!Output(code)) return error_;
        previous = code;
      }
      code = ReadCode();
    }
  }

 private:
  void Reset() {
    std::fill(prefix_.begin(), prefix_.end(), kUndefined);
    for (uint16_t c = 0; c < clear_; ++c) {
      first_[c] = last_[c] = static_cast<uint8_t>(c);
      prefix_[c] = kNoCode;
      length_[c] = 1;
    }
    width_ = minimumWidth_;
    mask_ = static_cast<uint16_t>((1u << width_) - 1);
    next_ = static_cast<uint16_t>(clear_ + 2);
    limit_ = static_cast<uint16_t>(1u << width_);
  }

  GifLzwError Fail(GifLzwError e) {
    if (error_ == GifLzwError::kNone) error_ = e;
    return error_;
  }

  bool NextByte(uint8_t& b) {
    if (inputPos_ == inputCount_) {
      inputCount_ = source_.Read(input_.data(), kInputBlock);
      inputPos_ = 0;
      if (inputCount_ == 0) {
        Fail(GifLzwError::kRead);
        return false;
      }
    }
    b = input_[inputPos_++];
    return true;
  }

  uint16_t ReadCode() {
    while (bitCount_ < width_) {
      if (blockLeft_ == 0) {
        uint8_t length;
        if (!NextByte(length)) return end_;
        // A zero-length block ends the data as End of Information would.
        if (length == 0) return end_;
        blockLeft_ = length;
      }
      uint8_t b;
      if (!NextByte(b)) return end_;
      --blockLeft_;
      bits_ |= uint32_t{b} << bitCount_;
      bitCount_ += 8;
    }
    uint16_t code = static_cast<uint16_t>(bits_ & mask_);
    bits_ >>= width_;
    bitCount_ -= width_;
    return code;
  }

  bool EmitRow() {
    if (!emitRow_(row_.data())) {
      Fail(GifLzwError::kRowOutput);
      return false;
    }
    rowFill_ = 0;
    return true;
  }

  // Copies bytes into the row, emitting each full row before more are placed.
  bool Place(const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
      if (rowFill_ == rowLength_ && !EmitRow()) return false;
      uint32_t n = std::min<uint32_t>(count, rowLength_ - rowFill_);
      std::memcpy(row_.data() + rowFill_, bytes, n);
      rowFill_ += n;
      bytes += n;
      count -= n;
    }
    return true;
  }

  // Writes the string of a code into the row; false on an undefined entry.
  bool Output(uint16_t code) {
    if (code >= kTableSize || prefix_[code] == kUndefined) {
      Fail(GifLzwError::kBadCode);
      return false;
    }
    uint32_t length = length_[code];
    if (length > kTableSize) {
      Fail(GifLzwError::kBadCode);
      return false;
    }
    uint8_t* out;
    bool direct = rowFill_ + length <= rowLength_;
    out = direct ? row_.data() + rowFill_ + length : stack_.data() + length;
    uint16_t c = code;
    for (uint32_t i = 0; i < length; ++i) {
      *--out = last_[c];
      c = prefix_[c];
    }
    if (direct) {
      rowFill_ += length;
      return true;
    }
    return Place(out, length);
  }

  ByteSource& source_;
  const std::function<bool(const uint8_t*)>& emitRow_;
  uint16_t clear_;
  uint16_t end_;
  int minimumWidth_;
  std::vector<uint8_t> first_;
  std::vector<uint8_t> last_;
  std::vector<uint16_t> prefix_;
  std::vector<uint16_t> length_;
  std::vector<uint8_t> stack_;
  std::vector<uint8_t> row_;
  uint32_t rowLength_;
  uint32_t rowFill_ = 0;
  std::vector<uint8_t> input_;
  uint32_t inputCount_ = 0;
  uint32_t inputPos_ = 0;
  uint32_t blockLeft_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  int width_ = 0;
  uint16_t mask_ = 0;
  uint16_t next_ = 0;
  uint16_t limit_ = 0;
  GifLzwError error_ = GifLzwError::kNone;
};

class GifEncoder {
 public:
  GifEncoder(uint8_t m, const std::function<bool(const uint8_t*, uint32_t)>& write)
      : write_(write),
        clear_(static_cast<uint16_t>(1u << m)),
        end_(static_cast<uint16_t>(clear_ + 1)),
        minimumWidth_(m + 1),
        pixelMask_(static_cast<uint8_t>((1u << std::min<int>(m, 8)) - 1)),
        prefix_(kTableSize, kUndefined),
        suffix_(kTableSize, 0),
        hash_(kHashSlots, kUndefined) {
    Reset();
  }

  void Reset() {
    next_ = static_cast<uint16_t>(end_ + 1);
    width_ = minimumWidth_;
    limit_ = 1u << width_;
    std::fill(hash_.begin(), hash_.end(), kUndefined);
  }

  uint32_t Slot(uint16_t p, uint8_t b) const {
    uint32_t h = ((p & 15u) << 8) | (((p >> 4) & 255u) ^ b);
    while (hash_[h] != kUndefined) {
      uint16_t c = hash_[h];
      if (prefix_[c] == p && suffix_[c] == b) break;
      h = (h + kHashStep) % kHashSlots;
    }
    return h;
  }

  void Put(uint16_t code) {
    bits_ |= uint32_t{code} << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
      PutByte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
    if (next_ >= limit_ && width_ < 12) {
      ++width_;
      limit_ = 1u << width_;
    }
  }

  void PutByte(uint8_t b) {
    if (blockFill_ == 255) WriteBlock();
    block_[1 + blockFill_++] = b;
  }

  void WriteBlock() {
    block_[0] = static_cast<uint8_t>(blockFill_);
    if (error_ == GifLzwError::kNone && !write_(block_, blockFill_ + 1u)) {
      error_ = GifLzwError::kWrite;
    }
    blockFill_ = 0;
  }

  void Pixel(uint8_t c) {
    c &= pixelMask_;
    if (current_ == kNoCode) {
      current_ = c;
      return;
    }
    uint32_t slot = Slot(current_, c);
    if (hash_[slot] != kUndefined) {
      current_ = hash_[slot];
      return;
    }
    Put(current_);
    if (next_ < kTableSize - 1) {
      hash_[slot] = next_;
      prefix_[next_] = current_;
      suffix_[next_] = c;
      ++next_;
    } else {
      Put(clear_);
      Reset();
    }
    current_ = c;
  }

  GifLzwError Run(int32_t width, int32_t height,
                  const std::function<bool(int32_t, uint8_t*)>& readRow) {
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)) + 8, 0);
    Put(clear_);
    for (int32_t y = 0; y < height && error_ == GifLzwError::kNone; ++y) {
      if (!readRow(y, row.data())) return GifLzwError::kRead;
      for (int32_t x = 0; x < width; ++x) Pixel(row[x]);
    }
    if (current_ != kNoCode) Put(current_);
    Put(end_);
    while (bitCount_ > 0) {
      PutByte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      bitCount_ = std::max(bitCount_ - 8, 0);
    }
    if (blockFill_ > 0) WriteBlock();
    uint8_t terminator = 0;
    if (error_ == GifLzwError::kNone && !write_(&terminator, 1)) error_ = GifLzwError::kWrite;
    return error_;
  }

 private:
  const std::function<bool(const uint8_t*, uint32_t)>& write_;
  uint16_t clear_;
  uint16_t end_;
  int minimumWidth_;
  uint8_t pixelMask_;
  std::vector<uint16_t> prefix_;
  std::vector<uint8_t> suffix_;
  std::vector<uint16_t> hash_;
  uint16_t next_ = 0;
  int width_ = 0;
  uint32_t limit_ = 0;
  uint16_t current_ = kNoCode;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  uint8_t block_[256] = {};
  uint32_t blockFill_ = 0;
  GifLzwError error_ = GifLzwError::kNone;
};

}  // namespace

GifLzwError GifLzwDecode(uint8_t minimumCodeSize, uint16_t rowLength, ByteSource& source,
                         const std::function<bool(const uint8_t* row)>& emitRow) {
  if (!ValidCodeSize(minimumCodeSize) || rowLength == 0) return GifLzwError::kBadCode;
  GifDecoder decoder(minimumCodeSize, rowLength, source, emitRow);
  return decoder.Run();
}

GifLzwError GifLzwEncode(uint8_t minimumCodeSize, int32_t width, int32_t height,
                         const std::function<bool(int32_t row, uint8_t* pixels)>& readRow,
                         const std::function<bool(const uint8_t* bytes, uint32_t count)>& write) {
  if (!ValidCodeSize(minimumCodeSize) || minimumCodeSize > 8) return GifLzwError::kBadCode;
  GifEncoder encoder(minimumCodeSize, write);
  return encoder.Run(width, height, readRow);
}

}  // namespace formats
