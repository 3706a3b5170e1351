// A decoder of the printer languages the column-graphics printers speak,
// written from their public references: Epson ESC/P and ESC/P2 (CR, LF,
// FF, HT, ESC @, ESC 2, ESC + n, ESC J n, ESC \ nL nH, ESC D tab stops,
// ESC l and ESC Q margins, ESC x, ESC P, ESC U, bit images ESC L / ESC Z /
// ESC * m), the IBM Proprinter (ESC A n with ESC 2, ESC J n
// in 1/216 inch, ESC d nL nH in 1/120 inch, ESC I, DC2, ESC L / ESC Z), and
// the control sequences of ANSI X3.64 printers (CSI n a and CSI n e moves,
// CSI n SP G line spacing, a DCS ... ST band of 6-dot columns coded with
// 40h) and of the Siemens PT88 (CSI n x line spacing in 1/72 inch, CSI n w
// pitch, CSI n y with n columns of 8 dots, first dot in bit 0).
//
// The head's position is kept exactly in 1/36720 inch (a multiple of every
// unit above); each dot lands on the nearest dot of the printer's grid, and
// the decoder notes how far off the grid the farthest one was.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace band_testing {

enum class Language { kEscP, kEscP2, kProprinter, kAnsi, kPt88 };

struct Decoded {
  // Per page (a form feed ends one): the dots as (column, row) of the
  // printer's grid.
  std::vector<std::set<std::pair<int64_t, int64_t>>> pages{1};
  int formFeeds = 0;
  std::vector<uint32_t> passColumns;  // the column count of each graphics command
  double worstOffGrid = 0;            // in dots
  std::string error;                  // the first byte not understood, empty if none
  bool spaceBeforePitch = false;      // a blank before the 10 cpi pitch was chosen
};

class BandDecoder {
 public:
  static constexpr int64_t kUnit = 36720;  // per inch

  BandDecoder(Language language, int hDpi, int vDpi) : lang_(language), hDpi_(hDpi), vDpi_(vDpi) {}

  Decoded Decode(std::string_view s) {
    s_ = s;
    at_ = 0;
    while (at_ < s_.size() && out_.error.empty()) Step();
    return out_;
  }

 private:
  bool Ansi() const { return lang_ == Language::kAnsi || lang_ == Language::kPt88; }

  int Byte() {
    if (at_ >= s_.size()) {
      Fail("stream ends inside a command");
      return 0;
    }
    return static_cast<uint8_t>(s_[at_++]);
  }
  int Word() {
    const int low = Byte();
    return low | Byte() << 8;
  }
  void Fail(const std::string& what) {
    if (out_.error.empty()) out_.error = what + " at byte " + std::to_string(at_);
  }

  void Dot(int64_t x, int64_t y) {
    const double cx = static_cast<double>(x) * hDpi_ / kUnit;
    const double cy = static_cast<double>(y) * vDpi_ / kUnit;
    const double rx = std::round(cx), ry = std::round(cy);
    out_.worstOffGrid = std::max({out_.worstOffGrid, std::abs(cx - rx), std::abs(cy - ry)});
    out_.pages.back().insert({static_cast<int64_t>(rx), static_cast<int64_t>(ry)});
  }

  // Columns of `perColumn` bytes, `dots` of them used, dot k at
  // y + k x pinPitch, first dot in bit 7 of the first byte (or bit 0).
  void Columns(uint32_t count, int perColumn, int64_t columnPitch, int64_t pinPitch,
               bool firstInBit0, int dataXor = 0) {
    out_.passColumns.push_back(count);
    for (uint32_t c = 0; c < count && out_.error.empty(); ++c) {
      for (int b = 0; b < perColumn; ++b) {
        const int v = Byte() ^ dataXor;
        for (int bit = 0; bit < 8; ++bit) {
          if (!(v & (1 << bit))) continue;
          const int k = b * 8 + (firstInBit0 ? bit : 7 - bit);
          Dot(x_ + c * columnPitch, y_ + k * pinPitch);
        }
      }
    }
    x_ += count * columnPitch;
  }

  void Space() {
    if (!pitchChosen_) out_.spaceBeforePitch = true;
    x_ += kUnit / cpi_;
  }

  void Step() {
    const int c = Byte();
    switch (c) {
      case '\r':
        x_ = leftMargin_;
        return;
      case '\n':
        y_ += lineSpacing_;
        return;
      case '\f':
        ++out_.formFeeds;
        out_.pages.emplace_back();
        x_ = y_ = 0;
        return;
      case ' ':
        Space();
        return;
      case '\t': {
        if (Ansi()) break;
        const int64_t column = (x_ - leftMargin_) * cpi_ / kUnit;
        const auto next = std::upper_bound(tabs_.begin(), tabs_.end(), column);
        if (next != tabs_.end()) x_ = leftMargin_ + *next * kUnit / cpi_;
        return;
      }
      case 0x12:  // DC2: 10 cpi on the Proprinter, condensed off on ESC/P
        if (Ansi()) break;
        cpi_ = 10;
        pitchChosen_ |= lang_ == Language::kProprinter;
        return;
      case 0x1B:
        if (Ansi()) {
          AnsiEscape();
        } else {
          DotMatrixEscape();
        }
        return;
      default:
        break;
    }
    Fail("unexpected byte " + std::to_string(c));
  }

