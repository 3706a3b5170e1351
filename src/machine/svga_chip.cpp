/*
 * Layers a chip's extended modes and registers over the plain VGA. Port accesses are offered to
 * the derived chip, mode numbers are looked up in its table before the standard one, and once
 * hooked, int 10h calls reach the chip before the video BIOS. extended_ and pending_ point into
 * modes_, and infos_ runs parallel to it, so replacing the table means renewing all of them.
 */
#include "machine/svga_chip.h"

#include "machine/fault.h"
#include "machine/machine.h"
#include "machine/video_bios.h"

namespace machine {
namespace {

constexpr uint8_t kAttributePlaneEnable = 0x12;

const VgaRegisterSet& StandardRegisters(uint16_t number) {
  for (const VideoModeInfo& m : StandardVgaModes()) {
    if (m.number == number) return *m.registers;
  }
  throw MachineFault("the VGA lacks a standard mode a chip builds on");
}

}  // namespace

SvgaChip::SvgaChip(Machine& machine, uint32_t videoMemoryBytes, std::vector<ChipMode> modes)
    : Vga(machine, videoMemoryBytes), modes_(std::move(modes)) {
  // Extended 16-colour modes start from mode 12h's registers, packed and
  // direct-colour ones from mode 13h's (chain-4); the chip's own registers
  // and the picture's geometry do the rest.
  planarRegisters_ = StandardRegisters(0x12);
  twoColourRegisters_ = planarRegisters_;
  // With only plane 0 enabled, a pixel can select just colours 0 and 1.
  twoColourRegisters_.attribute[kAttributePlaneEnable] = 0x01;
  packedRegisters_ = StandardRegisters(0x13);
  BuildModeInfos();
}

SvgaChip::~SvgaChip() {
  if (previousInt10_) machine_.Interrupts().Set(0x10, previousInt10_);
}

void SvgaChip::BuildModeInfos() {
  infos_.clear();
  infos_.reserve(modes_.size());
  for (const ChipMode& m : modes_) {
    VideoModeInfo info{};
    info.number = m.number;
    info.text = false;
    info.width = m.width;
    info.height = m.height;
    info.columns = m.width / 8;
    // Whole text rows only: 800x600 gives 100 columns and 37 rows, with 8 lines left over.
    info.rows = m.height / 16;
    info.charHeight = 16;
    info.segment = 0xA000;
    info.pageBytes = static_cast<uint32_t>(m.pitch) * m.height;
    info.pages = 1;
    info.bitsPerPixel = BitsPerPixel(m);
    bool planar = m.format == PixelFormat::kPlanar4;
    info.palette = planar ? DefaultPalette::kEga : DefaultPalette::kVga256;
    info.registers = !planar                 ? &packedRegisters_
                     : m.planesShown == 0x01 ? &twoColourRegisters_
                                             : &planarRegisters_;
    infos_.push_back(info);
  }
}

void SvgaChip::ReplaceModes(std::vector<ChipMode> modes) {
  // The number is saved first because the pointer refers to the table about to be replaced.
  uint16_t current = extended_ ? extended_->number : 0;
  modes_ = std::move(modes);
  extended_ = nullptr;
  pending_ = nullptr;
  BuildModeInfos();
  // A chip-call lookup matches modes of either kind, so the current mode is found however it was
  // set; null if the new table lacks it.
  if (current) extended_ = FindChipMode(current, ModeCall::kChipCall);
}

uint8_t SvgaChip::In(uint16_t port) {
  if (std::optional<uint8_t> v = ExtIn(port)) return *v;
  return Vga::In(port);
}

void SvgaChip::Out(uint16_t port, uint8_t value) {
  // Index writes reach the VGA first, so that the chip sees the new index.
  bool indexPort = port == 0x3C4 || port == 0x3CE || port == 0x3D4 || port == 0x3B4;
  if (indexPort) Vga::Out(port, value);
  bool taken = ExtOut(port, value);
  // An index write has already reached the VGA, whatever the chip answered; other writes go there
  // only if the chip declined them.
  if (!indexPort && !taken) Vga::Out(port, value);
}

const ChipMode* SvgaChip::FindChipMode(uint16_t number, ModeCall call,
                                       std::optional<PixelFormat> format) const {
  for (const ChipMode& m : modes_) {
    if (m.number != number) continue;
    // Hides chip-call modes from a plain AH = 00h; the reverse is allowed, so a chip call finds
    // both kinds.
    if (call == ModeCall::kSetMode && m.call != ModeCall::kSetMode) continue;
    if (format && m.format != *format) continue;
    return &m;
  }
  return nullptr;
}

const ChipMode* SvgaChip::Lookup(uint16_t number) const {
  // The pending mode wins, which lets a chip call reach modes the plain lookup hides and choose
  // between entries sharing a number.
  if (pending_ && pending_->number == number) return pending_;
  return FindChipMode(number, ModeCall::kSetMode);
}

const VideoModeInfo* SvgaChip::FindMode(uint16_t number) const {
  if (const ChipMode* m = Lookup(number)) {
    // The element's position in modes_ is its index in infos_, so the pointer must lead into the
    // table, not to a copy.
    return &infos_[static_cast<size_t>(m - modes_.data())];
  }
  return Vga::FindMode(number);
}

bool SvgaChip::SetMode(uint16_t number) {
  if (const ChipMode* m = Lookup(number)) {
    ProgramRegisters(*infos_[static_cast<size_t>(m - modes_.data())].registers);
    // Set before OnModeSet, so that the chip's hook already sees the new mode and its pitch.
    extended_ = m;
    // The whole memory starts cleared, not only the first 64 KB.
    vram_.Clear();
    OnModeSet();
    return true;
  }
  // A number the VGA refuses leaves extended_ and the chip's registers as they were.
  if (!Vga::SetMode(number)) return false;
  extended_ = nullptr;
  OnModeSet();
  return true;
}

Scanout SvgaChip::CurrentScanout() const {
  if (!extended_) return Vga::CurrentScanout();
  Scanout s;
  s.format = extended_->format;
  s.width = extended_->width;
  s.height = extended_->height;
  s.lineRepeat = 1;
  s.start = 0;
  s.rowStride = DisplayPitch();
  s.addressing = Crtc::AddressMode::kByte;
  return s;
}

void SvgaChip::SetBanks(uint32_t readBase, uint32_t writeBase) {
  readBase_ = readBase;
  writeBase_ = writeBase;
}

void SvgaChip::SetExtendedMode(const ChipMode& mode) {
  // The video BIOS passes on only a number, so the exact table entry travels in pending_. It is
  // cleared afterwards so that later plain mode sets use the normal lookup.
  pending_ = &mode;
  machine_.Video().SetModeNumber(mode.number, true);
  pending_ = nullptr;
}

bool SvgaChip::SetModeByNumber(uint8_t number) { return machine_.Video().SetMode(number); }

uint8_t SvgaChip::CurrentBiosMode() {
  Registers r;
  r.ax = 0x0F00;
  machine_.Intr(0x10, r);
  return r.AL();
}

void SvgaChip::HookVideoBios() {
  // Must run after the video BIOS has installed its handler, since calls the chip declines go to
  // the vector found here, which the destructor also puts back.
  previousInt10_ = machine_.Interrupts().Get(0x10);
  InterruptVector previous = previousInt10_;
  machine_.Interrupts().Set(0x10, [this, previous](Registers& regs) {
    if (ChipInt10(regs)) return;
    if (previous) (*previous)(regs);
  });
}

void SvgaChip::ClaimPorts(uint16_t first, uint16_t last) { machine_.Io().Claim(first, last, this); }

void SvgaChip::PutRomBytes(uint32_t offset, const void* bytes, size_t count) {
  machine_.Mem().LoadRom(Memory::kVideoRomStart + offset, bytes, count);
}

}  // namespace machine
