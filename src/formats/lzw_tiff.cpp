// TIFF LZW: the strip decoder, the buffer encoder and horizontal
// differencing.
#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/lzw.h"
#include "formats/lzw_encoder_table.h"
#include "formats/tiff_pixels.h"

namespace formats {
namespace {

constexpr uint16_t kClear = 256;
constexpr uint16_t kEndOfInformation = 257;
constexpr uint16_t kFirstFree = 258;
constexpr uint16_t kTableSize = 4096;
constexpr uint16_t kRoot = 4096;
constexpr uint16_t kUndefined = 4097;
constexpr uint32_t kInputBlock = 4096;
constexpr uint32_t kLongestChain = 4095;
// The string heads are stored into rows as whole little-endian words.
static_assert(std::endian::native == std::endian::little);

}  // namespace

// ---------------------------------------------------------------- decoder

bool TiffLzwDecoder::Begin(const TiffLzwParams& params, TiffLzwIo* io) {
  if (params.bytesPerRow <= 0 || io == nullptr) return false;
  params_ = params;
  io_ = io;
  // A CMYK row is converted in place to RGB, never longer than the row.
  rowLength_ = static_cast<uint32_t>(params.bytesPerRow);
  row_.assign(rowLength_ + 8u, 0);
  prefix_.assign(kTableSize, kUndefined);
  suffix_.assign(kTableSize, 0);
  head_.assign(kTableSize, 0);
  length_.assign(kTableSize, 0);
  stack_.assign(kTableSize + 1, 0);
  input_.assign(kInputBlock, 0);
  for (uint16_t b = 0; b < 256; ++b) {
    prefix_[b] = kRoot;
    suffix_[b] = static_cast<uint8_t>(b);
    head_[b] = b;
    length_[b] = 1;
  }
  rowFill_ = 0;
  rowCounter_ = 0;
  return true;
}

// The roots, entered once by Begin, never change (entries are added from
// 258 on), so a reset only forgets the added entries: a code is defined when it lies below the next
// free code (or is the entry held back at the end of a strip).
void TiffLzwDecoder::ResetTable() {
  nextCode_ = kFirstFree;
  heldEntry_ = false;
  width_ = 9;
  mask_ = 511;
  limit_ = 511;
}

bool TiffLzwDecoder::Refill() {
  uint32_t want = static_cast<uint32_t>(std::min<int64_t>(kInputBlock, bytesLeft_));
  inputCount_ = io_->Read(input_.data(), want);
  inputPos_ = 0;
  if (inputCount_ == 0) {
    error_ = LzwError::kRead;
    return false;
  }
  bytesLeft_ -= inputCount_;
  if (io_->Aborted()) {
    error_ = LzwError::kAborted;
    return false;
  }
  return true;
}

// Takes bytes of the strip until at least `wanted` bits are held; false when
// the strip has no more bytes (or a refill failed, which sets the error).
bool TiffLzwDecoder::LoadBits(int wanted) {
  while (bitCount_ < wanted) {
    if (inputPos_ == inputCount_ && (bytesLeft_ <= 0 || !Refill())) return false;
    bits_ = (bits_ << 8) | input_[inputPos_++];
    bitCount_ += 8;
  }
  return true;
}

uint16_t TiffLzwDecoder::PeekBits(int width) const {
  return static_cast<uint16_t>((bits_ >> (bitCount_ - width)) & ((1u << width) - 1));
}

bool TiffLzwDecoder::ReadCode(uint16_t& code) {
  if (bitCount_ < width_ && !LoadBits(width_)) return false;
  bitCount_ -= width_;
  code = static_cast<uint16_t>((bits_ >> bitCount_) & mask_);
  return true;
}

// Writes the entry at nextCode_ (below kTableSize) without advancing.
void TiffLzwDecoder::StoreEntry(uint16_t prefix, uint8_t byte) {
  uint16_t code = nextCode_;
  prefix_[code] = prefix;
  suffix_[code] = byte;
  const uint32_t prefixLength = length_[prefix];
  head_[code] =
      prefixLength < 8 ? head_[prefix] | uint64_t{byte} << (8 * prefixLength) : head_[prefix];
  // A corrupt stream can chain an entry to itself; the length saturates so
  // that Emit refuses it instead of walking on.
  length_[code] = static_cast<uint16_t>(std::min<uint32_t>(length_[prefix] + 1u, kTableSize));
}

void TiffLzwDecoder::AddEntry(uint16_t prefix, uint8_t byte) {
  // A full table takes no more entries (a conforming encoder sends Clear first).
  if (nextCode_ >= kTableSize) return;
  StoreEntry(prefix, byte);
  uint16_t n = static_cast<uint16_t>(nextCode_ + 1);
  if (n == limit_) {
    // Bits of the strip still unread, and whole bytes among them.
    int64_t unreadBits = (bytesLeft_ + inputCount_ - inputPos_) * 8 + bitCount_;
    if (unreadBits / 8 <= 4 && unreadBits >= width_ && unreadBits < 2 * width_) {
      // Exactly one code remains. Encoders differ in whether they widen the
      // code before the final End of Information: keep the width unless the
      // remaining bits read as End of Information only at the wider width.
      LoadBits(width_ + 1);
      bool endAtOldWidth = bitCount_ >= width_ && PeekBits(width_) == kEndOfInformation;
      bool endAtNewWidth =
          width_ < 12 && bitCount_ >= width_ + 1 && PeekBits(width_ + 1) == kEndOfInformation;
      if (endAtOldWidth || !endAtNewWidth) {
        heldEntry_ = true;
        return;
      }
    }
    if (width_ < 12) {
      limit_ = static_cast<uint16_t>(2 * limit_ + 1);
      mask_ = static_cast<uint16_t>((mask_ << 1) | 1);
      ++width_;
    }
  }
  nextCode_ = n;
  heldEntry_ = false;
}

// Delivers the row buffer, of which the first `decoded` bytes were decoded
// (the rest of a short last row is delivered as zeros).
bool TiffLzwDecoder::DeliverRow(uint32_t decoded) {
  uint8_t* row = row_.data();
  uint32_t length = rowLength_;
  if (params_.predictor == 2) {
    int32_t samples = std::max<int32_t>(params_.samplesPerPixel, 1);
    int32_t pixels = static_cast<int32_t>(std::min<int64_t>(params_.width, decoded / samples));
    UndoHorizontalDifferencing(row, pixels, samples);
  }
  if (params_.photometric == 5) {
    uint32_t pixels = std::min<uint32_t>(static_cast<uint32_t>(params_.width), length / 4);
    uint32_t decodedPixels = std::min(pixels, decoded / 4);
    CmykToRgb(row, row, decodedPixels);
    decoded = decodedPixels * 3;
    length = pixels * 3;
  }
  if (decoded < length) std::fill(row + decoded, row + length, 0);
  bool stored = io_->WriteRow(row, length);
  if (!stored) error_ = LzwError::kStoreFull;
  if (rowCounter_ < params_.height) io_->Progress(rowCounter_, params_.height - 1);
  ++rowCounter_;
  rowFill_ = 0;
  return stored;
}

// Copies bytes into the row buffer, delivering each full row before more
// bytes are placed.
void TiffLzwDecoder::PlaceBytes(const uint8_t* bytes, uint32_t count) {
  const uint32_t rowLength = rowLength_;
  while (count > 0) {
    if (rowFill_ == rowLength && !DeliverRow(rowLength)) return;
    uint32_t n = std::min(count, rowLength - rowFill_);
    std::memcpy(row_.data() + rowFill_, bytes, n);
    rowFill_ += n;
    bytes += n;
    count -= n;
  }
}

void TiffLzwDecoder::Emit(uint16_t code) {
  uint32_t length = length_[code];
  if (length > kLongestChain) {
    error_ = LzwError::kBadCode;
    return;
  }
  const uint32_t rowLength = rowLength_;
  if (rowFill_ + length <= rowLength) {
    // The string fits the row: write it backwards straight into place.
    uint8_t* out = row_.data() + rowFill_ + length;
    uint16_t c = code;
    for (uint32_t i = 0; i < length; ++i) {
      *--out = suffix_[c];
      c = prefix_[c];
    }
    rowFill_ += length;
    return;
  }
  uint8_t* top = stack_.data() + length;
  uint8_t* out = top;
  uint16_t c = code;
  for (uint32_t i = 0; i < length; ++i) {
    *--out = suffix_[c];
    c = prefix_[c];
  }
  PlaceBytes(out, length);
}

LzwError TiffLzwDecoder::DecodeStrip(int64_t compressedBytes) {
  if (io_ == nullptr) return LzwError::kRead;
  bytesLeft_ = std::max<int64_t>(compressedBytes, 0);
  inputCount_ = inputPos_ = 0;
  rowFill_ = 0;
  bits_ = 0;
  bitCount_ = 0;
  width_ = 9;
  mask_ = 511;
  error_ = LzwError::kNone;
  if (bytesLeft_ > 0 && !Refill()) return error_;
  if (inputCount_ >= 2 && input_[0] == 0 && (input_[1] & 1) != 0) return DecodeOldStrip();

  // The loop keeps the bit reader, the table state and the row fill in
  // locals: stores into the row buffer would otherwise force every member
  // to be reloaded. Rare work (refills, row deliveries, width changes,
  // errors) goes through the member functions between sync() and load().
  uint16_t* const prefix = prefix_.data();
  uint8_t* const suffix = suffix_.data();
  uint64_t* const head = head_.data();
  uint16_t* const length = length_.data();
  uint8_t* const row = row_.data();
  const uint32_t rowLength = rowLength_;
  uint64_t bits = bits_;
  uint32_t pos = inputPos_, count = inputCount_, rowFill = rowFill_;
  int bitCount = bitCount_, width = width_;
  int64_t left = bytesLeft_;
  uint16_t mask = mask_, limit = limit_, next = nextCode_;
  const uint8_t* in = input_.data();
  auto sync = [&] {
    bits_ = bits, inputPos_ = pos, inputCount_ = count, rowFill_ = rowFill;
    bitCount_ = bitCount, width_ = width, bytesLeft_ = left;
    mask_ = mask, limit_ = limit, nextCode_ = next;
  };
  auto load = [&] {
    bits = bits_, pos = inputPos_, count = inputCount_, rowFill = rowFill_;
    bitCount = bitCount_, width = width_, left = bytesLeft_;
    mask = mask_, limit = limit_, next = nextCode_;
  };
  bool failed = false;  // a slow path set error_
  auto readCode = [&](uint16_t & code) __attribute__((always_inline)) {
    if (bitCount < width) {
      if (count - pos >= 4) {
        bits = (bits << 32) | (uint32_t{in[pos]} << 24) | (uint32_t{in[pos + 1]} << 16) |
               (uint32_t{in[pos + 2]} << 8) | in[pos + 3];
        pos += 4;
        bitCount += 32;
      } else {
        sync();
        bool ok = LoadBits(width_);
        load();
        failed = error_ != LzwError::kNone;
        if (!ok) return false;
      }
    }
    bitCount -= width;
    code = static_cast<uint16_t>((bits >> bitCount) & mask);
    return true;
  };
  auto emit = [&](uint16_t code) __attribute__((always_inline)) {
    uint32_t n = length[code];
    if (n <= 8 && rowFill + n <= rowLength) {
      // Short strings are stored whole: one unaligned word into the row
      // (its spare bytes take what lies beyond the string).
      std::memcpy(row + rowFill, &head[code], 8);
      rowFill += n;
      return;
    }
    if (rowFill + n <= rowLength && n <= kLongestChain) {
      // The tail by the chain, the first 8 bytes from the head.
      uint8_t* out = row + rowFill + n;
      uint16_t c = code;
      for (uint32_t k = n - 8; k != 0; --k) {
        *--out = suffix[c];
        c = prefix[c];
      }
      std::memcpy(row + rowFill, &head[code], 8);
      rowFill += n;
      return;
    }
    sync();
    Emit(code);
    load();
    failed = error_ != LzwError::kNone;
  };
  auto add = [&](uint16_t p, uint8_t b) __attribute__((always_inline)) {
    if (next + 1 == limit || next >= kTableSize) {
      sync();
      AddEntry(p, b);
      load();
      failed = error_ != LzwError::kNone;
      return;
    }
    prefix[next] = p;
    suffix[next] = b;
    const uint32_t pl = length[p];
    head[next] = pl < 8 ? head[p] | uint64_t{b} << (8 * pl) : head[p];
    length[next] = static_cast<uint16_t>(std::min<uint32_t>(pl + 1u, kTableSize));
    ++next;
  };

  uint16_t code = kClear;
  uint16_t previous = kRoot;
  for (;;) {
    if (code < kClear || code > kEndOfInformation) {
      if (code >= next && !(code == next && heldEntry_)) {
        // Only the next free code may be undefined: the string of the
        // previous code plus its own first byte.
        if (code != next || previous == kRoot) {
          error_ = LzwError::kBadCode;
          return error_;
        }
        add(previous, static_cast<uint8_t>(head[previous]));
        emit(code);
      } else {
        emit(code);
        add(previous, static_cast<uint8_t>(head[code]));
      }
      previous = code;
    } else if (code == kClear) {
      sync();
      ResetTable();
      load();
      do {
        if (!readCode(code)) goto strip_end;
      } while (code == kClear);
      previous = kRoot;
      if (code == kEndOfInformation) break;
      if (code >= kClear) {
        error_ = LzwError::kBadCode;
        return error_;
      }
      emit(code);
      previous = code;
    } else {
      break;  // End of Information
    }
    if (failed) return error_;
    if (!readCode(code)) break;
  }
strip_end:
  sync();
  return FinishStrip();
}

LzwError TiffLzwDecoder::FinishStrip() {
  if (error_ != LzwError::kNone) return error_;
  if (rowFill_ == rowLength_ && !DeliverRow(rowFill_)) return LzwError::kStoreFull;
  return LzwError::kNone;
}

// ------------------------------------------------ the coding before 1992

bool TiffLzwDecoder::ReadOldCode(uint16_t& code) {
  while (bitCount_ < width_) {
    if (inputPos_ == inputCount_ && (bytesLeft_ <= 0 || !Refill())) return false;
    bits_ |= uint64_t{input_[inputPos_++]} << bitCount_;
    bitCount_ += 8;
  }
  code = static_cast<uint16_t>(bits_ & mask_);
  bits_ >>= width_;
  bitCount_ -= width_;
  return true;
}

void TiffLzwDecoder::AddOldEntry(uint16_t prefix, uint8_t byte) {
  if (nextCode_ >= kTableSize) return;
  StoreEntry(prefix, byte);
  ++nextCode_;
  if (nextCode_ > mask_ && width_ < 12) {
    ++width_;
    mask_ = static_cast<uint16_t>((mask_ << 1) | 1);
  }
}

// The strip decoder for the old coding: the same table, one code at a time
// (such files are rare and small).
LzwError TiffLzwDecoder::DecodeOldStrip() {
  ResetTable();
  uint16_t previous = kRoot;
  uint16_t code;
  while (error_ == LzwError::kNone && ReadOldCode(code)) {
    if (code == kClear) {
      ResetTable();
      previous = kRoot;
      continue;
    }
    if (code == kEndOfInformation) break;
    if (previous == kRoot) {
      if (code > kClear) return error_ = LzwError::kBadCode;
      Emit(code);
    } else if (code < nextCode_) {
      Emit(code);
      AddOldEntry(previous, static_cast<uint8_t>(head_[code]));
    } else if (code == nextCode_ && nextCode_ < kTableSize) {
      AddOldEntry(previous, static_cast<uint8_t>(head_[previous]));
      Emit(code);
    } else {
      return error_ = LzwError::kBadCode;
    }
    previous = code;
  }
  return FinishStrip();
}

LzwError TiffLzwDecoder::FlushRow() {
  if (io_ == nullptr || rowFill_ == 0) return LzwError::kNone;
  return DeliverRow(rowFill_) ? LzwError::kNone : LzwError::kStoreFull;
}

LzwError TiffLzwDecoder::End() {
  LzwError result = FlushRow();
  row_ = {};
  prefix_ = {};
  suffix_ = {};
  head_ = {};
  length_ = {};
  stack_ = {};
  input_ = {};
  io_ = nullptr;
  return result;
}

// ---------------------------------------------------------------- encoder

namespace {

class TiffLzwEncoder {
 public:
  TiffLzwEncoder(LzwEncoderTable& table, uint8_t* output, uint32_t capacity)
      : table_(table), output_(output), capacity_(capacity) {}

