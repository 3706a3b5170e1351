// Reads a DEC sixel picture back into its pixels, as a VT340 would draw it:
// DCS P1;P2;P3 q, raster attributes "Pan;Pad;Ph;Pv, colour registers
// #Pc;2;R;G;B in percent (selected by #Pc alone), sixel characters ? to ~
// (bit 0 the top row of the six), !Pn repetition, $ back to the left edge
// and - down to the next band. Written from DEC's description, apart from
// the encoder, so that the two cannot share a mistake.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/frame.h"

namespace host {

struct SixelPicture {
  machine::Frame frame;           // pixels never drawn are kUndrawn
  int bandsWithUnusedColour = 0;  // colours selected in a band that drew nothing there
  int registersDefined = 0;
  size_t position = 0;  // where the picture starts in the bytes
};
constexpr uint32_t kUndrawn = 0xFF000000;

inline SixelPicture ReadSixel(std::string_view bytes) {
  SixelPicture picture;
  const size_t start = bytes.find("\x1bP");
  if (start == std::string_view::npos) {
    ADD_FAILURE() << "no DCS";
    return picture;
  }
  picture.position = start;
  size_t i = start + 2;
  auto number = [&](int absent) {
    if (i >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[i]))) return absent;
    int v = 0;
    while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])))
      v = v * 10 + (bytes[i++] - '0');
    return v;
  };
  while (i < bytes.size() && bytes[i] != 'q') ++i;
  if (i >= bytes.size()) {
    ADD_FAILURE() << "no q";
    return picture;
  }
  ++i;
  machine::Frame& f = picture.frame;
  std::map<int, uint32_t> registers;
  uint32_t colour = 0;
  int x = 0, y = 0;
  bool drewWithColour = true, colourSelected = false;
  auto endColour = [&]() {
    if (colourSelected && !drewWithColour) ++picture.bandsWithUnusedColour;
  };
  auto draw = [&](char c, int count) {
    const int bits = c - '?';
    for (int k = 0; k < count; ++k, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if (!(bits & (1 << bit))) continue;
        drewWithColour = true;
        if (x >= f.width || y + bit >= f.height) {
          ADD_FAILURE() << "sixel at " << x << "," << y + bit << " outside " << f.width << "x"
                        << f.height;
          return false;
        }
        f.pixels[size_t(y + bit) * f.width + x] = colour;
      }
    }
    return true;
  };
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\x1b') {
      if (bytes.substr(i, 2) != "\x1b\\") ADD_FAILURE() << "DCS not ended by ST";
      endColour();
      return picture;
    }
    ++i;
    if (c == '"') {
      number(1);
      ++i;
      number(1);
      ++i;
      f.width = number(0);
      ++i;
      f.height = number(0);
      f.pixels.assign(size_t(f.width) * f.height, kUndrawn);
    } else if (c == '#') {
      const int index = number(0);
      if (i < bytes.size() && bytes[i] == ';') {
        ++i;
        const int space = number(0);
        int channel[3];
        for (int& v : channel) {
          ++i;
          v = number(0);
        }
        if (space != 2 || channel[0] > 100 || channel[1] > 100 || channel[2] > 100) {
          ADD_FAILURE() << "colour register " << index << " not in RGB percent";
        }
        auto byte = [](int percent) { return uint32_t((percent * 255 + 50) / 100); };
        registers[index] = (byte(channel[0]) << 16) | (byte(channel[1]) << 8) | byte(channel[2]);
        ++picture.registersDefined;
      } else {
        endColour();
        if (!registers.count(index)) ADD_FAILURE() << "register " << index << " used undefined";
        colour = registers[index];
        colourSelected = true;
        drewWithColour = false;
      }
    } else if (c == '!') {
      const int count = number(1);
      if (i >= bytes.size() || !draw(bytes[i++], count)) return picture;
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      endColour();
      colourSelected = false;
      x = 0;
      y += 6;
    } else if (c >= '?' && c <= '~') {
      if (!draw(c, 1)) return picture;
    } else {
      ADD_FAILURE() << "unexpected byte " << int(static_cast<unsigned char>(c)) << " in sixel data";
      return picture;
    }
  }
  ADD_FAILURE() << "sixel data not ended";
  return picture;
}

}  // namespace host
