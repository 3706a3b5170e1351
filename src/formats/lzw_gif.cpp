// GIF LZW: codes packed least significant bit first into data sub-blocks;
// the width grows when the table is full for the current width.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/lzw.h"
#include "formats/lzw_encoder_table.h"

namespace formats {
namespace {

constexpr uint16_t kTableSize = 4096;
constexpr uint16_t kNoCode = 4096;      // root prefix / no previous code
constexpr uint16_t kUndefined = 65535;  // entry not defined
constexpr uint32_t kInputBlock = 4096;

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
        table_(kTableSize),
        stack_(kTableSize + 1),
        row_(rowLength + 8u, 0),
        rowLength_(rowLength),
        input_(kInputBlock),
        payload_(kInputBlock + 8, 0) {}

  GifLzwError Run() {
    SetRoots();
    Reset();
    uint16_t previous = kNoCode;
    uint16_t code = ReadCode();
    for (;;) {
      if (error_ != GifLzwError::kNone) return error_;
      if (code < clear_ && previous != kNoCode && next_ < kTableSize && rowFill_ < rowLength_) {
        // The common case of a literal after another code: one new entry,
        // one pixel, straight into the row.
        Define(previous, static_cast<uint8_t>(code));
        row_[rowFill_++] = static_cast<uint8_t>(code);
        previous = code;
      } else if (code == clear_) {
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
        // Every code below the next free one is defined; the next free one
        // is the string of the previous code plus its own first byte.
        if (code > next_ || (code == next_ && next_ == kTableSize)) {
          return Fail(GifLzwError::kBadCode);
        }
        if (next_ < kTableSize) Define(previous, table_[code == next_ ? previous : code].first);
        if (!Output(code)) return error_;
        previous = code;
      }
      code = ReadCode();
    }
  }

 private:
  // One string of the table: its first and last byte, its length and the
  // code of the string without its last byte, side by side so that walking
  // a chain touches one cache line a step.
  struct Entry {
    uint16_t prefix = kUndefined;
    uint16_t length = 0;
    uint8_t first = 0;
    uint8_t last = 0;
  };

  // The roots are set once: entries are only ever defined at next_, above
  // them, and every code from next_ up counts as undefined.
  void SetRoots() {
    for (uint16_t c = 0; c < clear_; ++c) {
      table_[c] = Entry{kNoCode, 1, static_cast<uint8_t>(c), static_cast<uint8_t>(c)};
    }
  }

  void Reset() {
    width_ = minimumWidth_;
    mask_ = static_cast<uint16_t>((1u << width_) - 1);
    next_ = static_cast<uint16_t>(clear_ + 2);
    limit_ = static_cast<uint16_t>(1u << width_);
  }

  void Define(uint16_t previous, uint8_t last) {
    const Entry& p = table_[previous];
    table_[next_] = {previous, static_cast<uint16_t>(p.length + 1), p.first, last};
    ++next_;
    if (next_ == limit_ && width_ < 12) {
      limit_ = static_cast<uint16_t>(limit_ * 2);
      mask_ = static_cast<uint16_t>((mask_ << 1) | 1);
      ++width_;
    }
  }

  GifLzwError Fail(GifLzwError e) {
    if (error_ == GifLzwError::kNone) error_ = e;
    return error_;
  }

  // Moves the bytes of the data sub-blocks (without their length bytes)
  // from the source into the payload buffer, up to a zero-length block or
  // the end of the source.
  void FillPayload() {
    if (payloadPos_ < payloadCount_) {
      std::memmove(payload_.data(), payload_.data() + payloadPos_, payloadCount_ - payloadPos_);
    }
    payloadCount_ -= payloadPos_;
    payloadPos_ = 0;
    while (!dataEnded_ && payloadCount_ < kInputBlock) {
      if (inputPos_ == inputCount_) {
        inputCount_ = source_.Read(input_.data(), kInputBlock);
        inputPos_ = 0;
        if (inputCount_ == 0) {
          dataEnded_ = sourceEnded_ = true;
          break;
        }
      }
      if (blockLeft_ == 0) {
        blockLeft_ = input_[inputPos_++];
        // A zero-length block ends the data as End of Information would.
        if (blockLeft_ == 0) dataEnded_ = true;
        continue;
      }
      const uint32_t n =
          std::min({blockLeft_, inputCount_ - inputPos_, kInputBlock - payloadCount_});
      std::memcpy(payload_.data() + payloadCount_, input_.data() + inputPos_, n);
      payloadCount_ += n;
      inputPos_ += n;
      blockLeft_ -= n;
    }
  }

