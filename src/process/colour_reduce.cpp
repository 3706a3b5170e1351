/*
 * Turns a stored run of RGB rows into 4-bit or 8-bit palette indices, written behind everything
 * else in the store. ReduceColours drives the work: popularity and median cut first count the
 * pixels per 15-bit colour cell, then the chosen method supplies a palette, and finally each row
 * is read, mapped by RowMapper and written. The cell table changes its meaning on the way: it
 * holds pixel counts until the palette is made, then the palette index of each cell or kUnmapped,
 * which IndexCache replaces on demand. The caller's positions and the store's palette change only
 * once all rows are written.
 */
#include "process/colour_reduce.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/cp437.h"
#include "process/nearest_colour.h"
#include "process/small_files.h"
#include "store/hooks.h"
#include "store/line_store.h"
#include "store/services.h"

namespace process {

ReduceSettingsRecord ReduceSettings;

namespace {

using store::Rgb;
using Palette256 = std::array<Rgb, 256>;

constexpr std::array<Rgb, 16> kSystemPalette = {{{0, 0, 0},
                                                 {0, 0, 170},
                                                 {0, 170, 0},
                                                 {0, 170, 170},
                                                 {170, 0, 0},
                                                 {170, 0, 170},
                                                 {170, 85, 0},
                                                 {170, 170, 170},
                                                 {85, 85, 85},
                                                 {85, 85, 255},
                                                 {85, 255, 85},
                                                 {85, 255, 255},
                                                 {255, 85, 85},
                                                 {255, 85, 255},
                                                 {255, 255, 85},
                                                 {255, 255, 255}}};
constexpr std::array<Rgb, 16> kWindowsPalette = {{{0, 0, 0},
                                                  {0, 0, 128},
                                                  {0, 128, 0},
                                                  {0, 128, 128},
                                                  {128, 0, 0},
                                                  {128, 0, 128},
                                                  {128, 128, 0},
                                                  {192, 192, 192},
                                                  {128, 128, 128},
                                                  {0, 0, 255},
                                                  {0, 255, 0},
                                                  {0, 255, 255},
                                                  {255, 0, 0},
                                                  {255, 0, 255},
                                                  {255, 255, 0},
                                                  {255, 255, 255}}};

constexpr int kPaletteFileBytes = 768;

// The largest difference in any one channel, not a sum: (10, 20, 30) and (14, 11, 30) are 9 apart.
int MaxDistance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// ---- Median cut -----------------------------------------------------------

struct CutBox {
  // The longest side's channel and its length in cells; Shrink sets length to 0 for a box without
  // pixels.
  uint8_t axis = 0;
  uint8_t length = 0;
  // Both bounds are inclusive and in 5-bit cell units, so a fresh box covers the whole colour
  // cube.
  uint8_t min[3] = {0, 0, 0};
  uint8_t max[3] = {31, 31, 31};
  // 32768 cells of at most 65535 each add up to about 2.1 billion, which still fits 32 bits.
  uint32_t pixels = 0;
  uint16_t cells = 0;
};

// Five bits per channel with red on top: (1, 2, 3) gives 1024 + 64 + 3 = 1091. This must agree
// with CellOf, which addressed the counts being read here.
constexpr int CellAt(const int c[3]) { return c[0] << 10 | c[1] << 5 | c[2]; }

template <typename Visit>
void ForEachCell(const CutBox& box, Visit visit) {
  int c[3];
  for (c[0] = box.min[0]; c[0] <= box.max[0]; ++c[0])
    for (c[1] = box.min[1]; c[1] <= box.max[1]; ++c[1])
      for (c[2] = box.min[2]; c[2] <= box.max[2]; ++c[2]) visit(c, CellAt(c));
}

// Tightens the box to its occupied cells and recounts it. Afterwards the first and last plane
// along every axis hold at least one occupied cell, which Split relies on to get two non-empty
// halves.
void Shrink(const CellTables& cells, CutBox& box) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  box.pixels = 0;
  box.cells = 0;
  ForEachCell(box, [&](const int c[3], int cell) {
    const uint16_t n = cells.table[cell];
    if (n == 0) return;
    ++box.cells;
    box.pixels += n;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  });
  if (box.cells == 0) {
    box.length = 0;
    return;
  }
  box.axis = 0;
  int longest = 0;
  for (int a = 0; a < 3; ++a) {
    box.min[a] = static_cast<uint8_t>(lo[a]);
    box.max[a] = static_cast<uint8_t>(hi[a]);
    const int side = hi[a] - lo[a] + 1;
    // The strict comparison gives a tie to the earlier channel, red before green before blue.
    if (side > longest) {
      longest = side;
      box.axis = static_cast<uint8_t>(a);
    }
  }
  box.length = static_cast<uint8_t>(longest);
}

// Returns -1 when no box can be divided any more, which ends MedianCut early. Among equally long
// boxes the one made first stays chosen, so the order of the boxes influences the palette.
int ChooseBox(const CutBox* boxes, int made) {
  int chosen = -1, bestLength = 0;
  for (int i = 0; i < made; ++i) {
    const CutBox& b = boxes[i];
    if (b.length > 1 && b.cells > 1 && b.length > bestLength && b.cells > bestLength) {
      chosen = i;
      bestLength = b.length;
    }
  }
  return chosen;
}

// Cuts across the longest axis near the median pixel. The plane where the running sum first passes
// half stays in the lower box: with planes of 10, 30 and 5 pixels, half is 22, the sums are 10 and
// 40, and the cut falls after the second plane.
void Split(const CellTables& cells, CutBox& box, CutBox& added) {
  const int axis = box.axis;
  uint32_t sum = 0;
  int p = box.min[axis];
  for (; p <= box.max[axis]; ++p) {
    CutBox plane = box;
    plane.min[axis] = plane.max[axis] = static_cast<uint8_t>(p);
    ForEachCell(plane, [&](const int*, int cell) { sum += cells.table[cell]; });
    if (sum > box.pixels / 2) break;
  }
  // When only the last plane passes the half, the cut moves one plane down so that the added box
  // is not empty. The box must therefore be at least two planes long, as ChooseBox ensures.
  if (p >= box.max[axis]) p = box.max[axis] - 1;
  added = box;
  added.min[axis] = static_cast<uint8_t>(p + 1);
  box.max[axis] = static_cast<uint8_t>(p);
  // Both halves still carry the counts and axis of the undivided box until they are shrunk.
  Shrink(cells, box);
  Shrink(cells, added);
}

// The pixel-weighted mean of the box, scaled from 5 to 8 bits. Doubling before the division keeps
// half a cell step: a mean of 15.5 gives 31 * 4 = 124, and the highest result is 62 * 4 = 248.
Rgb BoxColour(const CellTables& cells, const CutBox& box) {
  uint64_t sum[3] = {0, 0, 0};
  ForEachCell(box, [&](const int c[3], int cell) {
    for (int a = 0; a < 3; ++a) sum[a] += uint64_t{cells.table[cell]} * c[a];
  });
  auto channel = [&](int a) {
    return box.pixels == 0 ? uint8_t{0} : static_cast<uint8_t>(2 * sum[a] / box.pixels * 4);
  };
  return {channel(0), channel(1), channel(2)};
}

// ---- Helpers of the passes -----------------------------------------------

void MapRemainingCells(CellTables& cells, const std::vector<bool>& occupied,
                       const Palette256& palette, int count, int fromPosition) {
  // The caller passes the position up to which it has assigned cells itself. Empty cells are
  // skipped to save searches; IndexCache looks them up if diffusion ever reaches them.
  for (int i = fromPosition; i < kCellCount; ++i) {
    const int cell = cells.order[i];
    if (!occupied[cell] || cells.table[cell] != kUnmapped) continue;
    cells.table[cell] =
        static_cast<uint16_t>(FindNearestColour(CellColour(cell), palette.data(), 0, count - 1));
  }
}

// Grey weights whose sum never falls short of the value itself.
struct GreyTables {
  uint8_t t[3][256];
  GreyTables() {
    constexpr double kWeights[3] = {0.299, 0.587, 0.114};
    for (int v = 0; v < 256; ++v) {
      double frac[3];
      int total = 0;
      for (int c = 0; c < 3; ++c) {
        const double product = v * kWeights[c];
        t[c][v] = static_cast<uint8_t>(std::lround(product));
        frac[c] = product - std::floor(product);
        total += t[c][v];
      }
      // Rounding can lose one unit, which goes to the channel with the largest fraction. For v = 4
      // the products 1.196, 2.348 and 0.456 round to 1, 2 and 0; blue has the largest fraction and
      // becomes 1, so grey 4 stays 4.
      if (total < v) {
        int pick = 2;
        for (int c = 1; c >= 0; --c)
          if (frac[c] > frac[pick]) pick = c;
        ++t[pick][v];
      }
    }
  }
  uint8_t Grey(const uint8_t* p) const {
    // The entries can also round up together to more than the value, hence the cap.
    return static_cast<uint8_t>(std::min(255, t[0][p[0]] + t[1][p[1]] + t[2][p[2]]));
  }
};

// The index of a colour: its cell's entry, searched the first time.
class IndexCache {
 public:
  // Holds references only: the tables and the palette must outlive the cache, and the palette must
  // not change once indices have been looked up.
  IndexCache(CellTables& cells, const Palette256& palette, int first, int last)
      : cells_(cells), palette_(palette), first_(first), last_(last) {}
  // The components must lie in 0..255. The first colour met in an unmapped cell decides the index
  // for all later colours of that cell, so the result depends on the order in which pixels arrive.
  // Entries filled in by the palette methods are used without a search.
  uint8_t Index(int r, int g, int b) {
    uint16_t& entry = cells_.table[CellOf(r, g, b)];
    if (entry == kUnmapped) {
      const Rgb colour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
      entry = static_cast<uint16_t>(FindNearestColour(colour, palette_.data(), first_, last_));
    }
    return static_cast<uint8_t>(entry);
  }
  const Rgb& Colour(uint8_t index) const { return palette_[index]; }

 private:
  CellTables& cells_;
  const Palette256& palette_;
  int first_, last_;
};

int Channel(const Rgb& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }

// One row of indices from one RGB row, carrying the diffusion's errors
// from row to row.
class RowMapper {
 public:
  // Sizes the error rows for the chosen method. The modified form has one spare pixel on the right
  // and the zigzag form one on each side, so that errors pushed past the edge need no test in the
  // pixel loops.
  RowMapper(Diffusion diffusion, int32_t width, IndexCache& cache)
      : diffusion_(diffusion), width_(width), cache_(cache) {
    switch (diffusion) {
      case Diffusion::kFloydSteinberg:
        error_.assign(3 * static_cast<size_t>(width), 0);
        for (int e = -255; e <= 255; ++e) {
          // Errors run from -255 to 255 and are offset by 255 as indices. An error of 100 gives 37
          // to the right, 37 below and 26 diagonally, together 100 again.
          shareA_[e + 255] = static_cast<int>(std::lround(e * kA));
          shareB_[e + 255] = static_cast<int>(std::lround(e * kA / std::sqrt(2.0)));
        }
        break;
      case Diffusion::kModifiedFloydSteinberg:
        error_.assign(3 * (static_cast<size_t>(width) + 1), 0);
        BuildTile();
        break;
      case Diffusion::kZigzag:
        error_.assign(3 * (static_cast<size_t>(width) + 2), 0);
        next_.assign(error_.size(), 0);
        break;
      case Diffusion::kNone:
        break;
    }
  }

