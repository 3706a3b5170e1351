/*
 * Turns bytes from the data port into palette entries and back. Writes gather in pending_ until
 * the third stores them through SetEntry, which also refreshes the widened colour that Rgb
 * returns. Setting an index restarts its own component step, so a write index set halfway drops
 * the unfinished colour.
 */
#include "machine/vga_dac.h"

namespace machine {

namespace {
// The top two bits fill the bottom, so 63 becomes 255 and 0 stays 0.
uint32_t Widen(uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); }
}  // namespace

void Dac::SetWriteIndex(uint8_t index) {
  writeIndex_ = index;
  writeStep_ = 0;
  reading_ = false;
}

void Dac::SetReadIndex(uint8_t index) {
  readIndex_ = index;
  readStep_ = 0;
  // The write index then reads back as the entry after the read index.
  writeIndex_ = static_cast<uint8_t>(index + 1);
  reading_ = true;
}

void Dac::WriteData(uint8_t value) {
  value &= 0x3F;
  switch (writeStep_) {
    case 0:
      pending_.r = value;
      break;
    case 1:
      pending_.g = value;
      break;
    default:
      pending_.b = value;
      SetEntry(writeIndex_, pending_);
      ++writeIndex_;
      writeStep_ = 0;
      return;
  }
  ++writeStep_;
}

uint8_t Dac::ReadData() {
  const Colour& c = entries_[readIndex_];
  uint8_t v = readStep_ == 0 ? c.r : readStep_ == 1 ? c.g : c.b;
  if (++readStep_ == 3) {
    readStep_ = 0;
    ++readIndex_;
  }
  return v;
}

void Dac::SetEntry(uint8_t index, Colour c) {
  c.r &= 0x3F;
  c.g &= 0x3F;
  c.b &= 0x3F;
  entries_[index] = c;
  rgb_[index] = (Widen(c.r) << 16) | (Widen(c.g) << 8) | Widen(c.b);
}

}  // namespace machine
