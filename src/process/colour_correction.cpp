/*
 * Keeps the colour correction settings and turns them into one 256-entry lookup table per channel.
 * The adjusters change the current settings of the channels in the mask and, if anything changed,
 * rebuild those tables and set the previous settings to neutral. Chroma mixes the three channels,
 * so it is not part of the tables; ApplyChroma works it in pixel by pixel. All of this shares
 * CorrectionState, which the file functions save and load together with the finished tables.
 */
#include "process/colour_correction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "process/small_files.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace process {

CorrectionStateRecord CorrectionState;
bool (*ChooseChannelHook)() = nullptr;

namespace {

// 256 is neutral, so this is a factor of 127.
constexpr int16_t kMaxChroma = 32512;
constexpr std::string_view kVersion = "5.49";
// A length byte, four characters and a zero byte.
constexpr size_t kVersionBytes = 6;
constexpr size_t kChannelBytes = 12;
constexpr size_t kTableBytes = 3 * 256 + 1;

bool InMask(int channel) { return (CorrectionState.mask >> channel & 1) != 0; }

// The hook is asked only while no channel has been chosen; without a hook the current mask is used
// as it is.
bool ChannelKnown() {
  return CorrectionState.channelChosen || !ChooseChannelHook || ChooseChannelHook();
}

// The table value of input i from brightness and contrast alone.
int Linear(const ChannelCorrection& c, int i) {
  if (c.contrast == 256) return i + c.brightness;
  // Contrast is in 1/256 and turns about the middle value 128. At contrast 512, input 192 gives
  // (64 * 512 >> 8) + 128 = 256; the result may leave the byte range and is limited later.
  return ((i - 128) * c.contrast >> 8) + 128 + c.brightness;
}

// Runs an adjustment on each masked channel; a change resets the previous
// values to neutral.
template <typename Step>
bool AdjustChannels(Step step) {
  if (!ChannelKnown()) return false;
  bool changed = false;
  for (int ch = 0; ch < 3; ++ch)
    if (InMask(ch)) changed |= step(CorrectionState.current.channel[ch]);
  if (changed) {
    // After a change, ToggleOldNew therefore switches between the new settings and neutral.
    CorrectionState.previous = ColourCorrection{};
    BuildTables();
  }
  return changed;
}

// The result tells whether the value really changed, so an adjuster already at its limit causes no
// rebuild.
template <typename T>
bool Set(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

// The black or white point kept between the corrected values of 0 and 255.
int16_t WithinCurve(const ChannelCorrection& c, int value) {
  // Contrast 128 maps 0 to 64 and 255 to 191, so the points stay within 64 to 191. With negative
  // contrast the curve falls, hence the min and max of both ends.
  const int a = Linear(c, 0), b = Linear(c, 255);
  return static_cast<int16_t>(std::clamp(value, std::min(a, b), std::max(a, b)));
}

void PutLe16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
int16_t GetLe16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

LumaTables BuildLumaTables(uint8_t mask) {
  constexpr long double kWeights[3] = {0.3L, 0.59L, 0.11L};
  float d = 0;
  for (int c = 0; c < 3; ++c)
    if (mask >> c & 1) d = static_cast<float>(d + kWeights[c]);
  LumaTables luma;
  // With no channel in the mask there is nothing to divide by.
  if (d == 0) return luma;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i)
      luma.t[c][i] = static_cast<uint16_t>(std::nearbyint(i * kWeights[c] / d));
  return luma;
}

ChannelTable BuildChannelTable(const ChannelCorrection& c) {
  std::array<int, 256> t;
  // Should min lie above max, max wins.
  for (int i = 0; i < 256; ++i) t[i] = std::min<int>(std::max<int>(Linear(c, i), c.min), c.max);
  if (c.gamma != 1.0f && c.gamma > 0 && std::isfinite(c.gamma)) {
    const int a = t[0], b = t[255];
    for (int& v : t) {
      // The end points stay fixed. Skipping them also avoids the logarithm of 0 and, on a flat
      // curve, a division by 0.
      if (v == a || b == a) continue;
      const double x = double(v - a) / double(b - a);
      // A power curve between the ends: with a = 0, b = 255 and gamma 2, the value 64 becomes 255
      // * (64 / 255)^2, rounded to 16.
      v = a + static_cast<int>(std::nearbyint((b - a) * std::exp(double(c.gamma) * std::log(x))));
    }
  }
  ChannelTable table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::clamp(t[i], 0, 255));
  return table;
}

// Tables of channels outside the mask keep their contents.
void BuildTables() {
  for (int ch = 0; ch < 3; ++ch)
    if (InMask(ch))
      CorrectionState.tables[ch] = BuildChannelTable(CorrectionState.current.channel[ch]);
  CorrectionState.tablesValid = 1;
}

void BuildAllTables() {
  // The swap may change channels outside the mask too, so the mask is not consulted.
  for (int ch = 0; ch < 3; ++ch)
    CorrectionState.tables[ch] = BuildChannelTable(CorrectionState.current.channel[ch]);
  CorrectionState.tablesValid = 1;
}

void ResetCorrection() {
  CorrectionState.current = ColourCorrection{};
  // Set before BuildTables, which would otherwise leave out unmasked channels.
  CorrectionState.mask = 7;
  BuildTables();
  CorrectionState.previous = CorrectionState.current;
}

bool ToggleOldNew() {
  if (CorrectionState.current == CorrectionState.previous) return false;
  std::swap(CorrectionState.current, CorrectionState.previous);
  BuildAllTables();
  return true;
}

void ApplyChroma(uint8_t& r, uint8_t& g, uint8_t& b, int factor, const LumaTables& luma) {
  if (factor == 256) return;
  // Taken before the loop overwrites the three values.
  const int y = luma.t[0][r] + luma.t[1][g] + luma.t[2][b];
  // The part taken from grey makes up for the channel factor. At factor 512, with y 100 and a
  // channel value of 150, grey is -100 and the result 300 - 100 = 200. Factor 0 leaves y in all
  // three.
  const int grey = (y * (256 - factor)) >> 8;
  for (uint8_t* c : {&r, &g, &b})
    *c = static_cast<uint8_t>(std::clamp(((*c * factor) >> 8) + grey, 0, 255));
}

bool AdjustBrightness(int direction) {
  return AdjustChannels([&](ChannelCorrection& c) {
    // The range grows with the contrast, so a steep curve can still be shifted along its whole
    // length.
    const int limit = std::max(255, std::abs(int{c.contrast}));
    return Set(c.brightness,
               static_cast<int16_t>(std::clamp(c.brightness + 4 * direction, -limit, limit)));
  });
}

bool AdjustContrast(int direction) {
  return AdjustChannels([&](ChannelCorrection& c) {
    // The step is about 3 percent of the contrast but at least 8: 8 at 256, 32 at 1024.
    const int step = std::max(8, std::abs(int{c.contrast}) / 32);
    return Set(c.contrast,
               static_cast<int16_t>(std::clamp(c.contrast + step * direction, -32768, 32767)));
  });
}

bool AdjustMin(int direction) {
  return AdjustChannels([&](ChannelCorrection& c) {
    const int value = std::clamp(c.min + 4 * direction, 0, c.max - 1);
    return Set(c.min, WithinCurve(c, value));
  });
}

bool AdjustMax(int direction) {
  return AdjustChannels([&](ChannelCorrection& c) {
    const int value = std::clamp(c.max + 4 * direction, c.min + 1, 255);
    return Set(c.max, WithinCurve(c, value));
  });
}

bool AdjustGamma(int direction) {
  return AdjustChannels([&](ChannelCorrection& c) {
    if ((direction > 0 && c.gamma >= 10.0f) || (direction < 0 && c.gamma <= 0.1f)) return false;
    // The two factors are reciprocal, so a step up and a step down cancel out apart from rounding.
    float g = c.gamma * (direction > 0 ? 1.1f : 0.9090909f);
    // Snapping to exactly 1 lets BuildChannelTable skip the gamma step.
    if (std::fabs(g - 1.0f) < 0.01f) g = 1.0f;
    return Set(c.gamma, g);
  });
}

bool AdjustChroma(int direction) {
  if (!ChannelKnown()) return false;
  int16_t& chroma = CorrectionState.current.chroma;
  const int value = chroma + 16 * direction;
  if (value > kMaxChroma) {
    chroma = kMaxChroma;
    return false;
  }
  if (!Set(chroma, static_cast<int16_t>(std::max(value, 0)))) return false;
  CorrectionState.previous = ColourCorrection{};
  return true;
}

// Writes 6 version bytes, 3 x 12 channel bytes, 2 for chroma, 3 x 256 table bytes and the valid
// flag, 813 in all. Numbers go out low byte first, whatever the machine's byte order.
bool SaveCorrectionFile(const store::PString& name) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(kVersion.size()));
  out.insert(out.end(), kVersion.begin(), kVersion.end());
  out.push_back(0);
  for (const ChannelCorrection& c : CorrectionState.current.channel) {
    for (int16_t v : {c.contrast, c.brightness, c.min, c.max}) PutLe16(out, v);
    const uint32_t bits = std::bit_cast<uint32_t>(c.gamma);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(bits >> s));
  }
  PutLe16(out, CorrectionState.current.chroma);
  for (const ChannelTable& t : CorrectionState.tables) out.insert(out.end(), t.begin(), t.end());
  out.push_back(CorrectionState.tablesValid);
  return WriteSmallFile(name, out);
}

bool LoadCorrectionFile(const store::PString& name) {
  std::vector<uint8_t> in;
  constexpr size_t kLongest = kVersionBytes + 3 * kChannelBytes + 2 + kTableBytes;
  if (!ReadSmallFile(name, kLongest, false, in)) return false;
  if (in.size() < kVersionBytes) return !store::DosErrorText(100);
  // At most 5 characters are used, so a wrong length byte cannot reach past the version field.
  const std::string_view version(reinterpret_cast<const char*>(&in[1]), std::min<size_t>(in[0], 5));
  // Versions are compared as text, which works while the major number has a single digit.
  if (version > kVersion || version < "4.4") {
    store::LastErrorText = "Veraltete Dateiversion";
    return false;
  }
  // Older files have no chroma word and are 2 bytes shorter.
  const bool withChroma = version >= "5.02";
  const size_t expected = kVersionBytes + 3 * kChannelBytes + (withChroma ? 2 : 0) + kTableBytes;
  if (in.size() != expected) return !store::DosErrorText(100);

  // Values are collected here first, so a refused file leaves CorrectionState unchanged. The gamma
  // test below is written as a negation so that a NaN is refused too.
  ColourCorrection read;
  const uint8_t* p = &in[kVersionBytes];
  for (ChannelCorrection& c : read.channel) {
    c.contrast = GetLe16(p);
    c.brightness = GetLe16(p + 2);
    c.min = GetLe16(p + 4);
    c.max = GetLe16(p + 6);
    // The top byte is made unsigned before its shift, as it could overflow a signed int.
    c.gamma = std::bit_cast<float>(static_cast<uint32_t>(p[8] | p[9] << 8 | p[10] << 16) |
                                   static_cast<uint32_t>(p[11]) << 24);
    p += kChannelBytes;
  }
  read.chroma = withChroma ? GetLe16(p) : int16_t{256};
  // Values no adjuster can make mean the file is not a correction file.
  for (const ChannelCorrection& c : read.channel)
    if (!(c.gamma > 0.01f && c.gamma < 100.0f) || c.min > c.max) return !store::DosErrorText(100);
  if (read.chroma < 0 || read.chroma > kMaxChroma) return !store::DosErrorText(100);
  if (withChroma) p += 2;
  CorrectionState.current = read;
  // The tables come from the file and are not rebuilt from the settings; mask and previous
  // settings stay as they were.
  for (ChannelTable& t : CorrectionState.tables) {
    std::memcpy(t.data(), p, 256);
    p += 256;
  }
  CorrectionState.tablesValid = *p;
  return true;
}

}  // namespace process
