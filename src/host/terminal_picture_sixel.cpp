#include <algorithm>
#include <array>
#include <vector>

#include "host/terminal_picture_encoders.h"
#include "host/terminal_picture_palette.h"
#include "host/terminal_picture_scale.h"

namespace host {

namespace {

constexpr int kMaxRegisters = 256;
constexpr uint32_t kBlack = 0x000000;

// The distinct colours of a frame with the index of each pixel, as long as
// there are no more than kMaxRegisters of them.
class ExactPalette {
 public:
  // False when the frame has more colours than registers.
  bool Collect(const machine::Frame& frame, std::vector<uint8_t>& indices) {
    const size_t count = size_t(frame.width) * frame.height;
    indices.resize(count);
    uint32_t previous = 0;
    uint8_t previousIndex = 0;
    bool havePrevious = false;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t rgb = frame.pixels[i] & 0xFFFFFF;
      if (!havePrevious || rgb != previous) {
        const int index = Find(rgb);
        if (index < 0) return false;
        previous = rgb;
        previousIndex = static_cast<uint8_t>(index);
        havePrevious = true;
      }
      indices[i] = previousIndex;
    }
    return true;
  }
  // The index of a colour, added when new; -1 when the registers are full.
  int Find(uint32_t rgb) {
    size_t slot = (rgb * 2654435761u) >> (32 - kSlotBits);
    while (keys_[slot] != kEmpty) {
      if (keys_[slot] == rgb) return values_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    if (colours_.size() >= kMaxRegisters) return -1;
    keys_[slot] = rgb;
    values_[slot] = static_cast<uint8_t>(colours_.size());
    colours_.push_back(rgb);
    return values_[slot];
  }
  // The index of a colour already there, else of the one nearest to it.
  int Nearest(uint32_t rgb) const {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < colours_.size(); ++i) {
      long d = 0;
      for (int shift : {16, 8, 0}) {
        const long delta = long((colours_[i] >> shift) & 0xFF) - long((rgb >> shift) & 0xFF);
        d += delta * delta;
      }
      if (bestDistance < 0 || d < bestDistance) {
        best = static_cast<int>(i);
        bestDistance = d;
      }
    }
    return best;
  }
  const std::vector<uint32_t>& Colours() const { return colours_; }

 private:
  static constexpr int kSlotBits = 10;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  std::array<uint32_t, kSlots> keys_ = [] {
    std::array<uint32_t, kSlots> keys{};
    keys.fill(kEmpty);
    return keys;
  }();
  std::array<uint8_t, kSlots> values_{};
  std::vector<uint32_t> colours_;
};

void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out.push_back('!');
    AppendDecimal(out, static_cast<unsigned>(count));
    out.push_back(sixel);
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

// The picture of register indices as six-row bands. In a band, each colour
// is cut into stretches at gaps too long to be worth skipping, and the
// stretches are packed left to right into as few passes over the band as
// they allow (each pass starts at the left edge after "$"), so that a colour
// costs its own sixels and little more.
class BandWriter {
 public:
  BandWriter(std::string& out, int width)
      : out_(out), width_(width), masks_(size_t(kMaxRegisters) * width, 0) {}

  void Write(const uint8_t* rows, int bandRows, bool lastBand) {
    CollectMasks(rows, bandRows);
    CutStretches();
    PackStretches();
    for (int c : used_) {
      std::fill(&Mask(c)[first_[c]], &Mask(c)[last_[c]] + 1, 0);
      present_[c] = false;
    }
    if (!lastBand) out_.push_back('-');
  }

 private:
  struct Stretch {
    int start, end;  // columns, end excluded
    int colour;
  };
  // A run of this many empty columns ends a stretch: skipping it within the
  // stretch would cost about as much as starting another.
  static constexpr int kSplitGap = 16;

  uint8_t* Mask(int colour) { return &masks_[size_t(colour) * width_]; }

  void CollectMasks(const uint8_t* rows, int bandRows) {
    used_.clear();
    for (int r = 0; r < bandRows; ++r) {
      const uint8_t* row = rows + size_t(r) * width_;
      const uint8_t bit = static_cast<uint8_t>(1 << r);
      for (int x = 0; x < width_; ++x) {
        const uint8_t c = row[x];
        if (!present_[c]) {
          present_[c] = true;
          used_.push_back(c);
          first_[c] = x;
          last_[c] = x;
        }
        first_[c] = std::min(first_[c], x);
        last_[c] = std::max(last_[c], x);
        masks_[size_t(c) * width_ + x] |= bit;
      }
    }
  }