  uint16_t ReadCode() {
    if (bitCount_ < width_) {
      if (payloadCount_ - payloadPos_ < 8) FillPayload();
      if (payloadCount_ - payloadPos_ >= 8) {
        // Whole bytes into the 64-bit register at once.
        uint64_t v;
        std::memcpy(&v, payload_.data() + payloadPos_, 8);
        bits_ |= v << bitCount_;
        const int taken = (63 - bitCount_) >> 3;
        payloadPos_ += static_cast<uint32_t>(taken);
        bitCount_ += taken * 8;
      } else {
        while (bitCount_ < width_ && payloadPos_ < payloadCount_) {
          bits_ |= uint64_t{payload_[payloadPos_++]} << bitCount_;
          bitCount_ += 8;
        }
        if (bitCount_ < width_) {
          if (sourceEnded_) Fail(GifLzwError::kRead);
          return end_;
        }
      }
    }
    const uint16_t code = static_cast<uint16_t>(bits_ & mask_);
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
  // A string that fits the row is walked straight into it.
  [[gnu::always_inline]] bool Output(uint16_t code) {
    if (code >= next_ || table_[code].prefix == kUndefined) {
      Fail(GifLzwError::kBadCode);
      return false;
    }
    const uint32_t length = table_[code].length;
    if (rowFill_ + length > rowLength_) return OutputAcrossRows(code, length);
    uint8_t* const begin = row_.data() + rowFill_;
    uint8_t* out = begin + length;
    rowFill_ += length;
    for (uint16_t c = code; out != begin;) {
      const Entry& e = table_[c];
      *--out = e.last;
      c = e.prefix;
    }
    return true;
  }

  // A string that runs past the end of the row goes through the stack.
  bool OutputAcrossRows(uint16_t code, uint32_t length) {
    if (length > kTableSize) {
      Fail(GifLzwError::kBadCode);
      return false;
    }
    uint8_t* out = stack_.data() + length;
    uint16_t c = code;
    for (uint32_t i = 0; i < length; ++i) {
      const Entry& e = table_[c];
      *--out = e.last;
      c = e.prefix;
    }
    return Place(out, length);
  }

  ByteSource& source_;
  const std::function<bool(const uint8_t*)>& emitRow_;
  uint16_t clear_;
  uint16_t end_;
  int minimumWidth_;
  std::vector<Entry> table_;
  std::vector<uint8_t> stack_;
  std::vector<uint8_t> row_;
  uint32_t rowLength_;
  uint32_t rowFill_ = 0;
  std::vector<uint8_t> input_;
  uint32_t inputCount_ = 0;
  uint32_t inputPos_ = 0;
  uint32_t blockLeft_ = 0;
  std::vector<uint8_t> payload_;  // sub-block bytes, 8 spare for whole-word loads
  uint32_t payloadCount_ = 0;
  uint32_t payloadPos_ = 0;
  bool dataEnded_ = false;    // a zero-length block or the end of the source was met
  bool sourceEnded_ = false;  // the source had no more bytes
  uint64_t bits_ = 0;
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
        table_(std::make_unique<LzwEncoderTable>()) {
    Reset();
  }

  void Reset() {
    next_ = static_cast<uint16_t>(end_ + 1);
    width_ = minimumWidth_;
    limit_ = 1u << width_;
    table_->Clear();
  }

  // Codes gather in a 64-bit register, least significant bit first, and
  // leave it four bytes at a time; the width grows once the table is full
  // for the current width.
  void Put(uint16_t code) {
    bits_ |= uint64_t{code} << bitCount_;
    bitCount_ += width_;
    if (bitCount_ >= 32) {
      if (blockFill_ + 4 <= 255) {
        for (int i = 0; i < 4; ++i)
          block_[1 + blockFill_ + i] = static_cast<uint8_t>(bits_ >> (8 * i));
        blockFill_ += 4;
      } else {
        for (int i = 0; i < 4; ++i) PutByte(static_cast<uint8_t>(bits_ >> (8 * i)));
      }
      bits_ >>= 32;
      bitCount_ -= 32;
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
    uint32_t slot = 0;
    const uint16_t code = table_->Find(current_, c, slot);
    if (code != LzwEncoderTable::kNotFound) {
      current_ = code;
      return;
    }
    Put(current_);
    if (next_ < kTableSize - 1) {
      table_->Insert(slot, current_, c, next_);
      ++next_;
    } else {
      // A Clear instead of defining code 4095.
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
  std::unique_ptr<LzwEncoderTable> table_;
  uint16_t next_ = 0;
  int width_ = 0;
  uint32_t limit_ = 0;
  uint16_t current_ = kNoCode;
  uint64_t bits_ = 0;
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
