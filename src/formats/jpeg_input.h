// The bytes of a JPEG file as the decoder takes them: a read buffer over
// the file for the markers and segments, and behind it the entropy-coded
// data of the scan in a buffer of its own, with byte stuffing (FF 00)
// undone and restart markers removed while it is filled, read by a 64-bit
// bit reader. The data ends at the first other marker or at the end of the
// file; beyond it the reader delivers zero bits and counts them, so that a
// stream that ends too early is noticed without reading past a buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "formats/byte_source.h"

namespace formats {

class JpegInput {
 public:
  static constexpr uint32_t kReadBytes = 65536;
  static constexpr uint32_t kScanBytes = 65528;
  // The bit reader loads 8 bytes at a time; the scan buffer has room for
  // them behind its last byte.
  static constexpr uint32_t kScanSlack = 8;

  // Both buffers are the caller's: kReadBytes and kScanBytes + kScanSlack.
  void Start(ByteSource* source, uint8_t* readBuffer, uint8_t* scanBuffer);

  // ------------------------------------------------ markers and segments
  // The next byte of the file; false at its end.
  bool Byte(uint8_t& value) {
    if (readPos_ == readEnd_ && !FillRead()) return false;
    value = read_[readPos_++];
    return true;
  }
  // Exactly count bytes; false at the end of the file.
  bool Bytes(uint8_t* out, uint32_t count);
  // Skips count bytes; false at the end of the file.
  bool Skip(uint32_t count);
  // Bytes of the file consumed so far.
  uint64_t FilePosition() const { return fileConsumed_ + readPos_; }

  // ------------------------------------------------------------ the scan
  // Starts the scan at the file position.
  void StartScan();

  // The decoder used more bits than the scan holds.
  bool Overrun() const { return ended_ && ScanBitsUsed() > static_cast<uint64_t>(dataEnd_) * 8; }
  // The scan ended at the end of the file (not at a marker).
  bool EndedAtFileEnd() const { return endedAtEof_; }

 private:
  friend class JpegBits;

  bool FillRead();
  // Moves the unread rest from `pos` to the front and appends cleaned
  // data, or zero bytes once the scan has ended; the rest now starts at 0.
  void FillScan(uint32_t pos);
  uint64_t ScanBitsUsed() const {
    return (scanBase_ + scanPos_) * 8 - static_cast<uint64_t>(bitCount_);
  }

  ByteSource* source_ = nullptr;
  uint8_t* read_ = nullptr;
  uint32_t readPos_ = 0, readEnd_ = 0;
  uint64_t fileConsumed_ = 0;  // file bytes before read_[0]
  bool fileEnded_ = false;

  uint8_t* scan_ = nullptr;
  uint32_t scanPos_ = 0, scanEnd_ = 0;
  uint64_t scanBase_ = 0;  // scan bytes before scan_[0]
  uint64_t dataEnd_ = 0;   // scan bytes in all, once ended
  bool ended_ = false;
  bool endedAtEof_ = false;
  uint64_t bits_ = 0;  // left-aligned: the next bit is bit 63
  int bitCount_ = 0;
};

// The bit reader over the scan buffer. It copies the reader's state when
// made and puts it back when it ends, so that the state lives in registers
// while a block is decoded.
class JpegBits {
 public:
  explicit JpegBits(JpegInput& input)
      : input_(input), bits_(input.bits_), count_(input.bitCount_), pos_(input.scanPos_) {}
  ~JpegBits() {
    input_.bits_ = bits_;
    input_.bitCount_ = count_;
    input_.scanPos_ = pos_;
  }
  JpegBits(const JpegBits&) = delete;
  JpegBits& operator=(const JpegBits&) = delete;

  // At least 32 bits are held after this.
  void Refill() {
    if (count_ >= 32) return;
    if (input_.scanEnd_ - pos_ < 8) {
      input_.FillScan(pos_);
      pos_ = 0;
    }
    uint64_t next;
    std::memcpy(&next, input_.scan_ + pos_, 8);
    bits_ |= __builtin_bswap64(next) >> count_;
    pos_ += static_cast<uint32_t>((63 - count_) >> 3);
    count_ |= 56;
  }
  // The next n bits (1..32) without using them.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
  void Use(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  uint32_t Take(int n) {
    const uint32_t v = Peek(n);
    Use(n);
    return v;
  }
  // At a restart: the rest of the current byte is padding.
  void AlignToByte() { Use(count_ & 7); }

 private:
  JpegInput& input_;
  uint64_t bits_;  // left-aligned: the next bit is bit 63
  int count_;
  uint32_t pos_;
};

}  // namespace formats