  // Rows must come in order from the top, one call each: the errors left in the object belong to
  // the next row, and row_ selects the tile line and the zigzag direction.
  void Map(const uint8_t* rgb, uint8_t* out) {
    switch (diffusion_) {
      case Diffusion::kNone:
        for (int32_t m = 0; m < width_; ++m, rgb += 3)
          out[m] = cache_.Index(rgb[0], rgb[1], rgb[2]);
        break;
      case Diffusion::kFloydSteinberg:
        FloydSteinberg(rgb, out);
        break;
      case Diffusion::kModifiedFloydSteinberg:
        Modified(rgb, out);
        break;
      case Diffusion::kZigzag:
        Zigzag(rgb, out);
        break;
    }
    ++row_;
  }

 private:
  // Chosen so that right, below and the diagonal, weighted 1, 1 and 1/sqrt(2), sum to one: about
  // 0.369 + 0.369 + 0.261.
  static constexpr double kA = 1.0 / (2.0 + 1.0 / 1.4142135623730951);

  void FloydSteinberg(const uint8_t* rgb, uint8_t* out) {
    int right[3] = {0, 0, 0}, diagonal[3] = {0, 0, 0};
    for (int32_t m = 0; m < width_; ++m) {
      int v[3];
      int* row = &error_[3 * static_cast<size_t>(m)];
      // The clamp keeps the error within the range of the share tables as well as the colour
      // within a byte.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(rgb[3 * m + c] + right[c] + row[c], 0, 255);
      out[m] = cache_.Index(v[0], v[1], v[2]);
      const Rgb& p = cache_.Colour(out[m]);
      for (int c = 0; c < 3; ++c) {
        const int e = v[c] - Channel(p, c) + 255;
        right[c] = shareA_[e];
        // One buffer serves both rows: this entry was already read for the current pixel, so it
        // can take the error for the pixel below. The diagonal part comes from the pixel to the
        // left and is therefore added before it is replaced.
        row[c] = shareA_[e] + diagonal[c];
        diagonal[c] = shareB_[e];
      }
    }
  }

