// Block transfers through the video window against the byte-by-byte path:
// two identical machines, one reached with ReadBlock/WriteBlock/Fill (and
// with bytes stored through the writable span where the adapter offers
// one), the other with Read8/Write8, must end with the same video memory,
// the same bytes read and the same latches, in every register state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {
namespace {

MachineConfig ConfigFor(int adapter) {
  MachineConfig c;
  c.adapter = adapter;
  c.heapBytes = 1 << 20;
  c.mirrorStdout = false;
  return c;
}

void Video(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  pc.Intr(0x10, r);
}

struct SpanState {
  const char* name;
  int adapter;
  std::function<void(Machine&)> enter;  // mode and banks
  bool packed = false;  // the mode's own state stores window bytes unchanged
};

auto Mode(uint8_t mode) {
  return [mode](Machine& pc) { Video(pc, mode); };
}

auto VesaMode(uint16_t mode, uint16_t window) {
  return [mode, window](Machine& pc) {
    Video(pc, 0x4F02, mode);
    Video(pc, 0x4F05, 0, window);
  };
}

const SpanState kStates[] = {
    {"VgaMode13", 0, Mode(0x13)},
    {"VgaPlanar12", 0, Mode(0x12)},
    {"VgaText", 0, Mode(0x03)},
    {"Et4000PackedSplitBanks", 2,
     [](Machine& pc) {
       Video(pc, 0x2E);
       pc.Out(0x3CD, 0x35);
     },
     true},
    {"Et4000Planar", 2,
     [](Machine& pc) {
       Video(pc, 0x37);
       pc.Out(0x3CD, 0x22);
     }},
    {"W32HighBanks", 16,
     [](Machine& pc) {
       Video(pc, 0x3F);
       pc.Out(0x3CD, 0x55);
       pc.Out(0x3CB, 0x21);
     },
     true},
    {"ParadiseSplitWindow", 7,
     [](Machine& pc) {
       Video(pc, 0x5F);
       pc.OutW(0x3CE, 0x050F);  // unlock
       pc.OutW(0x3CE, 0x1309);  // PR0A: upper half
       pc.OutW(0x3CE, 0x0A0A);  // PR0B: lower half
       pc.OutW(0x3CE, 0x080B);  // split the window
     },
     true},
    {"Vesa8", 9, VesaMode(0x101, 0x12), true},
    {"Vesa16", 9, VesaMode(0x111, 0x7F), true},
    {"Vesa24", 9, VesaMode(0x112, 0x55), true},
    {"VesaPlanar", 9, VesaMode(0x102, 0x03)},
};

// A register write both machines receive.
struct RegisterWrite {
  uint16_t port;
  uint8_t index, value;
};

class Twins {
 public:
  explicit Twins(const SpanState& s) : blocks_(ConfigFor(s.adapter)), bytes_(ConfigFor(s.adapter)) {
    ForBoth([&](Machine& pc) { s.enter(pc); });
  }

  void Apply(const std::vector<RegisterWrite>& writes) {
    ForBoth([&](Machine& pc) {
      for (const RegisterWrite& w : writes) {
        pc.Out(w.port, w.index);
        pc.Out(static_cast<uint16_t>(w.port + 1), w.value);
      }
    });
  }

  void Write(uint32_t address, const std::vector<uint8_t>& data) {
    blocks_.Mem().WriteBlock(address, data.data(), data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      bytes_.Mem().Write8(address + static_cast<uint32_t>(i), data[i]);
    }
  }

  // The bytes stored through the writable span on the block machine where
  // it offers one (WriteBlock where not); true when it did.
  bool WriteInPlace(uint32_t address, const std::vector<uint8_t>& data) {
    bool offered = false;
    {
      MachineScope scope(blocks_);
      if (uint8_t* span = blocks_.Mem().VideoWriteSpan(address, data.size())) {
        std::memcpy(span, data.data(), data.size());
        offered = true;
      } else {
        blocks_.Mem().WriteBlock(address, data.data(), data.size());
      }
    }
    for (size_t i = 0; i < data.size(); ++i) {
      bytes_.Mem().Write8(address + static_cast<uint32_t>(i), data[i]);
    }
    return offered;
  }

  void Fill(uint32_t address, uint8_t value, size_t count) {
    blocks_.Mem().Fill(address, value, count);
    for (size_t i = 0; i < count; ++i)
      bytes_.Mem().Write8(address + static_cast<uint32_t>(i), value);
  }

  // The bytes each machine reads.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Read(uint32_t address, size_t count) {
    std::vector<uint8_t> a(count), b(count);
    blocks_.Mem().ReadBlock(address, a.data(), count);
    for (size_t i = 0; i < count; ++i)
      b[i] = bytes_.Mem().Read8(address + static_cast<uint32_t>(i));
    return {a, b};
  }

  // Stores the latches at window offset 0 of every plane with write mode 1
  // (planar, all planes), so that the memory comparison sees them; the
  // registers this takes are put back.
  void StoreLatches() {
    std::vector<RegisterWrite> saved = {
        {0x3C4, 0x04, 0}, {0x3C4, 0x02, 0}, {0x3CE, 0x05, 0}, {0x3CE, 0x06, 0}};
    for (RegisterWrite& w : saved) {
      blocks_.Out(w.port, w.index);
      w.value = blocks_.In(static_cast<uint16_t>(w.port + 1));
    }
    Apply({{0x3C4, 0x04, 0x06}, {0x3C4, 0x02, 0x0F}, {0x3CE, 0x05, 0x01}, {0x3CE, 0x06, 0x05}});
    ForBoth([](Machine& pc) { pc.Mem().Write8(0xA0000, 0); });
    Apply(saved);
  }

