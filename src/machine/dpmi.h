// A DPMI host as far as the program needs one: selectors for real-mode
// segments (the screen segments, the BIOS data area), blocks of conventional
// memory below 640 KB, and interrupt 31h with functions 0002h, 0006h, 0100h,
// 0101h and 0300h (simulate a real-mode interrupt, with a real-mode stack).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "machine/registers.h"

namespace machine {

class Machine;
class Memory;

// What a selector stands for: a base linear address and a limit (the largest
// valid offset). Offsets beyond the limit fault, as a general protection
// fault would.
struct Descriptor {
  uint32_t base = 0;
  uint32_t limit = 0xFFFF;
};

// A window on memory through one selector, with its limit checked on every
// access.
class Segment {
 public:
  Segment(Memory& memory, Descriptor descriptor) : memory_(&memory), d_(descriptor) {}

  uint8_t Read8(uint32_t offset) const;
  void Write8(uint32_t offset, uint8_t value) const;
  uint16_t Read16(uint32_t offset) const;
  void Write16(uint32_t offset, uint16_t value) const;
  void ReadBlock(uint32_t offset, void* out, size_t count) const;
  void WriteBlock(uint32_t offset, const void* in, size_t count) const;
  void Fill(uint32_t offset, uint8_t value, size_t count) const;
  // Memory::VideoWriteSpan at an offset of the segment.
  uint8_t* VideoWriteSpan(uint32_t offset, size_t count) const;

  uint32_t Base() const { return d_.base; }
  uint32_t Limit() const { return d_.limit; }

 private:
  void Check(uint32_t offset, size_t count) const;
  Memory* memory_;
  Descriptor d_;
};

// The real-mode call structure of function 0300h, 50 bytes in memory.
struct RealModeCall {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
  static constexpr size_t kSize = 50;
  static RealModeCall Load(Memory& memory, uint32_t address);
  void Store(Memory& memory, uint32_t address) const;
};

struct DosBlock {
  uint16_t segment = 0;
  uint16_t selector = 0;
};

class Dpmi {
 public:
  explicit Dpmi(Machine& machine);

  // Function 0002h: a selector for a real-mode segment (the same one for
  // the same segment each time, as DPMI hosts give).
  uint16_t SegmentToDescriptor(uint16_t segment);
  // Function 0100h; none when not enough conventional memory is free
  // (then *largest is the largest free block in paragraphs).
  std::optional<DosBlock> AllocDosMemory(uint16_t paragraphs, uint16_t* largest = nullptr);
  bool FreeDosMemory(uint16_t selector);

  bool IsSelector(uint16_t selector) const;
  Descriptor DescriptorOf(uint16_t selector) const;  // faults on an unknown selector

  // A segment or selector and an offset as an interrupt handler receives
  // them: a real-mode segment while a real-mode interrupt is simulated,
  // otherwise a selector.
  uint32_t Linear(uint16_t segmentOrSelector, uint32_t offset, size_t count = 1) const;
  bool InRealMode() const { return realModeDepth_ > 0; }

  // Function 0300h itself, also callable directly.
  void SimulateRealModeInterrupt(uint8_t number, RealModeCall& call);

  void Int31(Registers& regs);

  static constexpr uint16_t kFirstFreeParagraph = 0x2000;  // below: the program itself
  static constexpr uint16_t kEndParagraph = 0xA000;
  static constexpr uint32_t kRealModeStackBytes = 2048;

 private:
  // A descriptor in the lowest free slot; 0 when all 8191 are in use.
  uint16_t NewSelector(Descriptor d);

  static constexpr size_t kDescriptors = 8191;  // selectors up to FFFFh

  Machine& machine_;
  // selector = (index + 1) * 8 + 7; a freed descriptor's slot is empty and
  // taken again, so that allocating and freeing never runs out.
  std::vector<std::optional<Descriptor>> table_;
  std::map<uint16_t, uint16_t> segmentSelector_;  // real segment -> selector
  std::map<uint16_t, uint16_t> blocks_;           // block segment -> paragraphs
  std::map<uint16_t, uint16_t> blockSelector_;    // selector -> block segment
  int realModeDepth_ = 0;
};

}  // namespace machine
