// An int 16h key round trip: a key typed into the BIOS buffer and read back
// with function 00h, bare and through a hooked vector (as the program's
// mouse emulation hooks int 16h and chains to the BIOS).
#include <benchmark/benchmark.h>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace {

machine::MachineConfig Config() {
  machine::MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

void BM_KeyRoundTrip(benchmark::State& state) {
  machine::Machine m(Config());
  machine::Registers r;
  uint16_t key = 0x1E61;
  for (auto _ : state) {
    m.Keyboard().TypeKey(key);
    r.ax = 0;
    m.Intr(0x16, r);
    benchmark::DoNotOptimize(r.ax);
  }
}
BENCHMARK(BM_KeyRoundTrip);

void BM_KeyRoundTripThroughAHook(benchmark::State& state) {
  machine::Machine m(Config());
  machine::InterruptVector bios = m.Interrupts().Get(0x16);
  m.Interrupts().Set(0x16, [&m, bios](machine::Registers& r) {
    machine::Registers poll;
    poll.ax = 0x0100;  // the hook looks for a key first, as the mouse emulation does
    (*bios)(poll);
    (*bios)(r);
    benchmark::DoNotOptimize(m);
  });
  machine::Registers r;
  for (auto _ : state) {
    m.Keyboard().TypeKey(0x1C0D);
    r.ax = 0;
    m.Intr(0x16, r);
    benchmark::DoNotOptimize(r.ax);
  }
}
BENCHMARK(BM_KeyRoundTripThroughAHook);

}  // namespace

BENCHMARK_MAIN();
