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
    uint32_t run = 1;
    const uint32_t limit = std::min<uint32_t>(63, length - i);
    while (run < limit && line[i + run] == b) ++run;
    if (run == 1 && b < 0xC0) {
      out[o++] = b;
    } else {
      out[o++] = static_cast<uint8_t>(0xC0 | run);
      out[o++] = b;
    }
    i += run;
  }
  return o;
}

}  // namespace formats
