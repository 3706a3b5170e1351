#include "machine/svga_video7.h"

#include "machine/machine.h"

namespace machine {
namespace {

using F = PixelFormat;
constexpr ModeCall kCall = ModeCall::kChipCall;
constexpr uint8_t kUnlockIndex = 0x06;
constexpr uint8_t kUnlockValue = 0xEA;
constexpr uint8_t kLockValue = 0xAE;
constexpr uint8_t kBankBit0 = 0xF9;
constexpr uint8_t kBankHigh = 0xF6;
constexpr uint8_t kCompat = 0xFC;
constexpr uint8_t kCompatExtendedBanking = 0x04;
constexpr uint32_t k64K = 0x10000;

}  // namespace

// 512 KB; the extended modes are reached through 6F05h only.
VideoSeven::VideoSeven(Machine& machine)
    : SvgaChip(machine, 512 * 1024,
               {
                   {0x63, 1024, 768, F::kPlanar4, 128, kCall, 0x01},
                   {0x61, 720, 540, F::kPlanar4, 90, kCall},
                   {0x62, 800, 600, F::kPlanar4, 100, kCall},
                   {0x65, 1024, 768, F::kPlanar4, 128, kCall},
                   {0x66, 640, 400, F::kLinear8, 640, kCall},
                   {0x67, 640, 480, F::kLinear8, 640, kCall},
                   {0x69, 800, 600, F::kLinear8, 800, kCall},
               }) {}

bool VideoSeven::ExtOut(uint16_t port, uint8_t value) {
  if (port == 0x3C2) {
    Decode();
    return false;  // the VGA's own misc register too
  }
  if (port != 0x3C5) return false;
  uint8_t index = SeqIndex();
  if (index == kUnlockIndex) {
    if (value == kUnlockValue) unlocked_ = true;
    if (value == kLockValue) unlocked_ = false;
    return true;
  }
  if (index < 0x80) return false;
  if (!unlocked_) return true;  // locked extended registers ignore writes
  if (index == kBankBit0) bankBit0_ = value;
  if (index == kBankHigh) bankHigh_ = value;
  if (index == kCompat) compat_ = value;
  Decode();
  return true;
}

std::optional<uint8_t> VideoSeven::ExtIn(uint16_t port) {
  if (port != 0x3C5) return std::nullopt;
  uint8_t index = SeqIndex();
  if (index == kUnlockIndex) return static_cast<uint8_t>(unlocked_ ? 1 : 0);
  if (index < 0x80) return std::nullopt;
  if (!unlocked_) return uint8_t{0xFF};
  if (index == kBankBit0) return bankBit0_;
  if (index == kBankHigh) return bankHigh_;
  if (index == kCompat) return compat_;
  return uint8_t{0};
}

void VideoSeven::Decode() {
  // Bank bits 3-2 from F6h (write: bits 1-0, read: bits 3-2), bit 1 from
  // the misc page bit, bit 0 from F9h. The last two count only in the
  // extended modes, where the BIOS sets FCh bit 2.
  bool extended = (compat_ & kCompatExtendedBanking) != 0;
  uint32_t low = extended ? (((MiscOutput() >> 5) & 1u) << 1) | (bankBit0_ & 1u) : 0;
  uint32_t write = ((bankHigh_ & 3u) << 2) | low;
  uint32_t read = (((bankHigh_ >> 2) & 3u) << 2) | low;
  SetBanks(read * k64K, write * k64K);
}

void VideoSeven::OnModeSet() {
  bankBit0_ = 0;
  bankHigh_ = 0;
  compat_ = ExtendedMode() ? kCompatExtendedBanking : 0;
  // In its extended modes the BIOS leaves the page bit, a bank bit there,
  // clear: the window starts at bank 0.
  if (ExtendedMode()) misc_ = static_cast<uint8_t>(misc_ & ~0x20);
  Decode();
}

bool VideoSeven::ChipInt10(Registers& regs) {
  switch (regs.ax) {
    case 0x6F00:
      regs.bx = 0x5637;  // "V7"
      return true;
    case 0x6F04: {
      const ChipMode* m = ExtendedMode();
      Registers q;
      q.ax = 0x0F00;
      machine_.Intr(0x10, q);
      regs.SetAL(m ? static_cast<uint8_t>(m->number) : q.AL());
      regs.bx = m ? m->width : 0;
      regs.cx = m ? m->height : 0;
      return true;
    }
    case 0x6F05: {
      uint8_t number = regs.BL();
      if (const ChipMode* m = FindChipMode(number, ModeCall::kChipCall)) {
        SetExtendedMode(*m);
      } else {
        SetModeByNumber(number);
      }
      regs.ax = 0;  // AX and BL are not preserved
      regs.SetBL(0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace machine
