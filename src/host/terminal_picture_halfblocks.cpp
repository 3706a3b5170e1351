#include <algorithm>

#include "host/terminal_picture_encoders.h"
#include "host/terminal_picture_scale.h"

namespace host {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kUnset = 0xFF000000;        // no colour sent yet
constexpr char kUpperHalf[] = "\xE2\x96\x80";  // ▀
constexpr char kLowerHalf[] = "\xE2\x96\x84";  // ▄

// Writes the SGR colours of the cells and remembers them, so that a run of
// cells in the same colours costs no escape sequence at all.
class ColourState {
 public:
  explicit ColourState(std::string& out) : out_(out) {}

  // What setting these colours would cost: 0, 1 or 2 sequences.
  int Changes(uint32_t fg, uint32_t bg) const { return (fg != fg_) + (bg != bg_); }

  void Set(uint32_t fg, uint32_t bg) {
    if (fg == fg_ && bg == bg_) return;
    out_ += "\x1b[";
    if (fg != fg_) Put(38, fg);
    if (fg != fg_ && bg != bg_) out_.push_back(';');
    if (bg != bg_) Put(48, bg);
    out_.push_back('m');
    fg_ = fg;
    bg_ = bg;
  }
  void SetBackground(uint32_t bg) { Set(fg_, bg); }
  uint32_t Background() const { return bg_; }

 private:
  void Put(unsigned selector, uint32_t rgb) {
    AppendDecimal(out_, selector);
    out_ += ";2;";
    AppendDecimal(out_, (rgb >> 16) & 0xFF);
    out_.push_back(';');
    AppendDecimal(out_, (rgb >> 8) & 0xFF);
    out_.push_back(';');
    AppendDecimal(out_, rgb & 0xFF);
  }

  std::string& out_;
  uint32_t fg_ = kUnset, bg_ = kUnset;
};

// One cell: a space when both halves agree, else whichever half block needs
// fewer colour changes from what the terminal has.
void PutCell(ColourState& colours, std::string& out, uint32_t top, uint32_t bottom) {
  if (top == bottom) {
    colours.SetBackground(top);
    out.push_back(' ');
  } else if (colours.Changes(bottom, top) < colours.Changes(top, bottom)) {
    colours.Set(bottom, top);
    out += kLowerHalf;
  } else {
    colours.Set(top, bottom);
    out += kUpperHalf;
  }
}

}  // namespace

namespace {

// The colours of every cell of the screen, the picture centred in black.
std::vector<uint64_t> Cells(const machine::Frame& frame, int columns, int rows,
                            const CellGeometry& geometry) {
  // A half-cell is square unless the terminal told us otherwise.
  const double halfCellAspect = geometry.cellWidth > 0 && geometry.cellHeight > 0
                                    ? 2.0 * geometry.cellWidth / geometry.cellHeight
                                    : 1.0;
  PictureBox box = FitPicture(frame.displayAspect, columns, 2 * rows, halfCellAspect);
  box.y &= ~1;  // the picture starts at the top of a cell
  const machine::Frame scaled = ScaleAreaAverage(frame, box.width, box.height);
  auto pixel = [&](int x, int halfRow) -> uint64_t {
    const int px = x - box.x, py = halfRow - box.y;
    if (px < 0 || px >= box.width || py < 0 || py >= box.height) return kBlack;
    return scaled.pixels[size_t(py) * box.width + px];
  };
  std::vector<uint64_t> cells(size_t(columns) * rows);
  for (int row = 0; row < rows; ++row)
    for (int x = 0; x < columns; ++x)
      cells[size_t(row) * columns + x] = pixel(x, 2 * row) << 32 | pixel(x, 2 * row + 1);
  return cells;
}

// Skipping this many unchanged cells costs about what a cursor move does.
constexpr int kRewriteGap = 3;

}  // namespace

std::string HalfBlockPainter::Paint(const machine::Frame& frame, const CellGeometry& geometry) {
  const int columns = std::clamp(geometry.columns, 1, kMaxCellsSide);
  const int rows = std::clamp(geometry.rows, 1, kMaxCellsSide);
  std::vector<uint64_t> cells = Cells(frame, columns, rows, geometry);
  const bool whole = columns != columns_ || rows != rows_ || cells_.size() != cells.size();

  std::string out;
  ColourState colours(out);
  for (int row = 0; row < rows; ++row) {
    const uint64_t* line = &cells[size_t(row) * columns];
    const uint64_t* before = whole ? nullptr : &cells_[size_t(row) * columns];
    int cursor = -1;  // the column the cursor is at in this row, if known
    for (int x = 0; x < columns; ++x) {
      if (before && line[x] == before[x]) continue;
      if (cursor < 0 || x - cursor > kRewriteGap) {
        AppendCursorTo(out, row + 1, x + 1);
        cursor = x;
      }
      // Unchanged cells in a short gap are written again: cheaper than a move.
      for (; cursor <= x; ++cursor) {
        const uint64_t cell = line[cursor];
        PutCell(colours, out, static_cast<uint32_t>(cell >> 32), static_cast<uint32_t>(cell));
      }
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  columns_ = columns;
  rows_ = rows;
  cells_ = std::move(cells);
  return out;
}

std::string EncodeHalfBlocks(const machine::Frame& frame, const CellGeometry& geometry) {
  HalfBlockPainter painter;
  return painter.Paint(frame, geometry);
}

}  // namespace host
