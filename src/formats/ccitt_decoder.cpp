// Decoding of the fax codings. Rows are carried as change lists: the
// positions where runs end, alternately white and black (the first run is
// white and may be empty), the last entry being the width. Behind the last
// entry a few copies of the width stand as sentinels, so that the
// reference-row search needs no bounds test. Only strictly increasing
// positions are stored (apart from an empty first run), so a list never
// holds more than width + 1 entries, whatever the input says.
#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/ccitt_codec.h"
#include "formats/ccitt_tables.h"

namespace formats {

namespace {

using ccitt::Mode;
using ccitt::RunCode;

constexpr int kSentinels = 4;
constexpr int32_t kMaxWidth = 65535;
// Zero bytes put behind the end of a strip so that look-ups stay defined;
// consuming any of them means the strip's bytes were used up.
constexpr int kMaxPadBytes = 8;

enum class RunKind : uint8_t { kInvalid, kTerminating, kMakeup, kZeros };

struct RunEntry {
  int16_t run = 0;
  uint8_t bits = 0;
  RunKind kind = RunKind::kInvalid;
};

// A look-up table indexed by the next kIndexBits input bits. Every code
// covers the 2^(kIndexBits - length) entries that start with it; indices
// whose top 8 bits are zero hold the start of an EOL or fill (no run code
// begins with eight zeros).
template <int kIndexBits, size_t kCount>
constexpr std::array<RunEntry, size_t{1} << kIndexBits> BuildRunTable(
    const std::array<RunCode, kCount>& codes) {
  std::array<RunEntry, size_t{1} << kIndexBits> table{};
  auto place = [&table](const RunCode& c) {
    const uint32_t first = uint32_t{c.code} << (kIndexBits - c.bits);
    const uint32_t count = uint32_t{1} << (kIndexBits - c.bits);
    for (uint32_t i = first; i < first + count; ++i) {
      if (table[i].kind != RunKind::kInvalid) throw "overlapping codes";
      table[i] = {static_cast<int16_t>(c.run), c.bits,
                  c.run < 64 ? RunKind::kTerminating : RunKind::kMakeup};
    }
  };
  for (uint32_t i = 0; i < (uint32_t{1} << (kIndexBits - 8)); ++i) {
    table[i] = {0, 0, RunKind::kZeros};
  }
  for (const RunCode& c : codes) place(c);
  for (const RunCode& c : ccitt::kExtendedMakeupCodes) place(c);
  return table;
}

constexpr int kWhiteIndexBits = 12;  // the longest white code has 12 bits
constexpr int kBlackIndexBits = 13;  // the longest black code has 13 bits
constexpr auto kWhiteTable = BuildRunTable<kWhiteIndexBits>(ccitt::kWhiteCodes);
constexpr auto kBlackTable = BuildRunTable<kBlackIndexBits>(ccitt::kBlackCodes);

struct ModeEntry {
  Mode mode = Mode::kInvalid;
  uint8_t bits = 0;
  int8_t offset = 0;
};

constexpr int kModeIndexBits = 7;  // the longest mode code has 7 bits

constexpr std::array<ModeEntry, 128> BuildModeTable() {
  std::array<ModeEntry, 128> table{};
  for (const ccitt::ModeCode& m : ccitt::kModeCodes) {
    const uint32_t first = uint32_t{m.code} << (kModeIndexBits - m.bits);
    const uint32_t count = uint32_t{1} << (kModeIndexBits - m.bits);
    for (uint32_t i = first; i < first + count; ++i) {
      if (table[i].mode != Mode::kInvalid) throw "overlapping codes";
      table[i] = {m.mode, m.bits, m.offset};
    }
  }
  return table;
}

constexpr auto kModeTable = BuildModeTable();

// Sets the bits of pixels from..to-1.
void FillBlack(uint8_t* row, int32_t from, int32_t to) {
  if (from >= to) return;
  const int32_t first = from >> 3;
  const int32_t last = (to - 1) >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (first == last) {
    row[first] |= firstMask & lastMask;
    return;
  }
  row[first] |= firstMask;
  if (last > first + 1) std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
  row[last] |= lastMask;
}

}  // namespace

bool CcittCodingOf(uint16_t compression, CcittCoding& coding) {
  switch (compression) {
    case 2:
      coding = CcittCoding::kModifiedHuffman;
      return true;
    case 3:
      coding = CcittCoding::kGroup3;
      return true;
    case 4:
      coding = CcittCoding::kGroup4;
      return true;
    default:
      return false;
  }
}

bool CcittDecoder::Begin(const CcittParams& params) {
  if (params.width < 1 || params.width > kMaxWidth) return false;
  params_ = params;
  bytesPerRow_ = (params.width + 7) / 8;
  const size_t entries = static_cast<size_t>(params.width) + 1 + kSentinels;
  changesA_.assign(entries, params.width);
  changesB_.assign(entries, params.width);
  row_.assign(static_cast<size_t>(bytesPerRow_), 0);
  return true;
}

bool CcittDecoder::Refill() {
  while (avail_ <= 56) {
    const uint32_t left = inputEnd_ - inputPos_;
    if (left >= 8) {
      uint64_t v;
      std::memcpy(&v, input_.data() + inputPos_, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      // Bits beyond the counted ones are the true next input bits, so
      // loading them again later changes nothing.
      acc_ |= v >> avail_;
      const int take = (64 - avail_) >> 3;
      inputPos_ += static_cast<uint32_t>(take);
      avail_ += take * 8;
    } else if (left > 0) {
      acc_ |= uint64_t{input_[inputPos_++]} << (56 - avail_);
      avail_ += 8;
    } else if (!sourceDone_) {
      inputPos_ = 0;
      inputEnd_ = source_->Read(input_.data(), static_cast<uint32_t>(input_.size()));
      if (inputEnd_ == 0) sourceDone_ = true;
    } else {
      if (Overrun() || padBytes_ >= kMaxPadBytes) return false;
      ++padBytes_;
      avail_ += 8;
    }
  }
  return !Overrun();
}

void CcittDecoder::AlignToByte() {
  // Input is loaded in whole bytes, so the bits left of the current byte are
  // the valid bits modulo 8.
  Consume(avail_ & 7);
}

CcittStatus CcittDecoder::SkipEols(bool& found) {
  found = false;
  for (;;) {
    if (!EnsureBits(8)) return CcittStatus::kBadData;
    if ((acc_ >> 56) != 0) return CcittStatus::kOk;
    // Eight zero bits: fill and an EOL. Consume zeros through the next 1.
    for (;;) {
      if (!EnsureBits(16)) return CcittStatus::kBadData;
      const int zeros = acc_ == 0 ? 64 : std::countl_zero(acc_);
      if (zeros < avail_) {
        if (zeros == 63) {
          acc_ = 0;
          avail_ = 0;
        } else {
          Consume(zeros + 1);
        }
        break;
      }
      acc_ = 0;
      avail_ = 0;
    }
    found = true;
  }
}

template <bool kBlack>
[[gnu::always_inline]] inline CcittStatus CcittDecoder::DecodeRun(int32_t& run) {
  int32_t total = 0;
  for (;;) {
    if (avail_ < kBlackIndexBits && !Refill()) return CcittStatus::kBadData;
    const RunEntry e = kBlack ? kBlackTable[acc_ >> (64 - kBlackIndexBits)]
                              : kWhiteTable[acc_ >> (64 - kWhiteIndexBits)];
    if (e.kind == RunKind::kTerminating) [[likely]] {
      Consume(e.bits);
      run = total + e.run;
      return CcittStatus::kOk;
    }
    if (e.kind != RunKind::kMakeup) return CcittStatus::kBadData;
    Consume(e.bits);
    total += e.run;
    if (total > params_.width) return CcittStatus::kBadData;
  }
}

CcittStatus CcittDecoder::DecodeRow1D() {
  const int32_t width = params_.width;
  int32_t* cur = cur_;
  int32_t n = 0;
  int32_t pos = 0;
  // Adds a run; an empty run after the first changes no pixel, so it and
  // the change before it cancel out.
  auto add = [&](int32_t run) {
    pos += run;
    if (run == 0 && n > 0) {
      --n;
    } else {
      cur[n++] = pos;
    }
    return pos <= width;
  };
  // White and black runs in turn, the colour known at compile time.
  while (pos < width) {
    int32_t run;
    if (CcittStatus s = DecodeRun<false>(run); s != CcittStatus::kOk) return s;
    if (!add(run)) return CcittStatus::kBadData;
    if (pos >= width) break;
    if (CcittStatus s = DecodeRun<true>(run); s != CcittStatus::kOk) return s;
    if (!add(run)) return CcittStatus::kBadData;
  }
  curCount_ = n;
  return CcittStatus::kOk;
}

CcittStatus CcittDecoder::DecodeRow2D() {
  const int32_t width = params_.width;
  const int32_t* ref = ref_;
  int32_t* cur = cur_;
  int32_t n = 0;
  int32_t a0 = -1;  // before the row: the first change may lie at 0
  int32_t j = 0;    // index of b1 in ref; its parity is that of n

  // Records a change; positions must grow, except that the end of the row
  // may be coded twice.
  auto record = [&](int32_t pos) {
    if (n > 0 && pos <= cur[n - 1]) return pos == width && cur[n - 1] == width;
    cur[n++] = pos;
    return true;
  };
  // Records the end of a horizontal-mode run, which may be empty (T.4 and
  // T.6 code runs of 0): an empty run changes no pixel, so it cancels the
  // change it starts at.
  auto recordRun = [&](int32_t pos) {
    if (n > 0 && pos == cur[n - 1] && pos < width) {
      --n;
      return true;
    }
    return record(pos);
  };

  while (a0 < width) {
    while (ref[j] <= a0) j += 2;
    if (avail_ < kModeIndexBits && !Refill()) return CcittStatus::kBadData;
    const ModeEntry e = kModeTable[acc_ >> (64 - kModeIndexBits)];
    switch (e.mode) {
      case Mode::kPass:
        Consume(e.bits);
        a0 = ref[j + 1];
        j += 2;
        break;
      case Mode::kHorizontal: {
        Consume(e.bits);
        int32_t run1, run2;
        CcittStatus s = (n & 1) ? DecodeRun<true>(run1) : DecodeRun<false>(run1);
        if (s == CcittStatus::kOk) s = (n & 1) ? DecodeRun<false>(run2) : DecodeRun<true>(run2);
        if (s != CcittStatus::kOk) return s;
        const int32_t a1 = std::max(a0, 0) + run1;
        const int32_t a2 = a1 + run2;
        if (a2 > width || !recordRun(a1) || !recordRun(a2)) return CcittStatus::kBadData;
        a0 = a2;
        break;
      }
      case Mode::kV0:
      case Mode::kVR1:
      case Mode::kVR2:
      case Mode::kVR3:
      case Mode::kVL1:
      case Mode::kVL2:
      case Mode::kVL3: {
        Consume(e.bits);
        const int32_t a1 = ref[j] + e.offset;
        if (a1 <= a0 || a1 > width || !record(a1)) return CcittStatus::kBadData;
        a0 = a1;
        j = j > 0 ? j - 1 : j + 1;
        break;
      }
      case Mode::kExtension:
      case Mode::kInvalid:
        // Zeros behind the end of the strip are no code: the strip ran out.
        return avail_ - 8 * padBytes_ < 8 ? CcittStatus::kBadData : CcittStatus::kExtension;
    }
  }
  if (n == 0 || cur[n - 1] != width) cur[n++] = width;
  curCount_ = n;
  return CcittStatus::kOk;
}

void CcittDecoder::PackRow() {
  uint8_t* row = row_.data();
  std::memset(row, 0, row_.size());
  const int32_t* cur = cur_;
  for (int32_t i = 0; i + 1 < curCount_; i += 2) FillBlack(row, cur[i], cur[i + 1]);
}

CcittStatus CcittDecoder::DecodeStrip(ByteSource& source, int32_t rows, CcittRowSink& sink,
                                      uint32_t inputBufferBytes) {
  source_ = &source;
  input_.resize(std::max<uint32_t>(inputBufferBytes, 16));
  inputPos_ = inputEnd_ = 0;
  sourceDone_ = false;
  acc_ = 0;
  avail_ = 0;
  padBytes_ = 0;

  const int32_t width = params_.width;
  cur_ = changesA_.data();
  ref_ = changesB_.data();
  std::fill(ref_, ref_ + 1 + kSentinels, width);  // the all-white row above the strip

  for (int32_t r = 0; r < rows; ++r) {
    CcittStatus s = CcittStatus::kOk;
    bool eol = false;
    switch (params_.coding) {
      case CcittCoding::kModifiedHuffman:
        s = SkipEols(eol);
        if (s == CcittStatus::kOk) s = DecodeRow1D();
        AlignToByte();
        break;
      case CcittCoding::kGroup3:
        s = SkipEols(eol);
        if (s != CcittStatus::kOk) break;
        if (params_.twoDimensional) {
          // Without the EOL there is no tag bit to say how the row is coded.
          if (!eol || !EnsureBits(1)) {
            s = CcittStatus::kBadData;
            break;
          }
          const bool oneDimensional = (acc_ >> 63) != 0;
          Consume(1);
          s = oneDimensional ? DecodeRow1D() : DecodeRow2D();
        } else {
          s = DecodeRow1D();
        }
        break;
      case CcittCoding::kGroup4:
        s = DecodeRow2D();
        break;
    }
    if (s == CcittStatus::kOk && Overrun()) s = CcittStatus::kBadData;
    if (s != CcittStatus::kOk) return s;
    std::fill(cur_ + curCount_, cur_ + curCount_ + kSentinels, width);
    PackRow();
    if (!sink.TakeRow(row_.data(), r)) return CcittStatus::kStopped;
    std::swap(cur_, ref_);
  }
  return CcittStatus::kOk;
}

}  // namespace formats
