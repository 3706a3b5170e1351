// The common part of the Super-VGA chips: a VGA with more video memory, a
// table of extended modes, banked access to that memory through the A000h
// window, and the picture of the extended modes. Each chip derives from it
// and adds only its extended registers, its bank decoding and its BIOS
// calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/interrupts.h"
#include "machine/registers.h"
#include "machine/vga.h"

namespace machine {

// How a mode of a chip is reached.
enum class ModeCall : uint8_t {
  kSetMode,   // int 10h AH = 00h (and the chip's own call, where it has one)
  kChipCall,  // only the chip's own call (Video Seven 6F05h, HiColor 10F0h, VESA 4F02h)
};

struct ChipMode {
  uint16_t number;
  uint16_t width, height;
  PixelFormat format;  // kPlanar4, kLinear8 or one of the direct-colour formats
  uint16_t pitch;      // bytes per line (per plane in planar modes)
  ModeCall call = ModeCall::kSetMode;
  uint8_t planesShown = 0x0F;  // 01h: a two-colour mode showing plane 0 only
};

constexpr int BitsPerPixel(const ChipMode& m) {
  switch (m.format) {
    case PixelFormat::kPlanar4:
      return m.planesShown == 0x01 ? 1 : 4;
    case PixelFormat::kRgb555:
      return 15;
    case PixelFormat::kRgb565:
      return 16;
    case PixelFormat::kRgb24:
    case PixelFormat::kBgr24:
      return 24;
    default:
      return 8;
  }
}

class SvgaChip : public Vga {
 public:
  SvgaChip(Machine& machine, uint32_t videoMemoryBytes, std::vector<ChipMode> modes);
  ~SvgaChip() override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  const VideoModeInfo* FindMode(uint16_t number) const override;
  bool SetMode(uint16_t number) override;
  Scanout CurrentScanout() const override;

  // Puts the chip's own int 10h functions in front of the video BIOS.
  void HookVideoBios();

  // The extended mode on screen, or null in a standard VGA mode.
  const ChipMode* ExtendedMode() const { return extended_; }
  const std::vector<ChipMode>& Modes() const { return modes_; }

 protected:
  // The chip's extended registers. ExtOut returns true when it took the
  // write (the VGA does not see it); ExtIn answers the ports and indexes it
  // owns. The indexes are the VGA's, already set by the index writes.
  virtual bool ExtOut(uint16_t port, uint8_t value) { return false; }
  virtual std::optional<uint8_t> ExtIn(uint16_t port) { return std::nullopt; }
  // The chip's own int 10h functions; true when handled.
  virtual bool ChipInt10(Registers& regs) { return false; }
  // A mode was set: the chip's registers are as its BIOS leaves them.
  virtual void OnModeSet() {}
  // Bytes per line as the chip shows them (the mode's, unless the chip
  // lets the program change it).
  virtual uint32_t DisplayPitch() const { return extended_ ? extended_->pitch : 0; }

  uint32_t ReadBank() const override { return readBase_; }
  uint32_t WriteBank() const override { return writeBase_; }
  // Packed Super-VGA modes address the memory linearly.
  bool ChainFourLinear() const override { return extended_ != nullptr; }

  // Bank bases in bytes of window address space: added to the offset in
  // the window, before the planar expansion in 16-colour modes.
  void SetBanks(uint32_t readBase, uint32_t writeBase);

  // The mode of the table with that number reached by that call (and, when
  // given, in that format).
  const ChipMode* FindChipMode(uint16_t number, ModeCall call,
                               std::optional<PixelFormat> format = {}) const;
  // Sets a mode of the table through the video BIOS, as the chip's own
  // call does.
  void SetExtendedMode(const ChipMode& mode);
  // Another layout of the same memory (a HiColor DAC switched between 15
  // and 16 bits): nothing is cleared or reset.
  void ChangeExtendedFormat(const ChipMode& mode) { extended_ = &mode; }
  // Int 10h AH = 00h through the video BIOS.
  bool SetModeByNumber(uint8_t number);
  void ReplaceModes(std::vector<ChipMode> modes);

  uint8_t SeqIndex() const { return seq_.index; }
  uint8_t GcIndex() const { return gc_.index; }
  uint8_t CrtcIndex() const { return crtc_.index; }
  // The mode number AH = 0Fh reports.
  uint8_t CurrentBiosMode();

  // Ports outside the VGA's range that the chip answers (ATI 1CEh/1CFh).
  void ClaimPorts(uint16_t first, uint16_t last);
  // The video BIOS ROM: bytes the chip's detection looks for.
  void PutRomBytes(uint32_t offset, const void* bytes, size_t count);

 private:
  void BuildModeInfos();
  const ChipMode* Lookup(uint16_t number) const;

  std::vector<ChipMode> modes_;
  std::vector<VideoModeInfo> infos_;  // one per mode, for the video BIOS
  VgaRegisterSet planarRegisters_{}, twoColourRegisters_{}, packedRegisters_{};
  const ChipMode* extended_ = nullptr;
  // While a chip call sets a mode: which of the modes with that number.
  const ChipMode* pending_ = nullptr;
  uint32_t readBase_ = 0, writeBase_ = 0;
  InterruptVector previousInt10_;
};

}  // namespace machine