  // The tile of weights (right, below, below-right; sum 256) drawn from the
  // run time's generator seeded with 1234, so results repeat.
  void BuildTile() {
    uint32_t seed = 1234;
    auto random = [&](uint32_t n) {
      // Unsigned overflow is part of the generator. The upper half of the 64-bit product then
      // scales the seed to 0..n-1.
      seed = seed * 134775813u + 1u;
      return static_cast<int>((static_cast<uint64_t>(seed) * n) >> 32);
    };
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The two draws must stay in this order to give the same tile. The weights lie in 72..119
        // and 64..127, which leaves at least 10 for below-right.
        const int a = random(48);
        const int b = random(64);
        tile_[y][x] = {72 + a, 64 + b, 120 - a - b};
      }
  }

  void Modified(const uint8_t* rgb, uint8_t* out) {
    int carry[3];
    for (int c = 0; c < 3; ++c) {
      // The first entry is emptied after reading because the loop adds to it; the others are
      // overwritten by the pixel to their left before anything is added.
      carry[c] = error_[c];
      error_[c] = 0;
    }
    for (int32_t m = 0; m < width_; ++m) {
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(rgb[3 * m + c] + carry[c], 0, 255);
      out[m] = cache_.Index(v[0], v[1], v[2]);
      const Rgb& p = cache_.Colour(out[m]);
      const Weights& w = tile_[row_ % 16][m % 16];
      int* here = &error_[3 * static_cast<size_t>(m)];
      int* ahead = here + 3;
      for (int c = 0; c < 3; ++c) {
        const int e = v[c] - Channel(p, c);
        // The order matters: here already holds the below-right share of the pixel to the left,
        // and ahead still holds the previous row's error for the next pixel, which must move into
        // carry before it is overwritten. Division truncates towards zero, so small remainders are
        // dropped.
        here[c] += e * w.below / 256;
        carry[c] = e * w.right / 256 + ahead[c];
        ahead[c] = e * w.belowRight / 256;
      }
    }
  }

  // Serpentine rows with the classic 7/3/5/1 weights, errors kept
  // sixteenfold; entry m + 1 of a row belongs to pixel m.
  void Zigzag(const uint8_t* rgb, uint8_t* out) {
    const bool forward = row_ % 2 == 0;
    const int step = forward ? 1 : -1;
    const int32_t first = forward ? 0 : width_ - 1;
    int* cur = error_.data();
    int* nxt = next_.data();
    // Only the entry of the first pixel needs clearing, since every later one is assigned through
    // ahead before it is added to.
    for (int c = 0; c < 3; ++c) nxt[3 * (first + 1) + c] = 0;
    for (int32_t i = 0, m = first; i < width_; ++i, m += step) {
      int v[3];
      const size_t at = 3 * static_cast<size_t>(m + 1);
      for (int c = 0; c < 3; ++c) {
        const int a = 16 * rgb[3 * m + c] + cur[at + c];
        // Rounds sixteenths to the nearest whole value: 100 with a stored error of 23 gives 1623,
        // plus 8 is 1631, shifted down 101.
        v[c] = a <= 0 ? 0 : std::min((a + 8) >> 4, 255);
      }
      out[m] = cache_.Index(v[0], v[1], v[2]);
      const Rgb& p = cache_.Colour(out[m]);
      // In a backward row 3 * step is negative and wraps as size_t, but the modular sum still
      // lands three entries lower.
      const size_t ahead = at + 3 * step, behind = at - 3 * step;
      for (int c = 0; c < 3; ++c) {
        const int e = v[c] - Channel(p, c);
        cur[ahead + c] += 7 * e;
        nxt[behind + c] += 3 * e;
        nxt[at + c] += 5 * e;
        // Assigned, not added: this is the first share to reach that entry in the new row, and it
        // discards what was left from two rows earlier.
        nxt[ahead + c] = e;
      }
    }
    std::swap(error_, next_);
  }