  bool SameMemory() {
    const VideoMemory& a = blocks_.Adapter().Vram();
    const VideoMemory& b = bytes_.Adapter().Vram();
    return a.SizeBytes() == b.SizeBytes() && std::memcmp(a.Data(), b.Data(), a.SizeBytes()) == 0;
  }

 private:
  template <typename F>
  void ForBoth(F f) {
    for (Machine* pc : {&blocks_, &bytes_}) {
      MachineScope scope(*pc);
      f(*pc);
    }
  }

  Machine blocks_, bytes_;
};

// Register states around the mode's own: none changed, one changed, or
// several, drawn from the registers that decide how a CPU byte reaches the
// planes. Half the values are ones that each take a single step away from
// (or stay on) the direct path; the rest are random.
struct Target {
  uint16_t port;
  uint8_t index;
  std::vector<uint8_t> notable;
};

std::vector<RegisterWrite> Disturbance(int trial, std::mt19937& rng) {
  static const Target kTargets[] = {
      {0x3CE, 0x00, {0x00, 0x0F, 0x05}},                    // set/reset
      {0x3CE, 0x01, {0x00, 0x01, 0x0F, 0xF0}},              // enable set/reset
      {0x3CE, 0x02, {0x00, 0x0A}},                          // colour compare
      {0x3CE, 0x03, {0x00, 0x01, 0x08, 0x10, 0x18, 0xE0}},  // rotate, ALU
      {0x3CE, 0x04, {0x00, 0x01, 0x02, 0x03}},              // read map
      {0x3CE, 0x05, {0x00, 0x01, 0x02, 0x03, 0x08, 0x10, 0x40}},
      {0x3CE, 0x06, {0x01, 0x05, 0x09, 0x0D, 0x03}},  // memory map
      {0x3CE, 0x07, {0x00, 0x0F, 0x05}},              // colour don't care
      {0x3CE, 0x08, {0xFF, 0x00, 0x0F, 0x80}},        // bit mask
      {0x3C4, 0x02, {0x0F, 0x01, 0x0E, 0x00, 0xFF}},  // map mask
      {0x3C4, 0x04, {0x06, 0x0E, 0x02, 0x0A, 0x04}},  // memory mode
  };
  std::vector<RegisterWrite> writes;
  const int count = trial == 0 ? 0 : trial % 2 ? 1 : 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < count; ++i) {
    const Target& t = kTargets[rng() % std::size(kTargets)];
    const uint8_t value =
        rng() % 2 ? t.notable[rng() % t.notable.size()] : static_cast<uint8_t>(rng());
    writes.push_back({t.port, t.index, value});
  }
  return writes;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::string Describe(const std::vector<RegisterWrite>& writes) {
  std::string s;
  for (const RegisterWrite& w : writes) {
    s += std::to_string(w.port) + "/" + std::to_string(w.index) + "=" + std::to_string(w.value) +
         " ";
  }
  return s;
}

void PrintTo(const SpanState& s, std::ostream* os) { *os << s.name; }

class VideoWindowSpanTest : public ::testing::TestWithParam<SpanState> {};

TEST_P(VideoWindowSpanTest, BlocksDoWhatBytesDo) {
  std::mt19937 rng(std::hash<std::string>{}(GetParam().name) & 0xFFFF);
  for (int trial = 0; trial < 12; ++trial) {
    Twins twins(GetParam());
    if (trial == 0) {
      // The mode's own state: a span inside the window is offered exactly
      // where the mode stores bytes unchanged, one that leaves it never.
      EXPECT_EQ(twins.WriteInPlace(0xA0010, RandomBytes(rng, 3000)), GetParam().packed);
      EXPECT_FALSE(twins.WriteInPlace(0xBFFF0, RandomBytes(rng, 32)));
    }
    // Memory that is not all zeros, written in the mode's own state.
    twins.Write(0xA0000, RandomBytes(rng, 0x10000));
    const std::vector<RegisterWrite> state = Disturbance(trial, rng);
    twins.Apply(state);
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + Describe(state));
    for (int span = 0; span < 8; ++span) {
      // Spans start anywhere from just below the window to its end and run
      // up to 80 KB, so that they cross the 32 KB, 64 KB and 128 KB ends.
      const uint32_t address = 0x9FFF0 + static_cast<uint32_t>(rng() % 0x20010);
      const size_t count = 1 + rng() % std::min<uint32_t>(0x14000, 0xC8000 - address);
      SCOPED_TRACE("span at " + std::to_string(address) + " of " + std::to_string(count));
      switch (span % 4) {
        case 0:
          twins.Write(address, RandomBytes(rng, count));
          break;
        case 3:
          twins.WriteInPlace(address, RandomBytes(rng, count));
          break;
        case 1:
          twins.Fill(address, static_cast<uint8_t>(rng()), count);
          break;
        default: {
          auto [blocks, bytes] = twins.Read(address, count);
          ASSERT_EQ(blocks, bytes);
          twins.StoreLatches();
          break;
        }
      }
      ASSERT_TRUE(twins.SameMemory());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, VideoWindowSpanTest, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine
