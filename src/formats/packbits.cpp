/*
 * Decodes in the pull style: Fill drains the current repeat or literal run and reads a control
 * byte only when both counters are zero. What is left of a run stays in the members, so one run
 * may span several Fill calls.
 */
#include "formats/packbits.h"

#include <algorithm>
#include <cstring>

namespace formats {

void PackbitsReader::Reset() {
  fill_ = pos_ = kBlock;
  repeat_ = literal_ = 0;
}

bool PackbitsReader::NextInput(uint8_t& b) {
  if (pos_ >= fill_) {
    fill_ = source_.Read(input_.data(), kBlock);
    pos_ = 0;
    if (fill_ == 0) return false;
  }
  b = input_[pos_++];
  return true;
}

bool PackbitsReader::Fill(uint8_t* out, uint32_t count) {
  while (count > 0) {
    if (repeat_ > 0) {
      uint32_t n = std::min(repeat_, count);
      std::memset(out, repeated_, n);
      repeat_ -= n;
      out += n;
      count -= n;
    } else if (literal_ > 0) {
      if (pos_ >= fill_) {
        fill_ = source_.Read(input_.data(), kBlock);
        pos_ = 0;
        if (fill_ == 0) return false;
      }
      // A literal is copied in pieces, bounded by the run, the request and the buffered bytes.
      uint32_t n = std::min({literal_, count, fill_ - pos_});
      std::memcpy(out, input_.data() + pos_, n);
      pos_ += n;
      literal_ -= n;
      out += n;
      count -= n;
    } else {
      uint8_t control;
      if (!NextInput(control)) return false;
      if (control < 128) {
        literal_ = control + 1u;
      } else if (control > 128) {
        if (!NextInput(repeated_)) return false;
        // Control 254 gives 257 - 254 = 3 copies.
        repeat_ = 257u - control;
      }
      // 128 is no operation.
    }
  }
  return true;
}

}  // namespace formats
