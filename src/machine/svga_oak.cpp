/*
 * Models an index and data port pair over 32 stored registers, of which 11h alone affects memory
 * mapping. A data write goes to the register chosen by the last index write, and Decode turns 11h
 * into separate read and write banks.
 */
#include "machine/svga_oak.h"

namespace machine {
namespace {

using F = PixelFormat;
constexpr uint16_t kIndexPort = 0x3DE;
constexpr uint16_t kDataPort = 0x3DF;
constexpr uint8_t kBank = 0x11;
constexpr uint8_t kChipId = 0x05 << 5;  // OTI-077, in bits 7-5 of an index read
constexpr uint32_t k64K = 0x10000;

}  // namespace

Oak::Oak(Machine& machine)
    : SvgaChip(machine, 1024 * 1024,
               {
                   {0x52, 800, 600, F::kPlanar4, 100},
                   {0x56, 1024, 768, F::kPlanar4, 128},
                   {0x58, 1280, 1024, F::kPlanar4, 160},
                   {0x53, 640, 480, F::kLinear8, 640},
                   {0x54, 800, 600, F::kLinear8, 800},
                   {0x59, 1024, 768, F::kLinear8, 1024},
               }) {
  PutRomBytes(0x08, "OAK VGA", 7);
}

bool Oak::ExtOut(uint16_t port, uint8_t value) {
  if (port == kIndexPort) {
    // Five bits keep the index inside ext_ and clear of the chip bits: 31h selects 11h, which
    // reads back as B1h.
    index_ = value & 0x1F;
    return true;
  }
  if (port != kDataPort) return false;
  ext_[index_] = value;
  if (index_ == kBank) Decode();
  return true;
}

std::optional<uint8_t> Oak::ExtIn(uint16_t port) {
  if (port == kIndexPort) return static_cast<uint8_t>(index_ | kChipId);
  if (port == kDataPort) return ext_[index_];
  return std::nullopt;
}

void Oak::OnModeSet() {
  ext_[kBank] = 0;
  // The BIOS's last extended access is the bank register, which stays
  // selected.
  index_ = kBank;
  Decode();
}

void Oak::Decode() {
  uint8_t b = ext_[kBank];
  // 21h reads from bank 1 (10000h) and writes to bank 2 (20000h).
  SetBanks((b & 0x0Fu) * k64K, (b >> 4) * k64K);
}

}  // namespace machine