  void CutStretches() {
    stretches_.clear();
    for (int c : used_) {
      const uint8_t* mask = Mask(c);
      int x = first_[c];
      while (x <= last_[c]) {
        while (mask[x] == 0) ++x;  // last_[c] is set, so this stops there
        const int start = x;
        int end = x + 1;
        for (++x; x <= last_[c] && x - end < kSplitGap; ++x) {
          if (mask[x] != 0) end = x + 1;
        }
        stretches_.push_back({start, end, c});
        x = end;
        while (x <= last_[c] && mask[x] == 0) ++x;
      }
    }
    std::sort(stretches_.begin(), stretches_.end(),
              [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
  }

  // The first stretch not yet written at or after index i (a union-find
  // over written stretches, so that every pass costs only what it writes).
  int NextUnwritten(int i) {
    while (next_[i] != i) {
      next_[i] = next_[next_[i]];
      i = next_[i];
    }
    return i;
  }

  void PackStretches() {
    const int n = static_cast<int>(stretches_.size());
    next_.resize(n + 1);
    for (int i = 0; i <= n; ++i) next_[i] = i;
    int remaining = n;
    bool firstPass = true;
    while (remaining > 0) {
      if (!firstPass) out_.push_back('$');
      firstPass = false;
      int x = 0;
      for (int i = NextUnwritten(0); i < n;) {
        const Stretch& s = stretches_[i];
        if (s.colour != colour_) {
          out_.push_back('#');
          AppendDecimal(out_, static_cast<unsigned>(s.colour));
          colour_ = s.colour;
        }
        AppendRun(out_, '?', s.start - x);
        AppendSixels(Mask(s.colour), s.start, s.end);
        x = s.end;
        next_[i] = i + 1;
        --remaining;
        const auto after =
            std::lower_bound(stretches_.begin() + i + 1, stretches_.end(), x,
                             [](const Stretch& t, int column) { return t.start < column; });
        i = NextUnwritten(static_cast<int>(after - stretches_.begin()));
      }
    }
  }

  void AppendSixels(const uint8_t* mask, int start, int end) {
    for (int x = start; x < end;) {
      const uint8_t m = mask[x];
      int runEnd = x + 1;
      while (runEnd < end && mask[runEnd] == m) ++runEnd;
      AppendRun(out_, static_cast<char>('?' + m), runEnd - x);
      x = runEnd;
    }
  }

  std::string& out_;
  const int width_;
  std::vector<uint8_t> masks_;  // kMaxRegisters rows of width_ six-bit columns
  std::array<int, kMaxRegisters> first_{}, last_{};
  std::array<bool, kMaxRegisters> present_{};
  std::vector<int> used_;
  std::vector<Stretch> stretches_;
  std::vector<int> next_;
  int colour_ = -1;  // the register selected last; it stays selected across bands
};

void AppendRegister(std::string& out, int index, uint32_t rgb) {
  out.push_back('#');
  AppendDecimal(out, static_cast<unsigned>(index));
  out += ";2";
  for (int shift : {16, 8, 0}) {
    out.push_back(';');
    AppendDecimal(out, (((rgb >> shift) & 0xFF) * 100 + 127) / 255);
  }
}

}  // namespace

std::string EncodeSixel(const machine::Frame& frame, const CellGeometry& geometry) {
  // A sixel picture that reaches the last row scrolls the screen when it
  // ends, so it keeps to the rows above; the last one is erased in black.
  const int rows = std::clamp(geometry.rows, 1, kMaxCellsSide);
  CellGeometry above = geometry;
  above.rows = std::max(rows - 1, 1);
  const PictureArea area = PixelArea(above);
  const PictureBox box = FitPicture(frame.displayAspect, area.width, area.height, 1.0);
  const bool whole = HasAllPixels(frame);

  // Register indices of the whole area, the picture inside its border.
  std::vector<uint8_t> indices(size_t(area.width) * area.height, 0);
  std::vector<uint32_t> palette;
  ExactPalette exact;
  std::vector<uint8_t> frameIndices;
  if (!whole || exact.Collect(frame, frameIndices)) {
    // The frame's own colours, scaled to the nearest pixel so that no new
    // ones appear.
    const bool bordered = box.width < area.width || box.height < area.height;
    int border = 0;
    if (!whole) {
      exact.Find(kBlack);
    } else if (bordered) {
      border = exact.Find(kBlack);
      if (border < 0) border = exact.Nearest(kBlack);
    }
    std::fill(indices.begin(), indices.end(), static_cast<uint8_t>(border));
    if (whole) {
      ScaleNearestInto(frameIndices.data(), frame.width, frame.height,
                       &indices[size_t(box.y) * area.width + box.x], size_t(area.width), box.width,
                       box.height);
    }
    palette = exact.Colours();
  } else {
    // More colours than registers: the area-averaged picture dithered onto
    // a palette of its own colours, and black for the border.
    const machine::Frame scaled = ScaleAreaAverage(frame, box.width, box.height);
    const bool bordered = box.width < area.width || box.height < area.height;
    AdaptivePalette adaptive(scaled, bordered ? kMaxRegisters - 1 : kMaxRegisters);
    const int border = bordered ? adaptive.Add(kBlack) : 0;
    std::fill(indices.begin(), indices.end(), static_cast<uint8_t>(border));
    for (int y = 0; y < box.height; ++y) {
      uint8_t* row = &indices[size_t(box.y + y) * area.width + box.x];
      const uint32_t* src = &scaled.pixels[size_t(y) * box.width];
      for (int x = 0; x < box.width; ++x) row[x] = adaptive.Index(src[x], box.x + x, box.y + y);
    }
    palette = adaptive.Colours();
  }

  std::string out;
  out.reserve(size_t(area.width) * area.height / 2 + 8192);
  if (rows > 1) {
    AppendCursorTo(out, rows, 1);
    out += "\x1b[48;2;0;0;0m\x1b[2K\x1b[0m";
  }
  out += "\x1b[1;1H\x1bP0;1q\"1;1;";
  AppendDecimal(out, static_cast<unsigned>(area.width));
  out.push_back(';');
  AppendDecimal(out, static_cast<unsigned>(area.height));
  for (size_t i = 0; i < palette.size(); ++i) AppendRegister(out, static_cast<int>(i), palette[i]);
  BandWriter bands(out, area.width);
  for (int top = 0; top < area.height; top += 6) {
    bands.Write(&indices[size_t(top) * area.width], std::min(6, area.height - top),
                top + 6 >= area.height);
  }
  out += "\x1b\\";
  return out;
}

}  // namespace host