  void DotMatrixEscape() {
    const bool ibm = lang_ == Language::kProprinter;
    const int c = Byte();
    switch (c) {
      case '@':
        if (ibm) break;
        lineSpacing_ = kUnit / 6, cpi_ = 10, pitchChosen_ = false, leftMargin_ = 0;
        tabs_.clear();
        return;
      case 'A':
        if (!ibm) break;
        pendingSpacing_ = Byte();
        return;
      case '2':
        lineSpacing_ = ibm && pendingSpacing_ >= 0 ? pendingSpacing_ * kUnit / 72 : kUnit / 6;
        return;
      case 'J':
        y_ += Byte() * kUnit / (ibm ? 216 : 180);
        return;
      case '+':
        if (ibm) break;
        lineSpacing_ = Byte() * kUnit / 360;
        return;
      case 'l':
        if (ibm) break;
        leftMargin_ = Byte() * kUnit / cpi_;
        return;
      case 'Q':
        if (ibm) break;
        Byte();
        return;
      case 'D':
        if (ibm) break;
        tabs_.clear();
        for (int t; (t = Byte()) != 0 && out_.error.empty();) tabs_.push_back(t);
        return;
      case 'd':
        if (!ibm) break;
        x_ += Word() * kUnit / 120;
        return;
      case '\\': {
        if (ibm) break;
        const int n = static_cast<int16_t>(Word());
        // Relative moves count in 1/120 inch in draft on ESC/P, 1/180 on ESC/P2.
        x_ += n * kUnit / (lang_ == Language::kEscP2 ? 180 : 120);
        return;
      }
      case 'x':
        if (ibm) break;
        Byte();
        return;
      case 'P':
        if (ibm) break;
        cpi_ = 10, pitchChosen_ = true;
        return;
      case 'I':
        if (!ibm) break;
        Byte();
        return;
      case 'U':
        Byte();
        return;
      case 'L':
      case 'Z': {
        // 8-dot bit images at 120 or 240 dots per inch; the pins are 1/72
        // inch apart on the Proprinter, 1/60 inch on the Epson 24-pin heads.
        const uint32_t n = static_cast<uint32_t>(Word());
        Columns(n, 1, kUnit / (c == 'L' ? 120 : 240), kUnit / (ibm ? 72 : 60), false);
        return;
      }
      case '*': {
        if (ibm) break;
        const int m = Byte();
        const uint32_t n = static_cast<uint32_t>(Word());
        if (m == 39 || m == 40) {
          Columns(n, 3, kUnit / (m == 39 ? 180 : 360), kUnit / 180, false);
        } else if (m == 73) {
          Columns(n, 6, kUnit / 360, kUnit / 360, false);
        } else {
          Fail("bit image mode " + std::to_string(m));
        }
        return;
      }
      default:
        break;
    }
    Fail("unknown ESC " + std::to_string(c));
  }

  // CSI parameters (digits, ';' and one blank) and its final byte.
  void AnsiEscape() {
    const int c = Byte();
    if (c == 'c' && lang_ == Language::kPt88) {
      lineSpacing_ = kUnit / 6, cpi_ = 10, pitchChosen_ = false;
      return;
    }
    if (c == 'P' && lang_ == Language::kAnsi) return Dcs();
    if (c != '[') return Fail("unknown ESC " + std::to_string(c));
    std::vector<int> params{0};
    bool blank = false;
    for (;;) {
      const int p = Byte();
      if (!out_.error.empty()) return;
      if (p >= '0' && p <= '9') {
        params.back() = params.back() * 10 + (p - '0');
      } else if (p == ';') {
        params.push_back(0);
      } else if (p == ' ') {
        blank = true;
      } else {
        return Csi(p, params, blank);
      }
    }
  }

  void Csi(int final, const std::vector<int>& params, bool blank) {
    const int n = params[0];
    if (lang_ == Language::kAnsi) {
      switch (final) {
        case 'a':
          x_ += n * kUnit / 720;
          return;  // HPR
        case 'e':
          y_ += n * kUnit / 720;
          return;  // VPR
        case 'G':  // SPI: line spacing
          if (!blank) break;
          lineSpacing_ = n * kUnit / 720;
          return;
        case 'm':  // SGR 0;10: primary font, 10 cpi
          cpi_ = 10, pitchChosen_ = true;
          return;
        case 's':
        case '{':
        case 'q':
          return;  // margins and graphics modes
        default:
          break;
      }
    } else {
      switch (final) {
        case 'x':
          lineSpacing_ = n * kUnit / 72;
          return;
        case 'w':
          if (n != 1 && n != 4) break;
          cpi_ = n == 1 ? 10 : 17, pitchChosen_ = true;
          return;
        case 'y':
          Columns(static_cast<uint32_t>(n), 1, kUnit / 102, kUnit / 72, true);
          return;
        default:
          break;
      }
    }
    Fail("unknown CSI final " + std::to_string(final));
  }

  // A band of 6-dot columns: each byte is 40h plus the dots, first dot in
  // bit 0; the pins are 1/72 inch apart and the columns 1/144 inch.
  void Dcs() {
    const size_t end = s_.find("\x1b\\", at_);
    if (end == std::string_view::npos) return Fail("DCS without ST");
    for (size_t i = at_; i < end; ++i) {
      const int v = static_cast<uint8_t>(s_[i]);
      if ((v & 0xC0) != 0x40) return Fail("DCS byte " + std::to_string(v));
    }
    Columns(static_cast<uint32_t>(end - at_), 1, kUnit / 144, kUnit / 72, true, 0x40);
    at_ = end + 2;
  }

  Language lang_;
  int hDpi_, vDpi_;
  std::string_view s_;
  size_t at_ = 0;
  int64_t x_ = 0, y_ = 0;
  int64_t lineSpacing_ = kUnit / 6;
  int64_t cpi_ = 10;
  int64_t leftMargin_ = 0;
  std::vector<int64_t> tabs_;  // in characters from the left margin
  bool pitchChosen_ = false;
  int pendingSpacing_ = -1;
  Decoded out_;
};

}  // namespace band_testing
