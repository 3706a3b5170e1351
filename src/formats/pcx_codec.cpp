#include "formats/pcx_codec.h"

#include <algorithm>
#include <cstring>

namespace formats {

bool PcxRunDecoder::Refill() {
  pos_ = 0;
  end_ = source_.Read(buffer_, size_);
  return end_ > 0;
}

bool PcxRunDecoder::Decode(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    if (countPending_) {
      if (pos_ == end_ && !Refill()) return false;
      countPending_ = false;
      runValue_ = buffer_[pos_++];
    }
    if (runLeft_ > 0) {
      const uint32_t n = std::min(runLeft_, count - done);
      std::memset(out + done, runValue_, n);
      done += n;
      runLeft_ -= n;
      continue;
    }
    if (pos_ == end_ && !Refill()) return false;
    // Bytes while both the byte and a possible value are in the buffer.
    const uint8_t* in = buffer_;
    uint32_t p = pos_;
    const uint32_t end = end_;
    while (done < count && p < end) {
      const uint8_t b = in[p++];
      if (b < 0xC0) {
        out[done++] = b;
        continue;
      }
      runLeft_ = b & 0x3F;
      if (p == end) {
        countPending_ = true;
        break;
      }
      runValue_ = in[p++];
      const uint32_t n = std::min(runLeft_, count - done);
      std::memset(out + done, runValue_, n);
      done += n;
      runLeft_ -= n;
      if (runLeft_ > 0) break;
    }
    pos_ = p;
  }
  return true;
}

uint32_t PcxEncodeLine(const uint8_t* line, uint32_t length, uint8_t* out) {
  uint32_t o = 0;
  uint32_t i = 0;
  while (i < length) {
    const uint8_t b = line[i];
    uint32_t end = i + 1;
    if (end < length && line[end] == b) {
      const uint32_t limit = std::min(length, i + 63);
      while (end < limit && line[end] == b) ++end;
      out[o] = static_cast<uint8_t>(0xC0 | (end - i));
      out[o + 1] = b;
      o += 2;
    } else {
      // A single byte: the count 1 goes in front only when the byte would
      // read as a count itself (written always, kept only then).
      out[o] = 0xC1;
      o += b >= 0xC0;
      out[o++] = b;
    }
    i = end;
  }
  return o;
}

}  // namespace formats
