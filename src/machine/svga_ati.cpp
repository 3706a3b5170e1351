/*
 * Adds the ATI parts to the common Super-VGA chip: its mode table, ROM signature and an index/data
 * register pair. A program writes an index to 1CEh and then accesses that register at 1CFh. Values
 * are simply stored; writes to the two bank registers and mode sets also recompute the memory
 * window.
 */
#include "machine/svga_ati.h"

#include <cstring>

namespace machine {
namespace {

using F = PixelFormat;
constexpr uint16_t kIndexPort = 0x1CE;
constexpr uint16_t kDataPort = 0x1CF;
constexpr uint8_t kBank = 0xB2;
constexpr uint8_t kDualBank = 0xBE;  // bit 3: separate read bank in B2h bits 7-5, 0
constexpr uint8_t kRevision = 0xAA;
constexpr uint32_t k64K = 0x10000;

std::vector<ChipMode> AtiModes(bool xl) {
  std::vector<ChipMode> modes = {
      {0x54, 800, 600, F::kPlanar4, 100}, {0x55, 1024, 768, F::kPlanar4, 128},
      {0x61, 640, 400, F::kLinear8, 640}, {0x62, 640, 480, F::kLinear8, 640},
      {0x63, 800, 600, F::kLinear8, 800}, {0x64, 1024, 768, F::kLinear8, 1024},
  };
  if (xl) {
    modes.push_back({0x72, 640, 480, F::kRgb555, 1280});
    modes.push_back({0x73, 800, 600, F::kRgb555, 1600});
  }
  return modes;
}

}  // namespace

AtiVgaWonder::AtiVgaWonder(Machine& machine, bool xl)
    : SvgaChip(machine, 1024 * 1024, AtiModes(xl)) {
  ClaimPorts(kIndexPort, kDataPort);
  // The signature the ATI BIOS carries, and the VGA Wonder's "31".
  PutRomBytes(0x31, "761295520", 9);
  PutRomBytes(0x40, "31", 2);
  ext_[kRevision] = xl ? 5 : 3;
}

bool AtiVgaWonder::ExtOut(uint16_t port, uint8_t value) {
  if (port == kIndexPort) {
    index_ = value;
    return true;
  }
  if (port != kDataPort) return false;
  ext_[index_] = value;
  if (index_ == kBank || index_ == kDualBank) Decode();
  return true;
}

std::optional<uint8_t> AtiVgaWonder::ExtIn(uint16_t port) {
  if (port == kIndexPort) return index_;
  if (port == kDataPort) return ext_[index_];
  return std::nullopt;
}

void AtiVgaWonder::OnModeSet() {
  // Both windows return to bank 0 with a single shared bank; the other extended registers keep
  // their values.
  ext_[kBank] = 0;
  ext_[kDualBank] = 0;
  Decode();
}

void AtiVgaWonder::Decode() {
  uint8_t b = ext_[kBank];
  uint32_t write = (b >> 1) & 0x0Fu;
  uint32_t read = write;
  // The read bank's top bit sits apart, in bit 0: B2h = 45h gives write bank 2 and read bank 2 + 8
  // = 10.
  if (ext_[kDualBank] & 0x08) read = ((b >> 5) & 7u) | ((b & 1u) << 3);
  SetBanks(read * k64K, write * k64K);
}

}  // namespace machine