  struct Weights {
    int right, below, belowRight;
  };

  Diffusion diffusion_;
  int32_t width_;
  IndexCache& cache_;
  int32_t row_ = 0;
  std::vector<int> error_, next_;
  int shareA_[511] = {}, shareB_[511] = {};
  Weights tile_[16][16] = {};
};

// Packs in place, which works because the write position never passes the read position. The left
// pixel takes the high half, and an odd width ends with a zero low half: indices 1, 2, 3 become
// 0x12, 0x30.
void Pack4Bit(uint8_t* row, int32_t width) {
  for (int32_t i = 0; i < width; i += 2) {
    const uint8_t low = i + 1 < width ? row[i + 1] & 15 : 0;
    row[i / 2] = static_cast<uint8_t>((row[i] & 15) << 4 | low);
  }
}

bool Fail(std::string_view text) {
  store::LastErrorText = PString(text);
  return false;
}

void Progress(int32_t done, int32_t total) { store::ProgressHook(done, total); }

// Counts each pixel's cell, saturating; black is forced to the top.
bool CountCells(CellTables& cells, int32_t start, int32_t width, int32_t rows, uint8_t* rgb) {
  const uint32_t rowBytes = 3 * static_cast<uint32_t>(width);
  // One seek is enough because the rows are then read consecutively.
  store::StoreSeek(start);
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t got = 0;
    store::StoreRead(rgb, rowBytes, got);
    if (got != rowBytes) return Fail("Fehler beim Lesen");
    for (int32_t m = 0; m < width; ++m) {
      uint16_t& n = cells.table[CellOf(rgb[3 * m], rgb[3 * m + 1], rgb[3 * m + 2])];
      // Stopping at the maximum keeps a heavily used cell from wrapping round to a small count and
      // losing its rank.
      if (n != 65535) ++n;
    }
    Progress(y, 3 * rows);
  }
  // Black thus counts as occupied even if the image has none, and no cell can rank above it,
  // though saturated cells can tie with it.
  cells.table[0] = 65535;
  return true;
}

}  // namespace

const std::array<Rgb, 16>& SystemPalette() { return kSystemPalette; }
const std::array<Rgb, 16>& WindowsPalette() { return kWindowsPalette; }

// Orders the cells by falling count without touching the counts. Cells with equal counts are not
// kept in their earlier order; their places follow from the partitioning, so another sorting
// method could select different palette colours.
void SortCellsByCount(CellTables& cells) {
  auto& order = cells.order;
  const auto& count = cells.table;
  // Hoare partitioning around the middle element; the smaller part is
  // sorted by recursion and the larger by the loop, which leaves the order
  // exactly as the plain recursive form would.
  struct Local {
    static void Sort(std::array<uint16_t, kCellCount>& order,
                     const std::array<uint16_t, kCellCount>& count, int l, int r) {
      while (l < r) {
        int i = l, j = r;
        const uint16_t pivot = count[order[(l + r) / 2]];
        do {
          while (count[order[i]] > pivot) ++i;
          while (pivot > count[order[j]]) --j;
          if (i <= j) {
            std::swap(order[i], order[j]);
            ++i;
            --j;
          }
        } while (i <= j);
        // Recursing only into the smaller part halves the range at each level, so the depth stays
        // near 15 for all cells.
        if (j - l < r - i) {
          if (l < j) Sort(order, count, l, j);
          l = i;
        } else {
          if (i < r) Sort(order, count, i, r);
          r = j;
        }
      }
    }
  };
  Local::Sort(order, count, 0, kCellCount - 1);
}

