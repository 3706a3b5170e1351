/*
 * Emulates bank switching on a chip where one sequencer index reaches two registers, chosen by
 * newMode_. Reading index 0Bh sets that flag and writing it clears it, so a program has to read
 * the version before it can set the bank through 0Eh. Register writes and mode sets end in Decode
 * when they touch a bank.
 */
#include "machine/svga_trident.h"

namespace machine {
namespace {

using F = PixelFormat;
constexpr uint8_t kVersion = 0x0B;
constexpr uint8_t kBank = 0x0E;
constexpr uint8_t kBankControl = 0x0F;
constexpr uint8_t kSeparateReadBank = 0x01;
constexpr uint8_t kInvertedBit = 0x02;
constexpr uint32_t k64K = 0x10000;

std::vector<ChipMode> TridentModes(bool is8900) {
  std::vector<ChipMode> modes = {
      {0x5B, 800, 600, F::kPlanar4, 100},
      {0x5F, 1024, 768, F::kPlanar4, 128},
      {0x5C, 640, 400, F::kLinear8, 640},
      {0x5D, 640, 480, F::kLinear8, 640},
  };
  // 1024 x 768 at one byte a pixel takes 786,432 bytes, more than the 512 KB of the smaller chip.
  if (is8900) {
    modes.push_back({0x5E, 800, 600, F::kLinear8, 800});
    modes.push_back({0x62, 1024, 768, F::kLinear8, 1024});
  }
  return modes;
}

}  // namespace

Trident::Trident(Machine& machine, bool is8900)
    : SvgaChip(machine, is8900 ? 1024 * 1024 : 512 * 1024, TridentModes(is8900)), is8900_(is8900) {}

bool Trident::ExtOut(uint16_t port, uint8_t value) {
  if (port == 0x3C5) {
    if (SeqIndex() == kVersion) {
      newMode_ = false;
      return true;
    }
    if (SeqIndex() == kBank) {
      if (newMode_) {
        // The field holds the true bank number, so a later read returns the flipped form: writing
        // 06h stores and reads back 04h.
        writeBank_ = static_cast<uint8_t>(value ^ kInvertedBit);
        Decode();
      } else {
        oldModeControl_ = value;
      }
      return true;
    }
    return false;
  }
  if (port == 0x3CF && (GcIndex() == kBank || GcIndex() == kBankControl)) {
    // Taken in either register set, unlike the sequencer's bank.
    if (GcIndex() == kBank) readBank_ = static_cast<uint8_t>(value ^ kInvertedBit);
    if (GcIndex() == kBankControl) bankControl_ = value;
    Decode();
    return true;
  }
  return false;
}

std::optional<uint8_t> Trident::ExtIn(uint16_t port) {
  if (port == 0x3C5) {
    if (SeqIndex() == kVersion) {
      newMode_ = true;
      return static_cast<uint8_t>(is8900_ ? 0x03 : 0x02);
    }
    if (SeqIndex() == kBank) return newMode_ ? writeBank_ : oldModeControl_;
    return std::nullopt;
  }
  if (port == 0x3CF && GcIndex() == kBank) return readBank_;
  if (port == 0x3CF && GcIndex() == kBankControl) return bankControl_;
  return std::nullopt;
}

void Trident::OnModeSet() {
  // The BIOS leaves the chip in the old register set.
  newMode_ = false;
  writeBank_ = 0;
  readBank_ = 0;
  // With bit 0 clear, reads follow the write bank again.
  bankControl_ = 0;
  Decode();
}

void Trident::Decode() {
  uint32_t write = writeBank_ & 0x0Fu;
  // Without a separate read bank one register moves both reads and writes.
  uint32_t read = (bankControl_ & kSeparateReadBank) ? (readBank_ & 0x0Fu) : write;
  SetBanks(read * k64K, write * k64K);
}

}  // namespace machine
