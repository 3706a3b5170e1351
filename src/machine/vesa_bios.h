// A Super-VGA board with a VESA BIOS extension (VBE 1.2): its modes are
// reached through 4F02h, described by 4F01h and listed by 4F00h; its one
// window (A, at A000h, readable and writable) moves in steps of the window
// granularity through 4F05h.
#pragma once

#include <vector>

#include "machine/svga_chip.h"

namespace machine {

class VesaBoard : public SvgaChip {
 public:
  static constexpr uint16_t kGranularityKb = 4;
  static constexpr uint16_t kWindowKb = 64;

  explicit VesaBoard(Machine& machine);

  // The mode numbers 4F00h lists (by default every mode of the board,
  // 100h-118h). A listed number the board lacks is listed all the same, as
  // buggy BIOSes do; 4F01h then refuses it.
  void SetModeList(std::vector<uint16_t> list) { modeList_ = std::move(list); }
  // Adds a mode the board offers beyond the standard numbers.
  void AddMode(const ChipMode& mode);

 protected:
  bool ChipInt10(Registers& regs) override;
  void OnModeSet() override;

 private:
  void ControllerInfo(Registers& regs);
  void ModeInfo(Registers& regs);
  void SetVesaMode(Registers& regs);
  void WindowControl(Registers& regs);

  std::vector<uint16_t> modeList_;
  uint16_t windowPosition_ = 0;  // in granularity units
  uint16_t currentVesaMode_ = 0;
};

}  // namespace machine
