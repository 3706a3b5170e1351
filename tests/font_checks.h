// Checks shared by the tests of every bitmap font in code page 437 order:
// which glyphs must be drawn, and that box drawing, block and shade
// characters join up with their neighbours as on a PC screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace font_checks {

// Pixel (x, y) of the glyph of a code page 437 byte.
struct FontView {
  std::string name;
  int width;
  int height;
  std::function<bool(int code, int x, int y)> pixel;
};

inline int CountSet(const FontView& f, int code) {
  int n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) n += f.pixel(code, x, y);
  return n;
}

// The set pixels along one edge of a glyph, as a string of '#' and '.'.
enum class Edge { kTop, kBottom, kLeft, kRight };
inline std::string EdgePattern(const FontView& f, int code, Edge edge) {
  std::string s;
  bool row = edge == Edge::kTop || edge == Edge::kBottom;
  int n = row ? f.width : f.height;
  for (int i = 0; i < n; ++i) {
    bool on = edge == Edge::kTop      ? f.pixel(code, i, 0)
              : edge == Edge::kBottom ? f.pixel(code, i, f.height - 1)
              : edge == Edge::kLeft   ? f.pixel(code, 0, i)
                                      : f.pixel(code, f.width - 1, i);
    s += on ? '#' : '.';
  }
  return s;
}

inline void ExpectDrawnExceptBlanks(const FontView& f) {
  for (int code = 0; code < 256; ++code) {
    bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(CountSet(f, code) == 0, blank) << f.name << " code " << std::hex << code;
  }
}

// Arms of the box-drawing characters B3h-DAh: up, down, left, right, each
// 0 (none), 1 (single line) or 2 (double line).
struct Arms {
  int code, up, down, left, right;
};
inline const std::vector<Arms>& BoxArms() {
  static const std::vector<Arms> arms = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
      {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
      {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
      {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
      {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
      {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
      {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
      {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
      {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  return arms;
}

// Every arm of a box-drawing character meets its cell's edge exactly where
// the plain line of its kind does (│ ║ ─ ═), so that neighbours join; an
// edge without an arm is empty.
inline void ExpectBoxDrawingJoins(const FontView& f) {
  struct Side {
    Edge edge;
    int Arms::*kind;
    int single, dual;
  };
  const Side sides[] = {{Edge::kTop, &Arms::up, 0xB3, 0xBA},
                        {Edge::kBottom, &Arms::down, 0xB3, 0xBA},
                        {Edge::kLeft, &Arms::left, 0xC4, 0xCD},
                        {Edge::kRight, &Arms::right, 0xC4, 0xCD}};
  for (const Side& side : sides) {
    std::string none(side.edge == Edge::kTop || side.edge == Edge::kBottom ? f.width : f.height,
                     '.');
    std::string single = EdgePattern(f, side.single, side.edge);
    std::string dual = EdgePattern(f, side.dual, side.edge);
    ASSERT_NE(single, none) << f.name;
    ASSERT_NE(dual, none) << f.name;
    ASSERT_NE(single, dual) << f.name;
    for (const Arms& a : BoxArms()) {
      int kind = a.*side.kind;
      const std::string& want = kind == 0 ? none : kind == 1 ? single : dual;
      EXPECT_EQ(EdgePattern(f, a.code, side.edge), want)
          << f.name << " code " << std::hex << a.code << " edge " << static_cast<int>(side.edge);
    }
  }
  // ─ is one unbroken line through the middle of the cell.
  int lineRows = 0;
  for (int y = 0; y < f.height; ++y) {
    int n = 0;
    for (int x = 0; x < f.width; ++x) n += f.pixel(0xC4, x, y);
    if (n == 0) continue;
    EXPECT_EQ(n, f.width) << f.name << " row " << y;
    EXPECT_GE(y, f.height / 2 - 2) << f.name;
    EXPECT_LE(y, f.height / 2 + 1) << f.name;
    ++lineRows;
  }
  EXPECT_GE(lineRows, 1) << f.name;
}

// Blocks fill exact halves of the cell; shades are light, medium and dark
// and repeat with an even period, so that adjacent cells continue them.
inline void ExpectBlocksAndShades(const FontView& f) {
  struct Block {
    int code;
    std::function<bool(int x, int y)> on;
  };
  int w = f.width, h = f.height;
  const Block blocks[] = {
      {0xDB, [](int, int) { return true; }},         {0xDC, [h](int, int y) { return y >= h / 2; }},
      {0xDD, [w](int x, int) { return x < w / 2; }}, {0xDE, [w](int x, int) { return x >= w / 2; }},
      {0xDF, [h](int, int y) { return y < h / 2; }},
  };
  for (const Block& b : blocks)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(f.pixel(b.code, x, y), b.on(x, y))
            << f.name << " code " << std::hex << b.code << std::dec << " at " << x << "," << y;
  const int area = w * h;
  const int light = CountSet(f, 0xB0), medium = CountSet(f, 0xB1), dark = CountSet(f, 0xB2);
  EXPECT_NEAR(light, area / 4, area / 10) << f.name;
  EXPECT_NEAR(medium, area / 2, area / 10) << f.name;
  EXPECT_NEAR(dark, area * 3 / 4, area / 10) << f.name;
  // A pattern tiles seamlessly when it repeats with a period of 2 or 4
  // pixels that divides the cell.
  auto tiles = [&](int code, bool across) {
    int n = across ? w : h;
    for (int p : {2, 4}) {
      if (n % p != 0) continue;
      bool repeats = true;
      for (int y = 0; y < h && repeats; ++y)
        for (int x = 0; x < w && repeats; ++x)
          repeats = f.pixel(code, x, y) ==
                    (across ? f.pixel(code, (x + p) % w, y) : f.pixel(code, x, (y + p) % h));
      if (repeats) return true;
    }
    return false;
  };
  for (int code : {0xB0, 0xB1, 0xB2}) {
    EXPECT_TRUE(tiles(code, true)) << f.name << " code " << std::hex << code;
    EXPECT_TRUE(tiles(code, false)) << f.name << " code " << std::hex << code;
  }
}

// Characters that readers tell apart by shape must differ.
inline void ExpectLookAlikesDiffer(const FontView& f) {
  const std::pair<int, int> pairs[] = {{'l', 'I'},  {'l', '1'},  {'O', '0'},  {'I', '1'},
                                       {'a', 0x84}, {'o', 0x94}, {'u', 0x81}, {'s', 0xE1}};
  for (auto [a, b] : pairs) {
    bool differ = false;
    for (int y = 0; y < f.height && !differ; ++y)
      for (int x = 0; x < f.width && !differ; ++x) differ = f.pixel(a, x, y) != f.pixel(b, x, y);
    EXPECT_TRUE(differ) << f.name << " " << std::hex << a << " vs " << b;
  }
}

inline void ExpectCodePage437Font(const FontView& f) {
  ExpectDrawnExceptBlanks(f);
  ExpectBoxDrawingJoins(f);
  ExpectBlocksAndShades(f);
  ExpectLookAlikesDiffer(f);
}

}  // namespace font_checks
