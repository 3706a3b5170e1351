// The table of the 17 supported adapters with their mode tables, and which
// adapter and mode are current.
#pragma once

#include <array>
#include <cstdint>

#include "display/video_mode.h"

namespace display {

inline constexpr int kAdapterCount = 17;
inline constexpr int kVesaAdapter = 9;
// Adapter 9 has room for its nine fixed rows and 28 enumerated VESA modes.
inline constexpr int kVesaFixedRows = 9;
inline constexpr int kMaxModeRows = 37;

// Adapter numbers as the table orders them.
enum AdapterIndex : uint8_t {
  kVgaStandard = 0,
  kTsengEt3000 = 1,
  kTsengEt4000 = 2,
  kVideoSeven = 3,
  kAti = 4,
  kTrident8800 = 5,
  kTrident8900 = 6,
  kParadise = 7,
  kOak = 8,
  kVesaCompatible = 9,
  kSpeedStar24 = 10,
  kSpeedStar24X = 11,
  kEt4000HiColor = 12,
  kGenoa7900 = 13,
  kMegaEva1024S = 14,
  kAtiVgaWonderXl = 15,
  kDynamiteW32 = 16,
};

// The adapter table. Its mode tables can be changed (the configuration
// disables rows, the VESA enumeration fills adapter 9's).
std::array<AdapterDef, kAdapterCount>& AdapterTable();
// The built-in rows of an adapter's mode table, as shipped.
const VideoMode* BuiltInModes(int adapter, uint16_t* count);
// Puts every mode table and mode count back to the built-in rows.
void ResetAdapterTables();

struct CurrentAdapterState {
  uint8_t index = 0;
  AdapterDef def;
};

extern CurrentAdapterState CurrentAdapter;
extern VideoMode CurrentMode;

// Makes a row of the adapter table current. An index above 16 ends the
// program with a message.
void SelectAdapter(uint16_t index);

// The mode that best shows an image of width x height pixels and the given
// bits per pixel on the current adapter.
VideoMode ChooseVideoMode(uint16_t width, uint16_t height, uint16_t bits);
// The same on any mode table (the current adapter's is the usual one).
VideoMode ChooseVideoMode(const VideoMode* table, uint16_t count, uint16_t width, uint16_t height,
                          uint16_t bits);

}  // namespace display
