/*
 * Carries VESA calls from protected mode to the real-mode BIOS. VesaBufferCall copies the caller's
 * buffer into conventional memory, fills a real-mode register structure, has DPMI simulate Int 10h
 * and copies registers and buffer back. The stack and the structure are allocated together on
 * first use and shared by later calls until freed or forgotten; the data buffer lives for one call
 * only.
 */
#include "display/vesa.h"

#include <optional>

#include "machine/dpmi.h"
#include "machine/machine.h"

namespace display {
namespace {

// DOS memory is counted in paragraphs of 16 bytes: 2048 bytes are 128 paragraphs, 512 are 32.
constexpr uint16_t kStackParagraphs = machine::Dpmi::kRealModeStackBytes / 16;
constexpr uint16_t kBufferParagraphs = 512 / 16;
constexpr uint16_t kCallParagraphs = 4;  // the 50-byte call structure

struct StackBlock {
  machine::DosBlock stack;
  machine::DosBlock call;
};
std::optional<StackBlock> stackBlock;

std::optional<machine::DosBlock> AllocDos(uint16_t paragraphs) {
  machine::Registers r;
  r.ax = 0x0100;
  r.bx = paragraphs;
  machine::Machine::Current().Intr(0x31, r);
  if (r.Carry()) return std::nullopt;
  // DPMI returns the real-mode segment in AX and the protected-mode selector in DX. The BIOS needs
  // the first; access from here and freeing need the second.
  return machine::DosBlock{r.ax, r.dx};
}

void FreeDos(const machine::DosBlock& block) {
  machine::Registers r;
  r.ax = 0x0101;
  r.dx = block.selector;
  machine::Machine::Current().Intr(0x31, r);
}

bool EnsureStack() {
  if (stackBlock) return true;
  auto stack = AllocDos(kStackParagraphs);
  if (!stack) return false;
  auto call = AllocDos(kCallParagraphs);
  // Both blocks or neither: the stack is given back so that stackBlock stays empty and a later
  // call can try again.
  if (!call) {
    FreeDos(*stack);
    return false;
  }
  stackBlock = StackBlock{*stack, *call};
  return true;
}

}  // namespace

bool VesaStackAllocated() { return stackBlock.has_value(); }

void ForgetVesaStack() { stackBlock.reset(); }

void FreeVesaStack() {
  if (!stackBlock) return;
  FreeDos(stackBlock->call);
  FreeDos(stackBlock->stack);
  stackBlock.reset();
}

// True means the simulated interrupt ran, not that the VESA function succeeded; the caller still
// has to check AX. On failure regs and buffer keep their contents.
bool VesaBufferCall(machine::Registers& regs, VesaBuffer& buffer, uint16_t* bufferSegment) {
  if (!EnsureStack()) return false;
  auto block = AllocDos(kBufferParagraphs);
  if (!block) return false;
  if (bufferSegment) *bufferSegment = block->segment;
  auto& pc = machine::Machine::Current();
  machine::Segment data = pc.Selector(block->selector);
  data.WriteBlock(0, buffer.data(), buffer.size());

  machine::RealModeCall call{};
  call.eax = regs.ax;
  call.ebx = regs.bx;
  call.ecx = regs.cx;
  call.edx = regs.dx;
  call.esi = regs.si;
  call.edi = 0;
  call.es = block->segment;
  call.ss = stackBlock->stack.segment;
  // The stack grows downwards, so SP starts at the end of the block.
  call.sp = static_cast<uint16_t>(machine::Dpmi::kRealModeStackBytes);
  call.flags = machine::Registers::kInterruptFlag;
  uint32_t callAddress = pc.Selector(stackBlock->call.selector).Base();
  call.Store(pc.Mem(), callAddress);

  machine::Registers dpmi;
  dpmi.ax = 0x0300;
  dpmi.bx = 0x0010;  // BL = interrupt, BH = flags
  dpmi.cx = 0;       // no words copied to the real-mode stack
  // ES:DI points DPMI at the register structure, which it reads and then overwrites with the
  // results.
  dpmi.es = stackBlock->call.selector;
  dpmi.di = 0;
  pc.Intr(0x31, dpmi);
  bool ok = !dpmi.Carry();
  if (ok) {
    call = machine::RealModeCall::Load(pc.Mem(), callAddress);
    regs.ax = static_cast<uint16_t>(call.eax);
    regs.bx = static_cast<uint16_t>(call.ebx);
    regs.cx = static_cast<uint16_t>(call.ecx);
    regs.dx = static_cast<uint16_t>(call.edx);
    regs.flags = call.flags;
    data.ReadBlock(0, buffer.data(), buffer.size());
  }
  // Freed on success and failure alike. Pointers the BIOS returned into this segment can then only
  // be followed through the caller's copy.
  FreeDos(*block);
  return ok;
}

bool VesaModeInfo(uint16_t mode, VesaBuffer& info) {
  info.fill(0);
  machine::Registers r;
  r.ax = 0x4F01;
  r.cx = mode;
  if (!VesaBufferCall(r, info)) return false;
  // AL = 4Fh says the function is supported and AH = 0 that it succeeded.
  return r.ax == 0x004F && (Word(info, 0) & 1) != 0;
}

}  // namespace display
