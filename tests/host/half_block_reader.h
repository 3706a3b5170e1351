// Reads half-block terminal output back into the colours it shows: a small
// terminal that knows the sequences a picture of cells may use (cursor
// position and forward, SGR 0 and 24-bit colours, erase in line and erase
// characters) and the characters space, "▀" and "▄". Anything else fails
// the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/frame.h"

namespace host {

// columns x 2*rows colours; a half-cell nothing was written to stays
// kNeverWritten.
constexpr uint32_t kNeverWritten = 0xFF000000;

inline machine::Frame ReadHalfBlocks(std::string_view bytes, int columns, int rows) {
  machine::Frame screen;
  screen.width = columns;
  screen.height = 2 * rows;
  screen.pixels.assign(size_t(columns) * 2 * rows, kNeverWritten);
  uint32_t fg = 0xC0C0C0, bg = 0x000000;  // a terminal's usual defaults
  int row = 0, column = 0;
  auto put = [&](int c, uint32_t top, uint32_t bottom) {
    if (c < 0 || c >= columns || row < 0 || row >= rows) {
      ADD_FAILURE() << "cell written outside the screen at row " << row << " column " << c;
      return;
    }
    screen.pixels[size_t(2 * row) * columns + c] = top;
    screen.pixels[size_t(2 * row + 1) * columns + c] = bottom;
  };
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\x1b') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ADD_FAILURE() << "escape that is no CSI at byte " << i;
        return screen;
      }
      i += 2;
      std::vector<int> params{0};
      while (i < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
        if (bytes[i] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (bytes[i] - '0');
        }
        ++i;
      }
      if (i >= bytes.size()) {
        ADD_FAILURE() << "CSI cut short";
        return screen;
      }
      const char final = bytes[i++];
      auto param = [&](size_t k, int absent) {
        return k < params.size() && params[k] != 0 ? params[k] : absent;
      };
      switch (final) {
        case 'H':
          row = param(0, 1) - 1;
          column = param(1, 1) - 1;
          break;
        case 'C':
          column += param(0, 1);
          break;
        case 'X':
          for (int k = 0; k < param(0, 1); ++k) put(column + k, bg, bg);
          break;
        case 'K':
          for (int c = params[0] == 2 ? 0 : column; c < columns; ++c) put(c, bg, bg);
          break;
        case 'm':
          for (size_t k = 0; k < params.size(); ++k) {
            if (params[k] == 0) {
              fg = 0xC0C0C0;
              bg = 0x000000;
            } else if ((params[k] == 38 || params[k] == 48) && k + 4 < params.size() &&
                       params[k + 1] == 2) {
              const uint32_t rgb = (params[k + 2] << 16) | (params[k + 3] << 8) | params[k + 4];
              (params[k] == 38 ? fg : bg) = rgb;
              k += 4;
            } else {
              ADD_FAILURE() << "unexpected SGR " << params[k];
            }
          }
          break;
        default:
          ADD_FAILURE() << "unexpected CSI final " << final;
      }
      continue;
    }
    if (bytes[i] == ' ') {
      put(column++, bg, bg);
      ++i;
    } else if (bytes.substr(i, 3) == "\xE2\x96\x80") {
      put(column++, fg, bg);
      i += 3;
    } else if (bytes.substr(i, 3) == "\xE2\x96\x84") {
      put(column++, bg, fg);
      i += 3;
    } else {
      ADD_FAILURE() << "unexpected byte " << int(static_cast<unsigned char>(bytes[i])) << " at "
                    << i;
      return screen;
    }
  }
  return screen;
}

}  // namespace host
