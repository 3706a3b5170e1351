/*
 * Pulls the file through one read buffer, which serves the markers directly and also feeds the
 * scan buffer. Because both draw on the same read position, the scan carries on at the byte after
 * the last header byte taken. FillScan does the cleaning and is called by the bit reader when
 * fewer than 8 bytes are left.
 */
#include "formats/jpeg_input.h"

#include <algorithm>

namespace formats {

void JpegInput::Start(ByteSource* source, uint8_t* readBuffer, uint8_t* scanBuffer) {
  *this = JpegInput{};
  source_ = source;
  read_ = readBuffer;
  scan_ = scanBuffer;
}

bool JpegInput::FillRead() {
  if (fileEnded_) return false;
  // Must come before readEnd_ is cleared, or FilePosition would lose the finished buffer.
  fileConsumed_ += readEnd_;
  readPos_ = readEnd_ = 0;
  const uint32_t got = source_->Read(read_, kReadBytes);
  if (got == 0) {
    fileEnded_ = true;
    return false;
  }
  readEnd_ = got;
  return true;
}

bool JpegInput::Bytes(uint8_t* out, uint32_t count) {
  while (count > 0) {
    if (readPos_ == readEnd_ && !FillRead()) return false;
    const uint32_t n = std::min(count, readEnd_ - readPos_);
    std::memcpy(out, read_ + readPos_, n);
    readPos_ += n;
    out += n;
    count -= n;
  }
  return true;
}

bool JpegInput::Skip(uint32_t count) {
  while (count > 0) {
    if (readPos_ == readEnd_ && !FillRead()) return false;
    const uint32_t n = std::min(count, readEnd_ - readPos_);
    readPos_ += n;
    count -= n;
  }
  return true;
}

void JpegInput::StartScan() {
  // An empty scan buffer makes the first Refill call FillScan; the read buffer is left alone.
  scanPos_ = scanEnd_ = 0;
  scanBase_ = dataEnd_ = 0;
  ended_ = endedAtEof_ = false;
  bits_ = 0;
  bitCount_ = 0;
}

void JpegInput::FillScan(uint32_t pos) {
  const uint32_t rest = scanEnd_ - pos;
  std::memmove(scan_, scan_ + pos, rest);
  scanBase_ += pos;
  scanPos_ = 0;
  uint32_t fill = rest;
  while (fill < kScanBytes && !ended_) {
    if (readPos_ == readEnd_ && !FillRead()) {
      ended_ = endedAtEof_ = true;
      break;
    }
    // Plain bytes up to the next FF go across in one move.
    const uint8_t* from = read_ + readPos_;
    // Also capped by the free space, so an FF found here leaves room for the one byte that
    // stuffing puts back.
    const uint32_t avail = std::min(readEnd_ - readPos_, kScanBytes - fill);
    const void* ff = std::memchr(from, 0xFF, avail);
    const uint32_t plain =
        ff ? static_cast<uint32_t>(static_cast<const uint8_t*>(ff) - from) : avail;
    std::memcpy(scan_ + fill, from, plain);
    fill += plain;
    readPos_ += plain;
    if (!ff) continue;
    // At an FF: stuffing, fill bytes, a restart marker or the end.
    ++readPos_;
    uint8_t next;
    do {
      // Byte may refill the read buffer, so a pair split across two reads is still recognised;
      // `from` is stale afterwards.
      if (!Byte(next)) {
        ended_ = endedAtEof_ = true;
        break;
      }
    } while (next == 0xFF);
    if (ended_) break;
    if (next == 0x00) {
      scan_[fill++] = 0xFF;
    } else if (next < 0xD0 || next > 0xD7) {
      ended_ = true;  // any other marker ends the data
    }
  }
  if (ended_) {
    dataEnd_ = scanBase_ + fill;
    // Zero bytes behind the data, enough for the next loads.
    const uint32_t pad = std::min<uint32_t>(kScanBytes - fill, 64);
    // Even with no room for padding, the slack behind kScanBytes takes these last 8 zeros.
    std::memset(scan_ + fill, 0, pad + kScanSlack);
    fill += pad;
  }
  scanEnd_ = fill;
}

}  // namespace formats
