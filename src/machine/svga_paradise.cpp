#include "machine/svga_paradise.h"

#include <algorithm>

namespace machine {
namespace {

using F = PixelFormat;
constexpr uint8_t kBankA = 0x09;
constexpr uint8_t kBankB = 0x0A;
constexpr uint8_t kControl = 0x0B;
constexpr uint8_t kLock = 0x0F;
constexpr uint32_t k4K = 0x1000;

std::vector<ChipMode> ParadiseModes(bool speedStar24x) {
  if (speedStar24x) {
    return {
        {0x58, 800, 600, F::kPlanar4, 100},  {0x5D, 1024, 768, F::kPlanar4, 128},
        {0x6C, 1280, 960, F::kPlanar4, 160}, {0x64, 1280, 1024, F::kPlanar4, 160},
        {0x5E, 640, 400, F::kLinear8, 640},  {0x5F, 640, 480, F::kLinear8, 640},
        {0x5C, 800, 600, F::kLinear8, 800},  {0x60, 1024, 768, F::kLinear8, 1024},
        {0x62, 640, 480, F::kRgb555, 1280},  {0x63, 800, 600, F::kRgb555, 1600},
        {0x72, 640, 480, F::kRgb24, 1920},
    };
  }
  return {
      {0x59, 800, 600, F::kPlanar4, 100, ModeCall::kSetMode, 0x01},
      {0x58, 800, 600, F::kPlanar4, 100},
      {0x5D, 1024, 768, F::kPlanar4, 128},
      {0x5E, 640, 400, F::kLinear8, 640},
      {0x5F, 640, 480, F::kLinear8, 640},
      {0x5C, 800, 600, F::kLinear8, 800},
      {0x60, 1024, 768, F::kLinear8, 1024},
  };
}

}  // namespace

Paradise::Paradise(Machine& machine, bool speedStar24x)
    : SvgaChip(machine, 1024 * 1024, ParadiseModes(speedStar24x)) {
  // The Paradise BIOS's mark.
  PutRomBytes(0x7D, "VGA=", 4);
}

bool Paradise::ExtOut(uint16_t port, uint8_t value) {
  if (port != 0x3CF) return false;
  uint8_t index = GcIndex();
  if (index == kLock) {
    lock_ = value;
    return true;
  }
  if (index < kBankA || index > 0x0E) return false;
  if (!Unlocked()) return true;  // locked: writes are ignored
  if (index == kBankA) bank_ = value;
  if (index == kBankB) bankB_ = value;
  if (index == kControl) control_ = value;
  Decode();
  return true;
}

std::optional<uint8_t> Paradise::ExtIn(uint16_t port) {
  if (port != 0x3CF) return std::nullopt;
  uint8_t index = GcIndex();
  if (index == kLock) return lock_;
  if (index < kBankA || index > 0x0E) return std::nullopt;
  if (!Unlocked()) return uint8_t{0};
  if (index == kBankA) return bank_;
  if (index == kBankB) return bankB_;
  if (index == kControl) return control_;
  return uint8_t{0};
}

void Paradise::OnModeSet() {
  lock_ = 0;  // the BIOS locks the extended registers again
  bank_ = 0;
  bankB_ = 0;
  control_ = 0;
  Decode();
}

void Paradise::Decode() {
  // Without the split (PR1 bit 3) PR0A maps the whole window; with it the
  // window decode picks the register by the address.
  uint32_t base = Split() ? 0 : bank_ * k4K;
  SetBanks(base, base);
}

uint32_t Paradise::DecodeWindow(uint32_t address, uint32_t& offset) const {
  uint32_t run = SvgaChip::DecodeWindow(address, offset);
  if (run == 0 || !Split()) return run;
  // Each half of the window has its own bank: a run ends at the half.
  const bool lower = offset < 0x8000;
  if (lower) run = std::min(run, 0x8000 - offset);
  offset += (lower ? bankB_ : bank_) * k4K;
  return run;
}

}  // namespace machine
