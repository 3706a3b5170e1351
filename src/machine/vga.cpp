/*
 * Carries CPU accesses to the video window and the VGA ports into the register groups and the
 * planar memory. A window address passes through DecodeWindow, gets the read or write bank added,
 * and is then split into plane and plane offset according to the sequencer and graphics registers.
 * Block transfers take shortcuts where those registers allow and otherwise go byte by byte. Data
 * ports and mode sets both use the virtual register hooks, so a derived chip sees either kind of
 * write. Reads of input status 1 also move virtual time and poll the machine.
 */
#include "machine/vga.h"
#include "machine/vga_ports.h"

#include <algorithm>
#include <chrono>

#include "machine/machine.h"

namespace machine {

namespace {

// The beam as input status 1 shows it: a 70 Hz frame of 449 lines (31.8 us
// each), 400 of them displayed, vertical retrace in lines 412-413. In
// virtual time every read moves the beam by half a line, so display enable
// toggles from read to read, a retrace wait takes a frame's worth of reads,
// and each frame moves the virtual clock by its 14.3 ms. In real time the
// beam follows the clock.
constexpr uint32_t kLinesPerFrame = 449;
constexpr uint32_t kDisplayedLines = 400;
constexpr uint32_t kRetraceFirstLine = 412;
constexpr uint32_t kRetraceLines = 2;
constexpr uint64_t kFrameMicros = 14286;
// Two reads per line, one in the displayed half and one in the blank half: 898 for a frame.
constexpr uint32_t kReadsPerFrame = 2 * kLinesPerFrame;
constexpr uint32_t kPollEveryReads = 64;

enum Status1Bits : uint8_t { kDisplayInactive = 0x01, kVerticalRetrace = 0x08 };

}  // namespace

// Registers this object for the memory window and the ports; the destructor undoes both, so
// neither keeps a pointer to a dead adapter. The single attribute write is taken as an index, and
// the flip-flop is then reset so that a program's first write to the port is an index again.
Vga::Vga(Machine& machine, uint32_t videoMemoryBytes) : machine_(machine), vram_(videoMemoryBytes) {
  machine_.Mem().AttachVideoWindow(this);
  // The VGA decodes 3B0h-3BFh, 3C0h-3CFh and 3D0h-3DFh.
  machine_.Io().Claim(0x3B0, 0x3DF, this);
  attr_.Write(AttributeController::kPaletteAddressSource);
  attr_.ResetFlipFlop();
}

Vga::~Vga() {
  machine_.Io().Release(this);
  machine_.Mem().AttachVideoWindow(nullptr);
}

// ---- CPU window ------------------------------------------------------------

uint32_t Vga::DecodeWindow(uint32_t address, uint32_t& offset) const {
  // With a window of 8000h bytes at B8000h, address BFFFFh gives offset 7FFFh and a length of 1.
  // On a return of 0 the offset is not set, so callers must test the result before using it.
  GraphicsController::WindowRange w = gc_.Window();
  if (address < w.base || address >= w.base + w.size) return 0;
  offset = address - w.base;
  return w.base + w.size - address;
}

uint8_t Vga::ReadWindow(uint32_t address) {
  uint32_t offset;
  if (!DecodeWindow(address, offset)) return 0xFF;
  return ReadVideo(offset + ReadBank());
}

void Vga::WriteWindow(uint32_t address, uint8_t value) {
  uint32_t offset;
  if (DecodeWindow(address, offset)) WriteVideo(offset + WriteBank(), value);
}

// Each pass handles the run that DecodeWindow reports as consecutive. Bytes outside the map
// advance one at a time, so a block that starts below the window picks it up at its base.
void Vga::ReadWindowBlock(uint32_t address, uint8_t* out, size_t count) {
  while (count > 0) {
    uint32_t offset;
    const size_t n = std::min<size_t>(count, DecodeWindow(address, offset));
    if (n == 0) {
      *out++ = 0xFF;  // outside the memory map
      ++address;
      --count;
      continue;
    }
    // n is at least 1 here, which ReadVideoSpan relies on.
    ReadVideoSpan(offset + ReadBank(), out, n);
    address += static_cast<uint32_t>(n);
    out += n;
    count -= n;
  }
}

void Vga::WriteWindowBlock(uint32_t address, const uint8_t* in, size_t count) {
  while (count > 0) {
    uint32_t offset;
    const size_t n = std::min<size_t>(count, DecodeWindow(address, offset));
    if (n == 0) {  // outside the memory map: the byte is lost
      ++address;
      ++in;
      --count;
      continue;
    }
    WriteVideoSpan(offset + WriteBank(), in, n);
    address += static_cast<uint32_t>(n);
    in += n;
    count -= n;
  }
}

// Hands out a pointer for the caller to write through directly. The conditions are tested only
// now, so the pointer must not be used after a change of the registers or the write bank. Null
// means that the bytes have to take the ordinary write path.
uint8_t* Vga::WindowWriteSpan(uint32_t address, size_t count) {
  uint32_t offset;
  // Only where WriteVideoSpan would copy the bytes as they are into the
  // linear array, and the span neither leaves the window nor wraps.
  if (count == 0 || DecodeWindow(address, offset) < count) return nullptr;
  if (!gc_.WritesBytesUnchanged() || !seq_.ChainFour() || seq_.MapMask() != 0x0F ||
      !ChainFourLinear())
    return nullptr;
  const uint32_t at = offset + WriteBank();
  // The first test guarantees that the subtraction cannot wrap, and comparing count with the
  // remainder avoids a sum that could overflow.
  if (at >= vram_.SizeBytes() || count > vram_.SizeBytes() - at) return nullptr;
  return vram_.LinearSpan(at);
}

// Chain-4 takes the plane from the low two bits: offset 5 is plane 1 at plane offset 4, or at 1
// when the chip maps linearly. In odd/even mode bit 1 of the read map picks the pair of planes and
// the address bit picks one of the two. The graphics controller receives all four planes, not just
// the one asked for, because a read also fills the latches.
uint8_t Vga::ReadVideo(uint32_t offset) {
  int plane;
  uint32_t planeOffset;
  if (seq_.ChainFour()) {
    plane = static_cast<int>(offset & 3);
    planeOffset = ChainFourOffset(offset);
  } else if (gc_.OddEvenReads()) {
    plane = (gc_.ReadMap() & 2) | static_cast<int>(offset & 1);
    planeOffset = offset & ~1u;
  } else {
    plane = gc_.ReadMap();
    planeOffset = offset;
  }
  return gc_.Read(vram_.Planes(planeOffset), plane);
}

// The address can only narrow the map mask. In chain-4, offset 5 leaves at most plane 1 (mask
// 02h); in odd/even mode, odd addresses reach planes 1 and 3 (0Ah) and even ones planes 0 and 2
// (05h).
void Vga::WriteVideo(uint32_t offset, uint8_t value) {
  uint8_t planes = seq_.MapMask();
  uint32_t planeOffset = offset;
  if (seq_.ChainFour()) {
    planes &= static_cast<uint8_t>(1u << (offset & 3));
    planeOffset = ChainFourOffset(offset);
  } else if (seq_.OddEvenWrites()) {
    planes &= (offset & 1) ? 0x0A : 0x05;
    planeOffset = offset & ~1u;
  }
  if (planes == 0) return;
  vram_.StorePlanes(planeOffset, gc_.Write(value), planes);
}

// Count must be at least 1, since the last byte is split off by subtraction. The shortcuts read
// planes without touching the latches, which is harmless because the closing ReadVideo loads them.
void Vga::ReadVideoSpan(uint32_t offset, uint8_t* out, size_t count) {
  // Read mode 0 returns one plane's byte; the last byte goes through
  // ReadVideo so that the latches end as the byte loop leaves them.
  const size_t direct = count - 1;
  // Compare mode builds its result from several planes, so no single plane byte can stand in for
  // it and that case goes through ReadVideo.
  if (!gc_.ReadModeCompare()) {
    if (seq_.ChainFour() && ChainFourLinear()) {
      vram_.ReadLinear(offset, out, direct);
    } else if (seq_.ChainFour()) {
      for (size_t i = 0; i < direct; ++i) {
        const uint32_t o = offset + static_cast<uint32_t>(i);
        out[i] = vram_.Plane(static_cast<int>(o & 3), o & ~3u);
      }
    } else if (!gc_.OddEvenReads()) {
      const int plane = gc_.ReadMap();
      for (size_t i = 0; i < direct; ++i) {
        out[i] = vram_.Plane(plane, offset + static_cast<uint32_t>(i));
      }
    } else {
      for (size_t i = 0; i < direct; ++i) out[i] = ReadVideo(offset + static_cast<uint32_t>(i));
    }
  } else {
    for (size_t i = 0; i < direct; ++i) out[i] = ReadVideo(offset + static_cast<uint32_t>(i));
  }
  out[direct] = ReadVideo(offset + static_cast<uint32_t>(direct));
}

// The shortcuts need a write mode that stores CPU bytes unaltered. Chain-4 also needs the full map
// mask, as a partial one would drop some of the bytes; that case and odd/even writes fall through
// to the loop at the end.
void Vga::WriteVideoSpan(uint32_t offset, const uint8_t* in, size_t count) {
  const uint8_t planes = seq_.MapMask();
  if (gc_.WritesBytesUnchanged()) {
    if (seq_.ChainFour() && planes == 0x0F) {
      if (ChainFourLinear()) {
        vram_.WriteLinear(offset, in, count);
      } else {
        for (size_t i = 0; i < count; ++i) {
          const uint32_t o = offset + static_cast<uint32_t>(i);
          vram_.SetPlane(static_cast<int>(o & 3), o & ~3u, in[i]);
        }
      }
      return;
    }
    if (!seq_.ChainFour() && !seq_.OddEvenWrites()) {
      // Planar: the byte goes to every plane the map mask enables.
      for (size_t i = 0; i < count; ++i) {
        // The multiplication copies the byte into all four plane positions, A5h becoming
        // A5A5A5A5h, and the mask then chooses which are stored.
        vram_.StorePlanes(offset + static_cast<uint32_t>(i), in[i] * 0x01010101u, planes);
      }
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) WriteVideo(offset + static_cast<uint32_t>(i), in[i]);
}

// ---- Ports -----------------------------------------------------------------

uint8_t Vga::ReadSequencer(uint8_t index) {
  // The index port stores the full byte, so indices past the standard set do arrive here: they
  // read as FFh and writes to them are dropped. The graphics and CRTC hooks do the same, and a
  // chip's override catches its own indices first.
  return index < Sequencer::kStandardCount ? seq_.regs[index] : 0xFF;
}

void Vga::WriteSequencer(uint8_t index, uint8_t value) {
  if (index < Sequencer::kStandardCount) seq_.regs[index] = value;
}

uint8_t Vga::ReadGraphics(uint8_t index) {
  return index < GraphicsController::kStandardCount ? gc_.regs[index] : 0xFF;
}

void Vga::WriteGraphics(uint8_t index, uint8_t value) {
  if (index < GraphicsController::kStandardCount) gc_.regs[index] = value;
}

uint8_t Vga::ReadCrtc(uint8_t index) {
  return index < Crtc::kStandardCount ? crtc_.regs[index] : 0xFF;
}

void Vga::WriteCrtc(uint8_t index, uint8_t value) {
  if (index < Crtc::kStandardCount) crtc_.Write(index, value);
}

uint8_t Vga::InputStatus1() {
  attr_.ResetFlipFlop();
  Clock& clock = machine_.Time();
  ++statusReads_;
  uint32_t line;
  bool blankHalf;  // the horizontal blank part of the line
  if (clock.GetKind() == Clock::Kind::kVirtual) {
    const uint32_t phase = statusReads_ % kReadsPerFrame;
    line = phase / 2;
    blankHalf = phase & 1;
    if (phase == 0) {
      // The clock takes whole milliseconds, so the remainder is carried over: three frames advance
      // it by 14 ms each and the fourth by 15.
      frameMicros_ += kFrameMicros;
      clock.Advance(frameMicros_ / 1000);
      frameMicros_ %= 1000;
    }
  } else {
    auto microsNow = [] {
      auto now = std::chrono::steady_clock::now().time_since_epoch();
      return static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    };
    uint64_t us = microsNow();
    // A program that keeps reading with nothing done between waits for the
    // vertical state to change: it sleeps until shortly before the change
    // (the rest it spins, so that the short retrace is not overslept).
    constexpr int kSpinningReads = 3;
    constexpr uint64_t kWakeEarlyMicros = 300;
    const uint64_t activity = machine_.Activity();
    // Any activity between two reads starts the count again, so a program that works while it
    // polls is not put to sleep. The fourth read of a quiet run is the first that may sleep.
    quietStatusReads_ = activity == statusActivity_ ? quietStatusReads_ + 1 : 0;
    statusActivity_ = activity;
    if (quietStatusReads_ >= kSpinningReads) {
      const uint64_t inFrame = us % kFrameMicros;
      // Retrace runs from 13108 to 13172 microseconds into the frame. A quiet read at 5000 sleeps
      // 13108 - 5000 - 300 = 7808 microseconds. Within the retrace the next change is less than
      // 300 away, so it just spins.
      const uint64_t retraceStart = kRetraceFirstLine * kFrameMicros / kLinesPerFrame;
      const uint64_t retraceEnd =
          (kRetraceFirstLine + kRetraceLines) * kFrameMicros / kLinesPerFrame;
      const uint64_t change = inFrame < retraceStart ? retraceStart
                              : inFrame < retraceEnd ? retraceEnd
                                                     : kFrameMicros;
      // The comparison comes first because the unsigned difference would wrap if the change were
      // nearer than the margin. After a sleep the time is read anew, or the beam would be reported
      // where it was before.
      if (change > inFrame + kWakeEarlyMicros &&
          machine_.PolledRealTime(static_cast<uint32_t>(change - inFrame - kWakeEarlyMicros)))
        us = microsNow();
    }
    line = static_cast<uint32_t>(us % kFrameMicros * kLinesPerFrame / kFrameMicros);
    // Real time is too coarse here for the short horizontal blank, so the blank half alternates
    // with each read and a wait on that bit ends soon.
    blankHalf = statusReads_ & 1;
  }
  // A program can loop on this port without calling anything else, so the polling has to happen
  // from within the read.
  if (statusReads_ % kPollEveryReads == 0) machine_.Poll();
  const bool retrace = line >= kRetraceFirstLine && line < kRetraceFirstLine + kRetraceLines;
  const bool inactive = line >= kDisplayedLines || blankHalf;
  return static_cast<uint8_t>((retrace ? kVerticalRetrace : 0) | (inactive ? kDisplayInactive : 0));
}

uint8_t Vga::In(uint16_t port) {
  const bool mono = MonoPorts();
  switch (port) {
    case vga_port::kAttribute:
      return attr_.ReadIndex();
    case vga_port::kAttributeRead:
      return attr_.ReadData();
    case vga_port::kMiscWrite:
      return 0x10;  // input status 0: switch sense
    case vga_port::kSubsystemEnable:
      return subsystemEnable_;
    case vga_port::kSequencerIndex:
      return seq_.index;
    case vga_port::kSequencerData:
      return ReadSequencer(seq_.index);
    case vga_port::kPixelMask:
      return dac_.PixelMask();
    case vga_port::kDacReadIndex:
      return dac_.State();
    case vga_port::kDacWriteIndex:
      return dac_.WriteIndex();
    case vga_port::kDacData:
      return dac_.ReadData();
    case vga_port::kFeatureRead:
      return featureControl_;
    case vga_port::kMiscRead:
      return misc_;
    case vga_port::kGraphicsIndex:
      return gc_.index;
    case vga_port::kGraphicsData:
      return ReadGraphics(gc_.index);
    case vga_port::kCrtcIndexMono:
    case vga_port::kCrtcIndexColour:
      // The CRTC and status ports exist at two addresses, and bit 0 of the miscellaneous output
      // selects the live set. With the initial 67h the colour address matches and the monochrome
      // one reads FFh; writes to the unselected address are ignored likewise.
      return (port == vga_port::kCrtcIndexMono) == mono ? crtc_.index : 0xFF;
    case vga_port::kCrtcDataMono:
    case vga_port::kCrtcDataColour:
      return (port == vga_port::kCrtcDataMono) == mono ? ReadCrtc(crtc_.index) : 0xFF;
    case vga_port::kStatus1Mono:
    case vga_port::kStatus1Colour:
      return (port == vga_port::kStatus1Mono) == mono ? InputStatus1() : 0xFF;
    default:
      return 0xFF;
  }
}

// Some ports mean something else when written: the input status 1 address sets the feature
// control, and the input status 0 address sets the miscellaneous output. The latter can move the
// CRTC ports from the next access on.
void Vga::Out(uint16_t port, uint8_t value) {
  const bool mono = MonoPorts();
  switch (port) {
    case vga_port::kAttribute:
      attr_.Write(value);
      break;
    case vga_port::kMiscWrite:
      misc_ = value;
      break;
    case vga_port::kSubsystemEnable:
      subsystemEnable_ = value & 0x01;
      break;
    case vga_port::kSequencerIndex:
      seq_.index = value;
      break;
    case vga_port::kSequencerData:
      WriteSequencer(seq_.index, value);
      break;
    case vga_port::kPixelMask:
      dac_.SetPixelMask(value);
      break;
    case vga_port::kDacReadIndex:
      dac_.SetReadIndex(value);
      break;
    case vga_port::kDacWriteIndex:
      dac_.SetWriteIndex(value);
      break;
    case vga_port::kDacData:
      dac_.WriteData(value);
      break;
    case vga_port::kGraphicsIndex:
      gc_.index = value;
      break;
    case vga_port::kGraphicsData:
      WriteGraphics(gc_.index, value);
      break;
    case vga_port::kCrtcIndexMono:
    case vga_port::kCrtcIndexColour:
      if ((port == vga_port::kCrtcIndexMono) == mono) crtc_.index = value;
      break;
    case vga_port::kCrtcDataMono:
    case vga_port::kCrtcDataColour:
      if ((port == vga_port::kCrtcDataMono) == mono) WriteCrtc(crtc_.index, value);
      break;
    case vga_port::kStatus1Mono:
    case vga_port::kStatus1Colour:
      if ((port == vga_port::kStatus1Mono) == mono) featureControl_ = value;
      break;
    default:
      break;
  }
}

// ---- Modes -----------------------------------------------------------------

const VideoModeInfo* Vga::FindMode(uint16_t number) const {
  for (const VideoModeInfo& m : StandardVgaModes()) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

bool Vga::SetMode(uint16_t number) {
  // FindMode is virtual, so a derived adapter's own table is searched here too. The lookup comes
  // before any register write, so an unknown number changes nothing.
  const VideoModeInfo* mode = FindMode(number);
  if (!mode) return false;
  ProgramRegisters(*mode->registers);
  return true;
}

void Vga::ProgramRegisters(const VgaRegisterSet& regs) {
  // The sequencer is held in reset while the clock changes, as a BIOS does.
  WriteSequencer(Sequencer::kReset, 0x01);
  misc_ = regs.misc;
  for (size_t i = 0; i < regs.sequencer.size(); ++i) {
    // The table starts at index 1, because index 0 is the reset register handled around this loop.
    WriteSequencer(static_cast<uint8_t>(i + 1), regs.sequencer[i]);
  }
  WriteSequencer(Sequencer::kReset, 0x03);
  // Unprotect CRTC 00h-07h first.
  WriteCrtc(Crtc::kVerticalRetraceEnd,
            static_cast<uint8_t>(regs.crtc[Crtc::kVerticalRetraceEnd] & 0x7F));
  // Ascending order loads 00h-07h before the retrace end register gets its table value, so a
  // protect bit in that value cannot block them.
  for (size_t i = 0; i < regs.crtc.size(); ++i) WriteCrtc(static_cast<uint8_t>(i), regs.crtc[i]);
  // Index and data share one port and alternate, so the flip-flop must be in a known state before
  // the pairs begin.
  attr_.ResetFlipFlop();
  for (size_t i = 0; i < regs.attribute.size(); ++i) {
    attr_.Write(static_cast<uint8_t>(i));
    attr_.Write(regs.attribute[i]);
  }
  attr_.Write(AttributeController::kColourSelect);
  attr_.Write(0x00);
  // Writes an index alone, with the bit that gives the palette back to the display; the loop's
  // indices had it clear. The reset that follows makes the next write an index and not data for
  // this one.
  attr_.Write(AttributeController::kPaletteAddressSource);
  attr_.ResetFlipFlop();
  for (size_t i = 0; i < regs.graphics.size(); ++i) {
    WriteGraphics(static_cast<uint8_t>(i), regs.graphics[i]);
  }
  // A mask left by a program would otherwise go on hiding bits of the pixel values in the new
  // mode.
  dac_.SetPixelMask(0xFF);
}

}  // namespace machine
