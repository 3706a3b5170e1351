/*
 * Hands out selectors, manages conventional memory in paragraphs and runs simulated real-mode
 * interrupts. Int31 decodes the register interface and passes the work to the other Dpmi methods,
 * which share one descriptor table: NewSelector fills its slots, and DescriptorOf and Linear look
 * them up. Segment applies a descriptor's limit before each memory access. While
 * SimulateRealModeInterrupt runs a handler, realModeDepth_ makes Linear read the same 16-bit value
 * as a segment instead of a selector.
 */
#include "machine/dpmi.h"

#include "machine/fault.h"
#include "machine/machine.h"

namespace machine {

void Segment::Check(uint32_t offset, size_t count) const {
  if (count == 0) return;
  // The limit is the last valid offset, and comparing by subtraction avoids the wrap that offset +
  // count could have. With limit 0xFFFF, a two-byte access at 0xFFFF fails because 1 > 0. An empty
  // access passes at any offset.
  if (offset > d_.limit || count - 1 > d_.limit - offset) {
    throw MachineFault("access outside a segment's limit");
  }
}

uint8_t Segment::Read8(uint32_t offset) const {
  Check(offset, 1);
  return memory_->Read8(d_.base + offset);
}
void Segment::Write8(uint32_t offset, uint8_t value) const {
  Check(offset, 1);
  memory_->Write8(d_.base + offset, value);
}
uint16_t Segment::Read16(uint32_t offset) const {
  Check(offset, 2);
  return memory_->Read16(d_.base + offset);
}
void Segment::Write16(uint32_t offset, uint16_t value) const {
  Check(offset, 2);
  memory_->Write16(d_.base + offset, value);
}
void Segment::ReadBlock(uint32_t offset, void* out, size_t count) const {
  Check(offset, count);
  memory_->ReadBlock(d_.base + offset, out, count);
}
void Segment::WriteBlock(uint32_t offset, const void* in, size_t count) const {
  Check(offset, count);
  memory_->WriteBlock(d_.base + offset, in, count);
}
void Segment::Fill(uint32_t offset, uint8_t value, size_t count) const {
  Check(offset, count);
  memory_->Fill(d_.base + offset, value, count);
}
uint8_t* Segment::VideoWriteSpan(uint32_t offset, size_t count) const {
  Check(offset, count);
  return memory_->VideoWriteSpan(d_.base + offset, count);
}

// The offsets are the fixed layout the caller has in memory, so fields are read one by one instead
// of copying the struct, whose size may include padding. Store must mirror any change made here.
RealModeCall RealModeCall::Load(Memory& m, uint32_t a) {
  RealModeCall c{};
  c.edi = m.Read32(a + 0);
  c.esi = m.Read32(a + 4);
  c.ebp = m.Read32(a + 8);
  c.reserved = m.Read32(a + 12);
  c.ebx = m.Read32(a + 16);
  c.edx = m.Read32(a + 20);
  c.ecx = m.Read32(a + 24);
  c.eax = m.Read32(a + 28);
  c.flags = m.Read16(a + 32);
  c.es = m.Read16(a + 34);
  c.ds = m.Read16(a + 36);
  c.fs = m.Read16(a + 38);
  c.gs = m.Read16(a + 40);
  c.ip = m.Read16(a + 42);
  c.cs = m.Read16(a + 44);
  c.sp = m.Read16(a + 46);
  c.ss = m.Read16(a + 48);
  return c;
}

void RealModeCall::Store(Memory& m, uint32_t a) const {
  m.Write32(a + 0, edi);
  m.Write32(a + 4, esi);
  m.Write32(a + 8, ebp);
  m.Write32(a + 12, reserved);
  m.Write32(a + 16, ebx);
  m.Write32(a + 20, edx);
  m.Write32(a + 24, ecx);
  m.Write32(a + 28, eax);
  m.Write16(a + 32, flags);
  m.Write16(a + 34, es);
  m.Write16(a + 36, ds);
  m.Write16(a + 38, fs);
  m.Write16(a + 40, gs);
  m.Write16(a + 42, ip);
  m.Write16(a + 44, cs);
  m.Write16(a + 46, sp);
  m.Write16(a + 48, ss);
}

Dpmi::Dpmi(Machine& machine) : machine_(machine) {}

uint16_t Dpmi::NewSelector(Descriptor d) {
  size_t slot = 0;
  while (slot < table_.size() && table_[slot]) ++slot;
  if (slot == kDescriptors) return 0;
  if (slot == table_.size()) table_.emplace_back();
  table_[slot] = d;
  // The first slot gives 0x000F and the last, index 8190, gives 0xFFFF. No selector is ever 0,
  // which is why 0 can signal failure.
  return static_cast<uint16_t>((slot + 1) * 8 + 7);
}

bool Dpmi::IsSelector(uint16_t selector) const {
  // The low three bits must all be set, as NewSelector sets them; the index test then rules out 0
  // and slots beyond the table.
  if ((selector & 7) != 7) return false;
  size_t index = selector / 8;
  return index >= 1 && index <= table_.size() && table_[index - 1].has_value();
}

Descriptor Dpmi::DescriptorOf(uint16_t selector) const {
  if (!IsSelector(selector)) throw MachineFault("use of an invalid selector");
  return *table_[selector / 8 - 1];
}

uint16_t Dpmi::SegmentToDescriptor(uint16_t segment) {
  auto it = segmentSelector_.find(segment);
  if (it != segmentSelector_.end()) return it->second;
  uint16_t s = NewSelector({static_cast<uint32_t>(segment) << 4, 0xFFFF});
  // A failure is not remembered, so a later call can succeed once a slot is free. Cached selectors
  // cannot go stale, because FreeDosMemory accepts only those in blockSelector_.
  if (s != 0) segmentSelector_[segment] = s;
  return s;
}

std::optional<DosBlock> Dpmi::AllocDosMemory(uint16_t paragraphs, uint16_t* largest) {
  // First fit over the free gaps between allocated blocks.
  uint32_t start = kFirstFreeParagraph;
  uint32_t best = 0;
  // The map is ordered by segment, so start moves from the end of one block to the next. The loop
  // stops at the first gap that fits; otherwise best has seen each gap except the one after the
  // last block.
  for (auto [seg, size] : blocks_) {
    if (seg - start >= paragraphs && paragraphs > 0) break;
    best = std::max<uint32_t>(best, seg - start);
    start = static_cast<uint32_t>(seg) + size;
  }
  // A request for 0 paragraphs always fails and so serves as a query. With nothing allocated,
  // asking for 0x9000 fails too and reports 0xA000 - 0x2000 = 0x8000.
  if (paragraphs == 0 || kEndParagraph - start < paragraphs) {
    best = std::max<uint32_t>(best, kEndParagraph - start);
    if (largest) *largest = static_cast<uint16_t>(best);
    return std::nullopt;
  }
  auto seg = static_cast<uint16_t>(start);
  uint32_t limit = static_cast<uint32_t>(paragraphs) * 16 - 1;
  uint16_t sel = NewSelector({static_cast<uint32_t>(seg) << 4, limit});
  // Nothing has been recorded yet, so running out of descriptors leaves the memory free.
  if (sel == 0) {
    if (largest) *largest = 0;
    return std::nullopt;
  }
  blocks_[seg] = paragraphs;
  blockSelector_[sel] = seg;
  return DosBlock{seg, sel};
}

bool Dpmi::FreeDosMemory(uint16_t selector) {
  auto it = blockSelector_.find(selector);
  if (it == blockSelector_.end()) return false;
  blocks_.erase(it->second);
  // The slot is emptied, not erased, because the other selectors are derived from their positions
  // in the table.
  table_[selector / 8 - 1].reset();
  blockSelector_.erase(it);
  return true;
}

uint32_t Dpmi::Linear(uint16_t segmentOrSelector, uint32_t offset, size_t count) const {
  if (InRealMode()) {
    // Segment 0xB800 with offset 0x10 gives 0xB8010; only the low 16 bits of the offset count, as
    // in a real-mode address.
    uint32_t a = (static_cast<uint32_t>(segmentOrSelector) << 4) + (offset & 0xFFFF);
    if (a + count > Memory::kSize) throw MachineFault("real-mode address beyond 1 MB");
    return a;
  }
  Descriptor d = DescriptorOf(segmentOrSelector);
  if (count > 0 && (offset > d.limit || count - 1 > d.limit - offset)) {
    throw MachineFault("buffer outside a segment's limit");
  }
  return d.base + offset;
}

void Dpmi::SimulateRealModeInterrupt(uint8_t number, RealModeCall& call) {
  Registers r;
  r.ax = static_cast<uint16_t>(call.eax);
  r.bx = static_cast<uint16_t>(call.ebx);
  r.cx = static_cast<uint16_t>(call.ecx);
  r.dx = static_cast<uint16_t>(call.edx);
  r.si = static_cast<uint16_t>(call.esi);
  r.di = static_cast<uint16_t>(call.edi);
  r.bp = static_cast<uint16_t>(call.ebp);
  r.ds = call.ds;
  r.es = call.es;
  r.flags = call.flags;
  // The host provides a real-mode stack when the caller passes SS:SP = 0.
  ++realModeDepth_;
  try {
    machine_.Interrupts().Call(number, r);
  } catch (...) {
    --realModeDepth_;
    throw;
  }
  --realModeDepth_;
  // The handler sees 16-bit registers only, so the upper halves survive: 0x12345678 with a result
  // of 1 becomes 0x12340001.
  auto keepHigh = [](uint32_t old, uint16_t low) { return (old & 0xFFFF0000u) | low; };
  call.eax = keepHigh(call.eax, r.ax);
  call.ebx = keepHigh(call.ebx, r.bx);
  call.ecx = keepHigh(call.ecx, r.cx);
  call.edx = keepHigh(call.edx, r.dx);
  call.esi = keepHigh(call.esi, r.si);
  call.edi = keepHigh(call.edi, r.di);
  call.ebp = keepHigh(call.ebp, r.bp);
  call.ds = r.ds;
  call.es = r.es;
  call.flags = r.flags;
}

void Dpmi::Int31(Registers& regs) {
  // Carry starts clear, so successful cases just return; leaving the switch by break reaches the
  // shared error at the end.
  regs.SetCarry(false);
  switch (regs.ax) {
    case 0x0002:
      regs.ax = SegmentToDescriptor(regs.bx);
      if (regs.ax == 0) {
        regs.ax = 0x8011;  // descriptor unavailable
        regs.SetCarry(true);
      }
      return;
    case 0x0006: {
      if (!IsSelector(regs.bx)) break;
      uint32_t base = DescriptorOf(regs.bx).base;
      // The base is returned in CX:DX, so 0xB8000 comes back as 0x000B and 0x8000.
      regs.cx = static_cast<uint16_t>(base >> 16);
      regs.dx = static_cast<uint16_t>(base);
      return;
    }
    case 0x0100: {
      uint16_t largest = 0;
      if (auto block = AllocDosMemory(regs.bx, &largest)) {
        regs.ax = block->segment;
        regs.dx = block->selector;
      } else {
        regs.ax = 0x0008;  // insufficient memory
        regs.bx = largest;
        regs.SetCarry(true);
      }
      return;
    }
    case 0x0101:
      if (!FreeDosMemory(regs.dx)) {
        regs.ax = 0x0009;
        regs.SetCarry(true);
      }
      return;
    case 0x0300: {
      // The address is resolved before the simulation starts, while ES is still read by the
      // caller's own mode.
      uint32_t a = Linear(regs.es, regs.di, RealModeCall::kSize);
      RealModeCall call = RealModeCall::Load(machine_.Mem(), a);
      // SS:SP = 0 asks the host for a real-mode stack; the handlers run on the
      // host's own stack, so none is needed beyond accepting the request.
      SimulateRealModeInterrupt(regs.BL(), call);
      call.Store(machine_.Mem(), a);
      return;
    }
    default:
      break;
  }
  regs.ax = 0x8001;  // unsupported function
  regs.SetCarry(true);
}

}  // namespace machine
