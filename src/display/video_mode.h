// The records that describe graphics modes and adapters: one VideoMode per
// row of an adapter's mode table, one AdapterDef per supported adapter.
#pragma once

#include <cstdint>
#include <string_view>

namespace display {

// Where a mode's screen memory lies.
enum class MemoryKind : uint8_t {
  kA000 = 1,
  kB000 = 2,
  kB800 = 3,
  kElsewhere = 4,  // rejected when the mode is entered
};

struct VideoMode {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bitsPerPlane = 0;  // 1, 8, 15, 16 or 24
  uint16_t planes = 0;        // 1 or 4
  uint16_t bytesPerLine = 0;  // per plane in planar modes
  uint16_t modeNumber = 0;    // BIOS or VESA number; 0 = disabled, never chosen
  uint16_t aspectX = 10000;   // pixel width relative to its height, x 10000
  uint16_t aspectY = 10000;
  MemoryKind memoryKind = MemoryKind::kA000;
  bool blueFirst = false;  // 24-bit modes: bytes stored blue, green, red
  uint8_t reserved[7] = {};

  constexpr uint16_t Depth() const { return static_cast<uint16_t>(bitsPerPlane * planes); }
  friend constexpr bool operator==(const VideoMode& a, const VideoMode& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPlane == b.bitsPerPlane &&
           a.planes == b.planes && a.bytesPerLine == b.bytesPerLine &&
           a.modeNumber == b.modeNumber && a.aspectX == b.aspectX && a.aspectY == b.aspectY &&
           a.memoryKind == b.memoryKind && a.blueFirst == b.blueFirst;
  }
};

// The pixel aspect the monitor gives a resolution (x 10000).
constexpr uint16_t AspectFor(uint16_t width, uint16_t height) {
  if ((width == 320 && height == 200) || (width == 640 && height == 400)) return 8333;
  if (width == 640 && height == 200) return 4500;
  if (width == 640 && height == 350) return 7750;
  return 10000;
}

constexpr VideoMode MakeMode(uint16_t width, uint16_t height, uint16_t bitsPerPlane,
                             uint16_t planes, uint16_t modeNumber, uint16_t bytesPerLine,
                             bool blueFirst = false) {
  VideoMode m;
  m.width = width;
  m.height = height;
  m.bitsPerPlane = bitsPerPlane;
  m.planes = planes;
  m.bytesPerLine = bytesPerLine;
  m.modeNumber = modeNumber;
  m.aspectX = AspectFor(width, height);
  m.blueFirst = blueFirst;
  return m;
}

// How each adapter switches banks, sets a mode and returns to text mode.
enum class BankSwitchKind : uint8_t {
  kNone,
  kEt3000,
  kEt4000,
  kW32,
  kVideoSeven,
  kAti,
  kTrident,
  kParadise,
  kOak,
  kVesa,
};

enum class SetModeKind : uint8_t {
  kBios,
  kTrident,
  kVideoSeven,
  kVesa,
  kSpeedStar24,
  kGenoa,
  kMegaEva,
  kW32,
  kTsengHiColor,  // BIOS, but the 15-bit rows through the HiColor call
};

enum class RestoreTextKind : uint8_t { kBios, kVideoSeven };

using BankSwitchRoutine = void (*)(uint16_t bank);
using SetModeRoutine = bool (*)(const VideoMode& mode);
using RestoreTextRoutine = void (*)();

struct AdapterDef {
  std::string_view name;  // code page 437, at most 20 characters
  uint16_t modeCount = 0;
  VideoMode* modeTable = nullptr;
  BankSwitchRoutine bankSwitch = nullptr;
  SetModeRoutine setMode = nullptr;
  RestoreTextRoutine restoreText = nullptr;
  uint8_t registerLevel = 3;  // 2 or 3: VGA graphics-controller writes work
  BankSwitchKind bankKind = BankSwitchKind::kNone;
  SetModeKind setModeKind = SetModeKind::kBios;
  RestoreTextKind restoreKind = RestoreTextKind::kBios;
};

}  // namespace display
