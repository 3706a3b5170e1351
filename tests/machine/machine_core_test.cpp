/*
 * Exercises the emulated PC's building blocks: memory, ports, interrupt vectors, the exit chain,
 * DPMI, the heap and the clock. The plain parts are built on their own, while the run and DPMI
 * tests build a whole Machine, because termination, faults and int 31h cross several parts.
 * Handlers and exit procedures are lambdas that capture test locals by reference, so their effects
 * are checked once the call has returned.
 */
#include <gtest/gtest.h>

#include "machine/fault.h"
#include "machine/machine.h"

namespace machine {
namespace {

MachineConfig TestConfig() {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

TEST(MemoryTest, WordsAreLittleEndianAndRomIgnoresWrites) {
  Memory m;
  m.Write16(0x500, 0x1234);
  EXPECT_EQ(m.Read8(0x500), 0x34);
  EXPECT_EQ(m.Read8(0x501), 0x12);
  // With nothing loaded, C0000h reads FFh. The 55h is dropped without a fault, unlike the access
  // at 100000h, one past the first megabyte.
  m.Write8(0xC0000, 0x55);
  EXPECT_EQ(m.Read8(0xC0000), 0xFF);
  EXPECT_THROW(m.Read8(0x100000), MachineFault);
}

TEST(PortsTest, UnclaimedPortsReadFFAndWordsSplitLowByteFirst) {
  struct Recorder : PortDevice {
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    // Answers with the low byte of the port number, so a word read shows which port gave which
    // half.
    uint8_t In(uint16_t port) override { return static_cast<uint8_t>(port); }
    void Out(uint16_t port, uint8_t v) override { writes.emplace_back(port, v); }
  } rec;
  Ports ports;
  EXPECT_EQ(ports.In8(0x1234), 0xFF);
  ports.Claim(0x3C4, 0x3C5, &rec);
  // 0F02h must reach 3C4h as 02h before 3C5h gets 0Fh: on an index/data pair the index has to be
  // in place before the data arrives.
  ports.Out16(0x3C4, 0x0F02);
  ASSERT_EQ(rec.writes.size(), 2u);
  EXPECT_EQ(rec.writes[0], std::make_pair(uint16_t{0x3C4}, uint8_t{0x02}));
  EXPECT_EQ(rec.writes[1], std::make_pair(uint16_t{0x3C5}, uint8_t{0x0F}));
  EXPECT_EQ(ports.In16(0x3C4), 0xC5C4);
}

TEST(InterruptTableTest, HookChainsToThePreviousHandler) {
  InterruptTable table;
  std::vector<std::string> calls;
  table.Set(0x16, [&](Registers& r) {
    calls.push_back("bios");
    r.ax = 0x1C0D;
  });
  InterruptVector previous = table.Get(0x16);
  // The old vector is captured by value, because this Set replaces the table's entry and the hook
  // still has to reach the handler that was there.
  table.Set(0x16, [&, previous](Registers& r) {
    calls.push_back("hook");
    (*previous)(r);
  });
  Registers r;
  table.Call(0x16, r);
  EXPECT_EQ(calls, (std::vector<std::string>{"hook", "bios"}));
  EXPECT_EQ(r.ax, 0x1C0D);
  EXPECT_THROW(table.Call(0x99, r), MachineFault);
}

TEST(ExitChainTest, RunsNewestFirstAndSurvivesATerminationInside) {
  ExitChain chain;
  std::string order;
  chain.Push([&] { order += "a"; });
  auto b = chain.Push([&] { order += "b"; });
  // The newest procedure ends by throwing. The chain must still go on to b and a, and the thrown
  // code 1 becomes the result of RunAll.
  chain.Push([&] {
    order += "c";
    throw ProgramTerminated(1);
  });
  EXPECT_EQ(chain.Top(), b + 1);
  EXPECT_EQ(chain.RunAll(), 1);
  EXPECT_EQ(order, "cba");
  EXPECT_TRUE(chain.Empty());
}

TEST(MachineRunTest, TerminateRunsTheExitChainAndGivesTheCode) {
  Machine pc(TestConfig());
  bool ran = false;
  // The return type is spelled out because the body has no return statement and would otherwise be
  // deduced as void. Terminate does not come back here.
  int code = pc.Run([&]() -> int {
    pc.Exits().Push([&] { ran = true; });
    pc.Terminate(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(ran);
}

TEST(MachineRunTest, SegmentLimitFaultEndsWithCode4AfterTheExitChain) {
  Machine pc(TestConfig());
  bool ran = false;
  int code = pc.Run([&] {
    pc.Exits().Push([&] { ran = true; });
    auto block = pc.DpmiHost().AllocDosMemory(1);  // 16 bytes
    // One paragraph has the valid offsets 0 to 15, so offset 16 is the first beyond the limit. The
    // fault leaves the lambda before its return 0.
    pc.Selector(block->selector).Write8(16, 0);
    return 0;
  });
  EXPECT_EQ(code, kExitMachineFault);
  EXPECT_TRUE(ran);
}

TEST(DpmiTest, RealModeCallPassesRegistersAndSegments) {
  Machine pc(TestConfig());
  pc.Interrupts().Set(0x10, [&](Registers& r) {
    EXPECT_TRUE(pc.DpmiHost().InRealMode());
    // ES:DI is a real-mode address here.
    pc.Mem().Write8(pc.DpmiHost().Linear(r.es, r.di), 'V');
    r.ax = 0x004F;
  });
  auto buffer = pc.DpmiHost().AllocDosMemory(32);
  // Four paragraphs are 64 bytes, room enough for the 50-byte real-mode call structure.
  auto callBlock = pc.DpmiHost().AllocDosMemory(4);
  ASSERT_TRUE(buffer && callBlock);
  RealModeCall call{};
  call.eax = 0x4F00;
  // The structure carries a real-mode segment, since the int 10h handler sees it as such. ES:DI of
  // int 31h itself, set further down, takes the block's selector instead.
  call.es = buffer->segment;
  call.edi = 0;
  call.Store(pc.Mem(), static_cast<uint32_t>(callBlock->segment) << 4);
  Registers r;
  r.ax = 0x0300;
  r.bx = 0x10;
  r.es = callBlock->selector;
  r.di = 0;
  pc.Intr(0x31, r);
  EXPECT_FALSE(r.Carry());
  // The handler's AX comes back in the structure in memory, not in r, so the block is loaded
  // again.
  RealModeCall back = RealModeCall::Load(pc.Mem(), static_cast<uint32_t>(callBlock->segment) << 4);
  EXPECT_EQ(back.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(pc.Mem().Read8(static_cast<uint32_t>(buffer->segment) << 4), 'V');
  EXPECT_FALSE(pc.DpmiHost().InRealMode());
}

// A program that takes and frees conventional blocks for ever (a VESA call
// per mode set, image after image) never runs out of selectors: a freed
// block's descriptor is given again, and a freed selector is no selector.
TEST(DpmiTest, FreedBlocksGiveTheirDescriptorsBack) {
  Machine pc(TestConfig());
  Dpmi& dpmi = pc.DpmiHost();
  uint16_t first = 0;
  // 20000 rounds are more than the 8192 descriptors an x86 descriptor table can hold, so a
  // descriptor lost per round would make an allocation fail before the end.
  for (int i = 0; i < 20000; ++i) {
    auto block = dpmi.AllocDosMemory(32);
    ASSERT_TRUE(block) << "allocation " << i;
    ASSERT_TRUE(dpmi.IsSelector(block->selector)) << "allocation " << i;
    if (i == 0) first = block->selector;
    EXPECT_EQ(block->selector, first);
    ASSERT_TRUE(dpmi.FreeDosMemory(block->selector));
    EXPECT_FALSE(dpmi.IsSelector(block->selector));
  }
  // With every descriptor taken, a block is refused (not given a wrapped
  // selector); one freed makes room again.
  std::vector<uint16_t> taken;
  while (auto block = dpmi.AllocDosMemory(1)) taken.push_back(block->selector);
  ASSERT_FALSE(taken.empty());
  // Every selector must still be valid after the refusal.
  for (uint16_t s : taken) ASSERT_TRUE(dpmi.IsSelector(s));
  ASSERT_TRUE(dpmi.FreeDosMemory(taken.back()));
  EXPECT_TRUE(dpmi.AllocDosMemory(1));
}

TEST(HeapTest, RefusesBeyondCapacityAndAccountsFrees) {
  Heap heap(100000);
  void* a = heap.Allocate(60000);
  ASSERT_NE(a, nullptr);
  // 40000 bytes are left, so 50000 is refused with null, and the refusal itself takes nothing from
  // the free total.
  EXPECT_EQ(heap.Allocate(50000), nullptr);
  EXPECT_EQ(heap.TotalFree(), 40000u);
  heap.Free(a);
  EXPECT_EQ(heap.LargestFreeBlock(), 100000u);
}

TEST(ClockTest, VirtualTimeAdvancesOnlyThroughIdleAndReads) {
  Clock clock(Clock::Kind::kVirtual);
  DosTime t0 = clock.TimeOfDay();
  EXPECT_EQ(t0.hour, 10);
  EXPECT_EQ(t0.minute, 0);
  // 10000 ms move 10:00:00 to second 10, so the reads of the time add less than a second here.
  clock.Advance(10000);
  DosTime t1 = clock.TimeOfDay();
  EXPECT_EQ(t1.second, 10);
  uint64_t before = clock.ElapsedMs();
  clock.OnIdle();
  // The exact match also shows that ElapsedMs adds no time of its own.
  EXPECT_EQ(clock.ElapsedMs(), before + Clock::kIdleStepMs);
}

}  // namespace
}  // namespace machine