  void Reset() {
    table_.Clear();
    nextCode_ = kFirstFree;
    width_ = 9;
  }

  void Add(uint32_t slot, uint16_t p, uint8_t b) {
    table_.Insert(slot, p, b, nextCode_);
    ++nextCode_;
    width_ = WidthForNext(nextCode_);
  }

  // The code width while `next` is the next free code: 9 bits below 512,
  // 10 below 1024, 11 below 2048, else 12 (so the width grows after the
  // code 510, 1022 and 2046 have been added).
  static int WidthForNext(uint32_t next) {
    if (next < 512) return 9;
    if (next < 1024) return 10;
    if (next < 2048) return 11;
    return 12;
  }

  // Codes gather in a 64-bit register, most significant bit first, and
  // leave it four bytes at a time.
  void Put(uint16_t code) {
    accumulator_ = (accumulator_ << width_) | code;
    bitCount_ += width_;
    if (bitCount_ >= 32) {
      bitCount_ -= 32;
      const uint32_t word = static_cast<uint32_t>(accumulator_ >> bitCount_);
      if (capacity_ - fill_ >= 4) {
        output_[fill_] = static_cast<uint8_t>(word >> 24);
        output_[fill_ + 1] = static_cast<uint8_t>(word >> 16);
        output_[fill_ + 2] = static_cast<uint8_t>(word >> 8);
        output_[fill_ + 3] = static_cast<uint8_t>(word);
        fill_ += 4;
      } else {
        for (int shift = 24; shift >= 0; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
      }
    }
  }

  void PutByte(uint8_t b) {
    if (fill_ >= capacity_) {
      error_ = true;
      return;
    }
    output_[fill_++] = b;
  }

  // Writes the bits still held, the last byte padded with zeros.
  void FlushBits() {
    while (bitCount_ >= 8) {
      bitCount_ -= 8;
      PutByte(static_cast<uint8_t>(accumulator_ >> bitCount_));
    }
    if (bitCount_ > 0) PutByte(static_cast<uint8_t>(accumulator_ << (8 - bitCount_)));
    bitCount_ = 0;
  }

  bool Encode(const uint8_t* input, uint32_t length, uint32_t& outputLength) {
    Reset();
    Put(kClear);
    if (length > 0) {
      uint16_t current = input[0];
      for (uint32_t i = 1; i < length && !error_; ++i) {
        const uint8_t b = input[i];
        uint32_t slot = 0;
        const uint16_t code = table_.Find(current, b, slot);
        if (code != LzwEncoderTable::kNotFound) {
          current = code;
          continue;
        }
        Put(current);
        Add(slot, current, b);
        current = b;
        // Three codes short of the full table the encoder starts afresh, so
        // a 12-bit decoder never has to take a 4096th entry.
        if (nextCode_ == 4093 && i + 1 < length) {
          Put(current);
          Put(kClear);
          Reset();
          current = input[++i];
        }
      }
      Put(current);
    }
    width_ = WidthForNext(nextCode_);
    Put(kEndOfInformation);
    FlushBits();
    outputLength = fill_;
    return !error_;
  }

 private:
  LzwEncoderTable& table_;
  uint8_t* output_;
  uint32_t capacity_;
  uint32_t fill_ = 0;
  uint16_t nextCode_ = kFirstFree;
  int width_ = 9;
  uint64_t accumulator_ = 0;
  int bitCount_ = 0;
  bool error_ = false;
};

}  // namespace

bool LzwEncodeBuffer(const uint8_t* input, uint8_t* output, uint32_t inputLength,
                     uint32_t& outputLength) {
  // One table per thread, kept across calls: a new strip only starts a new
  // generation instead of wiping or allocating the table.
  thread_local LzwEncoderTable table;
  TiffLzwEncoder encoder(table, output, outputLength);
  return encoder.Encode(input, inputLength, outputLength);
}

// ------------------------------------------------------------ differencing

void ApplyHorizontalDifferencing(uint8_t* row, int32_t width, int32_t samplesPerPixel) {
  for (int64_t i = int64_t{width} * samplesPerPixel - 1; i >= samplesPerPixel; --i) {
    row[i] = static_cast<uint8_t>(row[i] - row[i - samplesPerPixel]);
  }
}

void UndoHorizontalDifferencing(uint8_t* row, int32_t width, int32_t samplesPerPixel) {
  const int64_t n = int64_t{width} * samplesPerPixel;
  if (width < 2 || samplesPerPixel < 1) return;
  if (samplesPerPixel == 3) {
    uint8_t r = row[0], g = row[1], b = row[2];
    for (int64_t i = 3; i + 2 < n; i += 3) {
      row[i] = r = static_cast<uint8_t>(row[i] + r);
      row[i + 1] = g = static_cast<uint8_t>(row[i + 1] + g);
      row[i + 2] = b = static_cast<uint8_t>(row[i + 2] + b);
    }
    return;
  }
  for (int64_t i = samplesPerPixel; i < n; ++i) {
    row[i] = static_cast<uint8_t>(row[i] + row[i - samplesPerPixel]);
  }
}

}  // namespace formats
