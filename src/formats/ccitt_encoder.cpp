// Encoding of the fax codings. A row is turned into its change list (the
// positions where runs end, alternately white and black, starting with a
// possibly empty white run), whole white and black bytes skipped in one
// step; the list is then coded one- or two-dimensionally.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "formats/ccitt_codec.h"
#include "formats/ccitt_tables.h"

namespace formats {

namespace {

using ccitt::RunCode;

constexpr int kSentinels = 4;
constexpr int32_t kMaxWidth = 65535;
constexpr uint32_t kOutputBytes = 16384;

struct CodeWord {
  uint16_t code = 0;
  uint8_t bits = 0;
};

// The code words of one colour indexed by run / 64 (makeup, 1..40) and by
// run (terminating, 0..63).
struct ColourCodes {
  std::array<CodeWord, 64> terminating{};
  std::array<CodeWord, ccitt::kMaxRun / 64 + 1> makeup{};
};

template <size_t kCount>
constexpr ColourCodes BuildColourCodes(const std::array<RunCode, kCount>& codes) {
  ColourCodes c{};
  auto place = [&c](const RunCode& r) {
    if (r.run < 64) {
      c.terminating[r.run] = {r.code, r.bits};
    } else {
      c.makeup[r.run / 64] = {r.code, r.bits};
    }
  };
  for (const RunCode& r : codes) place(r);
  for (const RunCode& r : ccitt::kExtendedMakeupCodes) place(r);
  for (const CodeWord& w : c.terminating) {
    if (w.bits == 0) throw "missing terminating code";
  }
  for (size_t i = 1; i < c.makeup.size(); ++i) {
    if (c.makeup[i].bits == 0) throw "missing makeup code";
  }
  return c;
}

constexpr ColourCodes kWhite = BuildColourCodes(ccitt::kWhiteCodes);
constexpr ColourCodes kBlack = BuildColourCodes(ccitt::kBlackCodes);

// The first pixel at or after pos whose colour is not `black`; width when
// there is none.
int32_t NextChange(const uint8_t* row, int32_t pos, int32_t width, bool black) {
  if (pos >= width) return width;
  const uint8_t same = black ? 0xFF : 0x00;
  int32_t byte = pos >> 3;
  uint8_t differ = static_cast<uint8_t>((row[byte] ^ same) & (0xFF >> (pos & 7)));
  while (differ == 0) {
    ++byte;
    if (byte * 8 >= width) return width;
    differ = static_cast<uint8_t>(row[byte] ^ same);
  }
  return std::min(width, byte * 8 + std::countl_zero(differ));
}

}  // namespace

bool CcittEncoder::Begin(const CcittEncodeParams& params, CcittByteSink& sink) {
  if (params.width < 1 || params.width > kMaxWidth) return false;
  params_ = params;
  if (params_.kFactor < 1) params_.kFactor = 1;
  sink_ = &sink;
  bytesPerRow_ = (params.width + 7) / 8;
  rowCopy_.assign(static_cast<size_t>(bytesPerRow_), 0);
  const size_t entries = static_cast<size_t>(params.width) + 1 + kSentinels;
  changesA_.assign(entries, params.width);
  changesB_.assign(entries, params.width);
  cur_ = changesA_.data();
  ref_ = changesB_.data();  // the all-white row above the first
  curCount_ = 0;
  rowNumber_ = 0;
  bits_ = 0;
  bitCount_ = 0;
  out_.assign(kOutputBytes, 0);
  fill_ = 0;
  written_ = 0;
  failed_ = false;
  return true;
}

void CcittEncoder::Put(uint32_t code, int bits) {
  bits_ = (bits_ << bits) | code;
  bitCount_ += bits;
  while (bitCount_ >= 8) {
    bitCount_ -= 8;
    out_[fill_++] = static_cast<uint8_t>(bits_ >> bitCount_);
    if (fill_ == out_.size()) Flush();
  }
}

void CcittEncoder::PutRun(bool black, int32_t run) {
  const ColourCodes& codes = black ? kBlack : kWhite;
  while (run >= ccitt::kMaxRun) {
    Put(codes.makeup[ccitt::kMaxRun / 64].code, codes.makeup[ccitt::kMaxRun / 64].bits);
    run -= ccitt::kMaxRun;
  }
  if (run >= 64) {
    const CodeWord& m = codes.makeup[static_cast<size_t>(run / 64)];
    Put(m.code, m.bits);
    run %= 64;
  }
  const CodeWord& t = codes.terminating[static_cast<size_t>(run)];
  Put(t.code, t.bits);
}

void CcittEncoder::PadToByte() {
  if (bitCount_ > 0) Put(0, 8 - bitCount_);
}

bool CcittEncoder::Flush() {
  if (fill_ > 0 && !sink_->Write(out_.data(), fill_)) failed_ = true;
  written_ += fill_;
  fill_ = 0;
  return !failed_;
}

void CcittEncoder::FindChanges(const uint8_t* row) {
  const int32_t width = params_.width;
  int32_t n = 0;
  int32_t pos = 0;
  bool black = false;
  while (pos < width) {
    pos = NextChange(row, pos, width, black);
    cur_[n++] = pos;
    black = !black;
  }
  curCount_ = n;
  std::fill(cur_ + n, cur_ + n + kSentinels, width);
}

void CcittEncoder::EncodeRow1D() {
  int32_t start = 0;
  for (int32_t i = 0; i < curCount_; ++i) {
    PutRun((i & 1) != 0, cur_[i] - start);
    start = cur_[i];
  }
}

void CcittEncoder::EncodeRow2D() {
  const int32_t width = params_.width;
  const int32_t* cur = cur_;
  const int32_t* ref = ref_;
  int32_t a0 = -1;  // before the row
  int32_t i = 0;    // index of a1 in cur, parity = colour of a0
  int32_t j = 0;    // index of b1 in ref, same parity
  while (a0 < width) {
    while (cur[i] <= a0) i += 2;
    while (ref[j] <= a0) j += 2;
    const int32_t a1 = cur[i];
    const int32_t b1 = ref[j];
    const int32_t b2 = ref[j + 1];
    if (b2 < a1) {
      Put(0x1, 4);  // pass
      a0 = b2;
    } else if (std::abs(a1 - b1) <= 3) {
      const ccitt::ModeCode& v = ccitt::kVerticalCodes[static_cast<size_t>(a1 - b1 + 3)];
      Put(v.code, v.bits);
      a0 = a1;
      ++i;
      j = j > 0 ? j - 1 : j + 1;
    } else {
      const int32_t a2 = cur[i + 1];
      const bool black = (i & 1) != 0;
      Put(0x1, 3);  // horizontal
      PutRun(black, a1 - std::max(a0, 0));
      PutRun(!black, a2 - a1);
      a0 = a2;
    }
  }
}

bool CcittEncoder::EncodeRow(const uint8_t* row) {
  if (params_.invert) {
    for (int32_t b = 0; b < bytesPerRow_; ++b) rowCopy_[b] = static_cast<uint8_t>(~row[b]);
    row = rowCopy_.data();
  }
  FindChanges(row);
  switch (params_.coding) {
    case CcittCoding::kModifiedHuffman:
      EncodeRow1D();
      PadToByte();
      break;
    case CcittCoding::kGroup3:
      if (params_.twoDimensional) {
        const bool oneDimensional = rowNumber_ % params_.kFactor == 0;
        Put(ccitt::kEol.code, ccitt::kEol.bits);
        Put(oneDimensional ? 1 : 0, 1);
        if (oneDimensional) {
          EncodeRow1D();
        } else {
          EncodeRow2D();
        }
      } else {
        // The EOL stands in front of every row, the first too: readers
        // synchronise on it and would lose a first row without one.
        Put(ccitt::kEol.code, ccitt::kEol.bits);
        EncodeRow1D();
      }
      break;
    case CcittCoding::kGroup4:
      EncodeRow2D();
      break;
  }
  std::swap(cur_, ref_);
  ++rowNumber_;
  return !failed_;
}

bool CcittEncoder::Finish() {
  Put(ccitt::kEol.code, ccitt::kEol.bits);
  Put(ccitt::kEol.code, ccitt::kEol.bits);
  PadToByte();
  return Flush();
}

}  // namespace formats
