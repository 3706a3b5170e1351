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

std::string EncodeHalfBlocks(const machine::Frame& frame, const CellGeometry& geometry) {
  const int columns = std::max(geometry.columns, 1), rows = std::max(geometry.rows, 1);
  // A half-cell is square unless the terminal told us otherwise.
  const double halfCellAspect = geometry.cellWidth > 0 && geometry.cellHeight > 0
                                    ? 2.0 * geometry.cellWidth / geometry.cellHeight
                                    : 1.0;
  PictureBox box = FitPicture(frame.displayAspect, columns, 2 * rows, halfCellAspect);
  box.y &= ~1;  // the picture starts at the top of a cell
  const machine::Frame scaled = ScaleAreaAverage(frame, box.width, box.height);
  auto pixel = [&](int x, int halfRow) {
    const int y = halfRow - box.y;
    return y >= 0 && y < box.height ? scaled.pixels[size_t(y) * box.width + x] : kBlack;
  };

  std::string out;
  out.reserve(size_t(columns) * rows * 8 + 64);
  ColourState colours(out);
  for (int row = 0; row < rows; ++row) {
    AppendCursorTo(out, row + 1, 1);
    const int top = 2 * row;
    if (top + 1 < box.y || top >= box.y + box.height) {
      // A row of the black border: erased in black (terminals fill erased
      // cells with the current background).
      colours.SetBackground(kBlack);
      out += "\x1b[2K";
      continue;
    }
    if (box.x > 0) {
      colours.SetBackground(kBlack);
      out += "\x1b[";
      AppendDecimal(out, static_cast<unsigned>(box.x));
      out.push_back('X');
      AppendCursorTo(out, row + 1, box.x + 1);
    }
    for (int x = 0; x < box.width; ++x) PutCell(colours, out, pixel(x, top), pixel(x, top + 1));
    if (box.x + box.width < columns) {
      colours.SetBackground(kBlack);
      out += "\x1b[K";
    }
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace host
