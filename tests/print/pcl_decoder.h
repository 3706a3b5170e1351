// An HP PCL reader for the tests, written from the printer language's
// public description: escape sequences (ESC, a parameter character, a group
// character, values each ended by a lower-case letter that continues the
// sequence or an upper-case letter that ends it), the two-character ESC E,
// and the raster graphics commands:
//   ESC * t # R   resolution           ESC * r # A   start raster (0/1)
//   ESC * b # M   compression 0 or 2   ESC * r B     end raster
//   ESC * r # U   planes (-3 CMY, -4 KCMY, 1 mono)
//   ESC * b # V   one plane's data     ESC * b # W   last plane, row done
//   ESC & a # H   horizontal position (decipoints)
//   ESC & a # V   vertical position (decipoints)
//   ESC & l # X   copies               FF            page eject
// Compression 2 is TIFF PackBits (0..127: n + 1 literal bytes; 129..255:
// the next byte 257 - n times; 128: nothing). Every other command is kept
// in the list without a meaning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace print_testing {

struct PclCommand {
  std::string group;  // "*b", "&a" ... or "E" for the reset
  std::string value;  // as written, sign included
  char letter = 0;    // the command letter in upper case
  bool operator==(const PclCommand&) const = default;
};

struct PclRaster {
  int64_t x = 0, y = 0;  // cursor (decipoints) at ESC * r 1 A
  int resolution = 0;
  int planes = 1;
  // Rows of planes of unpacked bytes.
  std::vector<std::vector<std::vector<uint8_t>>> rows;
};

struct PclStream {
  std::vector<PclCommand> commands;
  std::vector<PclRaster> rasters;
  int zeros = 0;  // null bytes between commands
  int formFeeds = 0;
  std::string error;  // empty when the stream was well formed

  // The commands with this group and letter, in order.
  std::vector<std::string> Values(const std::string& group, char letter) const {
    std::vector<std::string> out;
    for (const auto& c : commands)
      if (c.group == group && c.letter == letter) out.push_back(c.value);
    return out;
  }
};

inline bool UnpackBits(const uint8_t* in, size_t count, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < count;) {
    const uint8_t n = in[i++];
    if (n < 128) {
      if (i + n + 1 > count) return false;
      out.insert(out.end(), in + i, in + i + n + 1);
      i += n + 1;
    } else if (n > 128) {
      if (i >= count) return false;
      out.insert(out.end(), 257 - n, in[i++]);
    }
  }
  return true;
}

inline PclStream DecodePcl(const std::string& bytes) {
  PclStream s;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  int64_t x = 0, y = 0;
  int resolution = 75, compression = 0, planes = 1;
  bool inRaster = false;
  std::vector<std::vector<uint8_t>> pending;  // planes of the row being built
  auto fail = [&s](const std::string& why, size_t at) {
    s.error = why + " at byte " + std::to_string(at);
    return s;
  };
  while (i < size) {
    const uint8_t c = p[i];
    if (c == 0x0C) {
      ++s.formFeeds, ++i;
      continue;
    }
    if (c == 0) {
      ++s.zeros, ++i;
      continue;
    }
    if (c != 0x1B) return fail("byte outside a command", i);
    if (i + 1 >= size) return fail("ESC at the end", i);
    const uint8_t parameter = p[i + 1];
    if (parameter >= 0x30 && parameter <= 0x7E) {  // two-character command
      s.commands.push_back({std::string(1, static_cast<char>(parameter)), "", 0});
      if (parameter == 'E') resolution = 75, compression = 0, planes = 1, inRaster = false;
      i += 2;
      continue;
    }
    if (parameter < 0x21 || parameter > 0x2F || i + 2 >= size) return fail("bad parameter", i);
    const std::string group{static_cast<char>(parameter), static_cast<char>(p[i + 2])};
    i += 3;
    for (bool more = true; more;) {
      std::string value;
      while (i < size &&
             (p[i] == '+' || p[i] == '-' || p[i] == '.' || (p[i] >= '0' && p[i] <= '9')))
        value += static_cast<char>(p[i++]);
      if (i >= size) return fail("sequence without its letter", i);
      const uint8_t letter = p[i++];
      if (letter >= 0x60 && letter <= 0x7E) {
        more = true;
      } else if (letter >= 0x40 && letter <= 0x5E) {
        more = false;
      } else {
        return fail("bad letter", i - 1);
      }
      const char upper = static_cast<char>(more ? letter - 0x20 : letter);
      s.commands.push_back({group, value, upper});
      const int64_t n = value.empty() ? 0 : std::stoll(value);
      if (group == "*t" && upper == 'R') resolution = static_cast<int>(n);
      if (group == "*b" && upper == 'M') compression = static_cast<int>(n);
      if (group == "*r" && upper == 'U') {
        planes = static_cast<int>(n < 0 ? -n : n);
        // Taken by a raster already started while it has no rows.
        if (inRaster && s.rasters.back().rows.empty()) s.rasters.back().planes = planes;
      }
      if (group == "&a" && upper == 'H') x = n;
      if (group == "&a" && upper == 'V') y = n;
      if (group == "*r" && upper == 'A') {
        if (!inRaster) s.rasters.push_back({x, y, resolution, planes, {}});
        inRaster = true;
      }
      if (group == "*r" && (upper == 'B' || upper == 'C')) inRaster = false;
      if (group == "*b" && (upper == 'V' || upper == 'W')) {
        if (n < 0 || i + static_cast<size_t>(n) > size) return fail("row beyond the end", i);
        if (!inRaster) return fail("row outside a raster", i);
        std::vector<uint8_t> plane;
        if (compression == 0) {
          plane.assign(p + i, p + i + n);
        } else if (compression != 2 || !UnpackBits(p + i, static_cast<size_t>(n), plane)) {
          return fail("row not decodable", i);
        }
        i += static_cast<size_t>(n);
        pending.push_back(std::move(plane));
        if (upper == 'W') {
          s.rasters.back().rows.push_back(std::move(pending));
          pending.clear();
        }
      }
    }
  }
  return s;
}

// The dots of one plane of a raster's rows, each row zero-extended (or
// checked to be empty) to `width`.
inline std::vector<std::vector<uint8_t>> PlaneDots(const PclRaster& r, size_t plane,
                                                   uint32_t width) {
  std::vector<std::vector<uint8_t>> dots;
  for (const auto& row : r.rows) {
    std::vector<uint8_t> line(width, 0);
    if (plane < row.size()) {
      const auto& bytes = row[plane];
      for (size_t k = 0; k < bytes.size() * 8; ++k) {
        const uint8_t bit = (bytes[k / 8] >> (7 - k % 8)) & 1;
        if (k < width)
          line[k] = bit;
        else if (bit)
          line.push_back(2);  // a dot beyond the width shows as a mismatch
      }
    }
    dots.push_back(std::move(line));
  }
  return dots;
}

}  // namespace print_testing