// Takes the most frequent cells as colours. It sorts first, while the table still holds counts,
// saves which cells were occupied, and only then reuses the table for indices.
void PopularityPalette(CellTables& cells, int count, Palette256& palette) {
  SortCellsByCount(cells);
  std::vector<bool> occupied(kCellCount);
  int n = 0;
  while (n < kCellCount && cells.table[cells.order[n]] != 0) ++n;
  for (int i = 0; i < n; ++i) occupied[cells.order[i]] = true;
  for (int cell = 0; cell < kCellCount; ++cell) cells.table[cell] = kUnmapped;

  int position = 0;
  // Colours are thinned out only when there are more than twice as many occupied cells as entries.
  // With 256 entries and 400 cells the most frequent 256 are taken as they are and the other 144
  // are matched to them.
  if (2 * count < kCellCount && 2 * count < n) {
    // The merging distance grows with the surplus of cells: 300 cells for 16 entries give 300 / 32
    // + 8 = 17, and 32 is the upper limit.
    const int threshold = std::min(n / (2 * count) + 8, 32);
    int accepted = 0;
    for (; position < n && accepted < count; ++position) {
      const int cell = cells.order[position];
      // Stored on trial: unless accepted is raised below, the next candidate overwrites it. The
      // loop stops at count, so the trial never lands past the last entry.
      palette[accepted] = CellColour(cell);
      int closest = -1, closestDistance = threshold;
      for (int j = 0; j < accepted; ++j) {
        const int d = MaxDistance(palette[j], palette[accepted]);
        if (d < closestDistance) {
          closest = j;
          closestDistance = d;
        }
      }
      cells.table[cell] = static_cast<uint16_t>(closest >= 0 ? closest : accepted);
      if (closest < 0) ++accepted;
    }
  } else {
    for (; position < count; ++position) {
      const int cell = cells.order[position];
      palette[position] = CellColour(cell);
      cells.table[cell] = static_cast<uint16_t>(position);
    }
  }
  MapRemainingCells(cells, occupied, palette, count, position);
  // The direct branch can also have assigned empty cells; they go back to unmapped so that their
  // colours are searched properly when diffusion produces them.
  for (int cell = 0; cell < kCellCount; ++cell)
    if (!occupied[cell]) cells.table[cell] = kUnmapped;
}

// Divides the cube until count boxes exist or none can be cut, and returns the number made. The
// caller limits its search to that number, so the black filler entries are not matched.
int MedianCut(CellTables& cells, int count, Palette256& palette) {
  // Allocated at full size up front because Split holds references to two elements at once.
  std::vector<CutBox> boxes(static_cast<size_t>(std::max(count, 1)));
  Shrink(cells, boxes[0]);
  int made = 1;
  while (made < count) {
    const int chosen = ChooseBox(boxes.data(), made);
    if (chosen < 0) break;
    Split(cells, boxes[chosen], boxes[made]);
    ++made;
  }
  // The box colours need the pixel counts, so they must be computed before the loop below clears
  // the table.
  for (int i = 0; i < count; ++i) palette[i] = i < made ? BoxColour(cells, boxes[i]) : Rgb{};
  std::vector<bool> occupied(kCellCount);
  for (int cell = 0; cell < kCellCount; ++cell) {
    occupied[cell] = cells.table[cell] != 0;
    // Restores the natural order so that MapRemainingCells, started at 0, visits every cell.
    cells.order[cell] = static_cast<uint16_t>(cell);
    cells.table[cell] = kUnmapped;
  }
  MapRemainingCells(cells, occupied, palette, made, 0);
  return made;
}

// The palette stays untouched when the file cannot be read or is shorter than 768 bytes. Entries
// are three bytes in the order red, green, blue, taken without scaling.
bool ReadPaletteFile(const PString& name, Palette256& palette) {
  // A longer file contributes its last 768 bytes.
  std::vector<uint8_t> bytes;
  if (!ReadSmallFile(name, kPaletteFileBytes, true, bytes)) return false;
  if (bytes.size() < kPaletteFileBytes) return !store::DosErrorText(100);
  const uint8_t* p = bytes.data() + bytes.size() - kPaletteFileBytes;
  for (int i = 0; i < 256; ++i) palette[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
  return true;
}

bool WritePaletteFile(const PString& name, const Palette256& palette) {
  std::vector<uint8_t> bytes;
  for (const Rgb& c : palette) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  return WriteSmallFile(name, bytes);
}

// Shared by ReduceColours and ReduceImage, so that the packing of the rows and the image
// description agree on 4 or 8 bits.
int EffectiveCount(PaletteMethod method, int count) {
  switch (method) {
    case PaletteMethod::k332:
      return 256;
    case PaletteMethod::kSystem16:
    case PaletteMethod::kWindows16:
    case PaletteMethod::kAdaptive16:
    case PaletteMethod::kGrey16:
      return 16;
    default:
      return std::clamp(count, 1, 256);
  }
}

// On success start and end are moved to the new index image; on failure they keep their values and
// LastErrorText is set. The RGB rows themselves are not overwritten.
bool ReduceColours(int32_t& start, int32_t& end, int32_t width, PaletteMethod method,
                   Diffusion diffusion, int startIndex, int count, const PString& paletteFile) {
  // Also protects the division by width below.
  if (width <= 0 || end < start) return Fail("Fehler beim Lesen");
  count = EffectiveCount(method, count);
  if (method == PaletteMethod::kAdaptive16) method = PaletteMethod::kMedianCut;
  const bool fourBit = count <= 16;
  // Four bits reach only entries 0 to 15, so a shifted start is impossible here.
  if (fourBit) startIndex = 0;
  startIndex = std::clamp(startIndex, 0, 256 - count);
  const int32_t rows = (end - start) / width / 3;
  const uint32_t rgbBytes = 3 * static_cast<uint32_t>(width);
  const int32_t outBytes = fourBit ? (width + 1) / 2 : width;

  // The index image goes behind everything in the store; refuse before
  // anything is touched when there is no room for it.
  const int32_t target = store::StoreSize();
  int64_t heap = 0, disk = 0;
  store::StoreMemInfo(heap, disk);
  const int64_t needed = static_cast<int64_t>(outBytes) * rows;
  // The second test keeps every write position within 32 bits.
  if (needed > heap + disk || target + needed > INT32_MAX)
    return Fail("Zuwenig EMS/XMS- oder Plattenspeicher.");

  std::unique_ptr<CellTables> cells(new (std::nothrow) CellTables);
  std::vector<uint8_t> rgb, out;
  try {
    rgb.resize(rgbBytes);
    out.resize(static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    // Dropping the tables lets the one test below cover both kinds of failed allocation.
    cells.reset();
  }
  if (!cells) return Fail("Nicht genügend Speicher"_cp437.Str());
  for (int i = 0; i < kCellCount; ++i) cells->order[i] = static_cast<uint16_t>(i);

  // Built aside and made the image's palette only when the rows are done.
  Palette256 palette = store::Palette;
  int searched = count;
  if (method == PaletteMethod::kPopularity || method == PaletteMethod::kMedianCut) {
    if (!CountCells(*cells, start, width, rows, rgb.data())) return false;
  } else {
    Progress(0, 3 * rows);
  }
  switch (method) {
    case PaletteMethod::k332:
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          for (int k = 0; k < 4; ++k)
            palette[32 * i + 4 * j + k] = {static_cast<uint8_t>(i * 255 / 7),
                                           static_cast<uint8_t>(j * 255 / 7),
                                           static_cast<uint8_t>(k * 85)};
      for (int cell = 0; cell < kCellCount; ++cell) {
        const Rgb c = CellColour(cell);
        // Three bits of red, three of green and two of blue form the index directly, without a
        // search. A cell of colour (200, 96, 48) gives 192 | 12 | 0 = 204, the entry built from i
        // = 6, j = 3, k = 0, which is (218, 109, 0).
        cells->table[cell] = static_cast<uint16_t>((c.r & 0xE0) | ((c.g >> 3) & 0x1C) | (c.b >> 6));
      }
      break;
    case PaletteMethod::kExternal:
      if (!ReadPaletteFile(paletteFile, palette)) return false;
      cells->table.fill(kUnmapped);
      break;
    case PaletteMethod::kPopularity:
      PopularityPalette(*cells, count, palette);
      break;
    case PaletteMethod::kMedianCut:
      searched = MedianCut(*cells, count, palette);
      break;
    case PaletteMethod::kSystem16:
    case PaletteMethod::kWindows16:
    case PaletteMethod::kGrey16:
      for (int i = 0; i < 16; ++i)
        palette[i] = method == PaletteMethod::kSystem16 ? kSystemPalette[i]
                     : method == PaletteMethod::kWindows16
                         ? kWindowsPalette[i]
                         : Rgb{static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * i),
                               static_cast<uint8_t>(17 * i)};
      cells->table.fill(kUnmapped);
      break;
    case PaletteMethod::kAdaptive16:
      break;
  }
  Progress(2 * rows, 3 * rows);

  // Moved up to the start index; the system colours below or above.
  if (method != PaletteMethod::kExternal && count > 16 && count < 256 && startIndex > 0) {
    const Palette256 made = palette;
    palette = store::Palette;
    std::copy(made.begin(), made.begin() + count, palette.begin() + startIndex);
    for (uint16_t& entry : cells->table)
      if (entry < kUnmapped) entry = static_cast<uint16_t>(entry + startIndex);
  }
  // The sixteen system colours go only where they miss the used range: to 0..15 if it starts above
  // them, else to 240..255 if it ends before 240, otherwise nowhere.
  if (startIndex > 15) {
    std::copy(kSystemPalette.begin(), kSystemPalette.end(), palette.begin());
  } else if (startIndex + count <= 240) {
    std::copy(kSystemPalette.begin(), kSystemPalette.end(), palette.begin() + 240);
  }

  IndexCache cache(*cells, palette, startIndex, startIndex + searched - 1);
  RowMapper mapper(diffusion, width, cache);
  const GreyTables grey;
  int32_t readPos = start, writePos = target;
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t got = 0;
    // Reading and writing alternate between two places in the store, so each needs its own seek.
    store::StoreSeek(readPos);
    store::StoreRead(rgb.data(), rgbBytes, got);
    if (got != rgbBytes) {
      // Cuts off the rows written so far, leaving the store at its former size.
      store::StoreTruncate(target);
      return Fail("Fehler beim Lesen");
    }
    readPos += static_cast<int32_t>(rgbBytes);
    // Grey is put into all three channels before mapping, so that diffusion works on grey values
    // and matches the ramp in steps of 17.
    if (method == PaletteMethod::kGrey16)
      for (int32_t m = 0; m < width; ++m)
        std::fill_n(&rgb[3 * static_cast<size_t>(m)], 3,
                    grey.Grey(&rgb[3 * static_cast<size_t>(m)]));
    mapper.Map(rgb.data(), out.data());
    if (fourBit) Pack4Bit(out.data(), width);
    uint32_t written = 0;
    store::StoreSeek(writePos);
    store::StoreWrite(out.data(), static_cast<uint32_t>(outBytes), written);
    if (written != static_cast<uint32_t>(outBytes)) {
      store::StoreTruncate(target);
      return Fail("Fehler beim Schreiben");
    }
    writePos += outBytes;
    Progress(2 * rows + y, 3 * rows);
  }
  // From here on nothing can fail, so palette and positions change together.
  store::Palette = palette;
  start = target;
  end = writePos;
  return true;
}

// Applies the reduction to the current image. The description is rewritten only after success, and
// its row length must equal the one ReduceColours wrote: a width of 5 takes 3 bytes at 4 bits and
// 5 at 8 bits.
bool ReduceImage(PaletteMethod method, Diffusion diffusion, int startIndex, int count,
                 const PString& paletteFile) {
  store::ImageDescRecord& d = store::ImageDesc;
  int32_t start = store::ImageStart, end = store::ImageEnd;
  if (!ReduceColours(start, end, d.Width, method, diffusion, startIndex, count, paletteFile))
    return false;
  const bool sixteen = EffectiveCount(method, count) <= 16;
  store::ImageStart = start;
  store::ImageEnd = end;
  d.SamplesPerPixel = 1;
  d.Photometric = 3;
  d.BitsPerSample = sixteen ? 4 : 8;
  d.BytesPerRow = sixteen ? (d.Width + 1) / 2 : d.Width;
  d.MaxSampleValue = sixteen ? 15 : 255;
  store::PaletteLast = d.MaxSampleValue;
  store::ImageModified = true;
  return true;
}

}  // namespace process
