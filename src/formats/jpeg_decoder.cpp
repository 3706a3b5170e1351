/*
 * Decodes sequential Huffman-coded JPEG images with 8-bit samples, grey or three-component, one
 * row of MCUs at a time. Start takes the buffers, reads the markers up to the scan header, sizes
 * the planes from the frame and readies the scan. Each DecodeMcuRow then overwrites the component
 * planes, and Row turns one of their lines into output pixels, so the rows must be used before the
 * next DecodeMcuRow. Predictions and the restart count carry over from one MCU row to the next.
 */
#include "formats/jpeg_decoder.h"

#include <algorithm>
#include <cstring>

#include "formats/jpeg_colour.h"
#include "formats/jpeg_idct.h"
#include "store/services.h"

namespace formats {
namespace {

// Natural (row-major) position of each zig-zag index.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

template <class T>
bool JpegDecoder::Take(T*& block, uint32_t bytes) {
  void* taken = nullptr;
  // On failure the caller's pointer is left as it was.
  if (!store::TryGetMem(taken, bytes)) return false;
  block = static_cast<T*>(taken);
  return true;
}

void JpegDecoder::Release() {
  store::FreeMem(readBuffer_);
  store::FreeMem(scanBuffer_);
  store::FreeMem(products_);
  store::FreeMem(planes_);
  store::FreeMem(rgbRow_);
  store::FreeMem(chromaTerms_);
  // Cleared so that a second Release cannot free the same block again; with ready_ false
  // DecodeMcuRow refuses to work.
  readBuffer_ = scanBuffer_ = planes_ = rgbRow_ = nullptr;
  products_ = chromaTerms_ = nullptr;
  ready_ = false;
}

JpegError JpegDecoder::Start(ByteSource& source) {
  // The object can be started again for another image. Old blocks go first, and the resets below
  // keep tables of the earlier image from satisfying the checks of the new scan.
  Release();
  frameSeen_ = false;
  restartInterval_ = 0;
  quantDefined_.fill(false);
  for (auto& t : dcTables_) t.defined = false;
  for (auto& t : acTables_) t.defined = false;

  if (!Take(readBuffer_, JpegInput::kReadBytes) ||
      !Take(scanBuffer_, JpegInput::kScanBytes + JpegInput::kScanSlack) ||
      !Take(products_, kJpegProductTableBytes)) {
    Release();
    return JpegError::kNoMemory;
  }
  BuildJpegProductTable(products_);
  input_.Start(&source, readBuffer_, scanBuffer_);

  JpegError e = ReadMarkers();
  // Needs the width and sampling factors that the frame header supplied, so it can only follow
  // ReadMarkers.
  if (e == JpegError::kNone) e = TakeRowMemory();
  if (e != JpegError::kNone) {
    Release();
    return e;
  }
  // Comes after the markers, which are read as plain bytes; from here on the input is
  // entropy-coded data.
  input_.StartScan();
  for (auto& c : components_) c.prediction = 0;
  restartsLeft_ = restartInterval_;
  ready_ = true;
  return JpegError::kNone;
}

JpegError JpegDecoder::ReadMarkers() {
  // The start of image, at the start of the file or behind a 128-byte
  // preamble.
  uint8_t b;
  if (!input_.Byte(b)) return JpegError::kReadError;
  // The first byte has been read already, so skipping 127 more passes the 128-byte preamble. If
  // the file ends here, it is reported as no JPEG.
  if (b != 0xFF && (!input_.Skip(127) || !input_.Byte(b))) return JpegError::kNotJpeg;
  if (b != 0xFF || !input_.Byte(b) || b != 0xD8) return JpegError::kNotJpeg;

  for (;;) {
    // A marker: the byte after the next run of FF bytes.
    do {
      if (!input_.Byte(b)) return JpegError::kReadError;
    } while (b != 0xFF);
    do {
      if (!input_.Byte(b)) return JpegError::kReadError;
    } while (b == 0xFF);
    const uint8_t marker = b;
    // These markers have no length field; reading one would swallow two bytes of what follows.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xC8 || marker == 0xD8 || marker == 0xD9) return JpegError::kUnexpectedMarker;
    uint8_t len[2];
    if (!input_.Bytes(len, 2)) return JpegError::kReadError;
    const uint32_t length = BigEndian16(len);
    // The length counts its own two bytes. A smaller value would make length - 2 wrap to a huge
    // count.
    if (length < 2) return JpegError::kBadCoding;
    if (marker == 0xDA) {
      // ParseScan matches the scan against the frame's components, so the frame must come first.
      if (!frameSeen_) return JpegError::kUnexpectedMarker;
      if (!input_.Bytes(segment_.data(), length - 2)) return JpegError::kReadError;
      return ParseScan(length - 2);
    }
    JpegError e = ReadSegment(marker, length - 2);
    if (e != JpegError::kNone) return e;
  }
}

JpegError JpegDecoder::ReadSegment(uint8_t marker, uint32_t n) {
  // Progressive, lossless, hierarchical and arithmetic frames, and the
  // arithmetic conditioning segment (0xCC).
  const bool unsupportedFrame =
      marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8;
  if (unsupportedFrame) return JpegError::kBadCoding;
  const bool parsed =
      marker == 0xC0 || marker == 0xC1 || marker == 0xC4 || marker == 0xDB || marker == 0xDD;
  // Segments such as comments and application data are passed over unread.
  if (!parsed) return input_.Skip(n) ? JpegError::kNone : JpegError::kReadError;
  if (!input_.Bytes(segment_.data(), n)) return JpegError::kReadError;
  switch (marker) {
    case 0xC0:
    case 0xC1:
      return ParseFrame(n);
    case 0xC4:
      return ParseHuffmanTables(n);
    case 0xDB:
      return ParseQuantTables(n);
    default:  // 0xDD
      if (n != 2) return JpegError::kBadCoding;
      // Counted in MCUs; 0 turns restarts off in DecodeMcuRow.
      restartInterval_ = BigEndian16(segment_.data());
      return JpegError::kNone;
  }
}

JpegError JpegDecoder::ParseFrame(uint32_t n) {
  // A second frame would change the components under the tables and sizes already accepted.
  if (frameSeen_) return JpegError::kUnexpectedMarker;
  const uint8_t* s = segment_.data();
  if (n < 6 || s[0] != 8) return JpegError::kBadCoding;
  height_ = BigEndian16(s + 1);
  width_ = BigEndian16(s + 3);
  componentCount_ = s[5];
  if (componentCount_ != 1 && componentCount_ != 3) return JpegError::kBadCoding;
  // Six fixed bytes and three for each component, so 9 for grey and 15 for colour.
  if (n != 6u + 3u * componentCount_) return JpegError::kBadCoding;
  if (width_ == 0 || width_ > kMaxWidth || height_ == 0) return JpegError::kBadCoding;
  for (int i = 0; i < componentCount_; ++i) {
    Component& c = components_[i];
    c = Component{};
    c.id = s[6 + 3 * i];
    // The two factors share a byte: 0x21 means h = 2, v = 1.
    c.h = s[7 + 3 * i] >> 4;
    c.v = s[7 + 3 * i] & 15;
    c.quant = s[8 + 3 * i];
    if (c.quant > 3) return JpegError::kBadCoding;
  }
  const Component& y = components_[0];
  if (componentCount_ == 1) {
    if (y.h != 1 || y.v != 1) return JpegError::kBadCoding;
    sampling_ = JpegSampling::kGrey;
  } else {
    // Chrominance must be 1x1, which leaves the luminance factors alone to decide the layout: 1x1,
    // 2x1 or 2x2.
    for (int i = 1; i < 3; ++i) {
      if (components_[i].h != 1 || components_[i].v != 1) return JpegError::kBadCoding;
    }
    if (y.h == 1 && y.v == 1) {
      sampling_ = JpegSampling::kAll1x1;
    } else if (y.h == 2 && y.v == 1) {
      sampling_ = JpegSampling::kLuminance2x1;
    } else if (y.h == 2 && y.v == 2) {
      sampling_ = JpegSampling::kLuminance2x2;
    } else {
      return JpegError::kBadCoding;
    }
  }
  // Rounds up to whole MCUs: a width of 100 with h = 2 gives (100 + 15) / 16 = 7 MCUs, or 112
  // pixels.
  mcusPerRow_ = (width_ + 8 * y.h - 1) / (8 * y.h);
  frameSeen_ = true;
  return JpegError::kNone;
}

JpegError JpegDecoder::ParseHuffmanTables(uint32_t n) {
  const uint8_t* s = segment_.data();
  uint32_t pos = 0;
  // One segment may hold several tables, each with a class and index byte, 16 counts and then the
  // symbols. The length check below keeps pos at or below n, so the unsigned difference can't
  // wrap.
  while (n - pos >= 17) {
    const int tableClass = (s[pos] >> 4) & 1;
    const int index = s[pos] & 15;
    // Ends the segment without an error, keeping the tables read so far. A scan that names an
    // undefined table is refused in ParseScan.
    if (index > 3) break;
    std::span<const uint8_t, 16> counts(s + pos + 1, 16);
    uint32_t total = 0;
    for (uint8_t c : counts) total += c;
    if (total > 256) break;
    if (pos + 17 + total > n) return JpegError::kBadCoding;
    JpegHuffmanTable& t = tableClass == 0 ? dcTables_[index] : acTables_[index];
    if (!BuildJpegHuffmanTable(counts, std::span<const uint8_t>(s + pos + 17, total), t)) {
      return JpegError::kBadCoding;
    }
    pos += 17 + total;
  }
  return JpegError::kNone;
}

JpegError JpegDecoder::ParseQuantTables(uint32_t n) {
  const uint8_t* s = segment_.data();
  uint32_t pos = 0;
  while (pos < n) {
    const bool wide = (s[pos] >> 4) != 0;
    const int index = s[pos] & 15;
    if (index > 3) break;
    const uint32_t size = wide ? 128 : 64;
    if (pos + 1 + size > n) return JpegError::kBadCoding;
    const uint8_t* v = s + pos + 1;
    // The entries stay in zig-zag order, and DecodeBlock indexes them with the zig-zag position k.
    for (int k = 0; k < 64; ++k) quant_[index][k] = wide ? BigEndian16(v + 2 * k) : v[k];
    quantDefined_[index] = true;
    pos += 1 + size;
  }
  return JpegError::kNone;
}

JpegError JpegDecoder::ParseScan(uint32_t n) {
  const uint8_t* s = segment_.data();
  if (n < 1) return JpegError::kBadCoding;
  const int count = s[0];
  // One interleaved scan holds the whole image.
  if (count != componentCount_ || n != 2u * count + 4u) return JpegError::kBadCoding;
  std::array<bool, 3> named{};
  for (int i = 0; i < count; ++i) {
    const uint8_t selector = s[1 + 2 * i];
    int found = -1;
    for (int c = 0; c < componentCount_; ++c) {
      // Skipping components already named stops a scan from listing one twice and leaving another
      // undecoded.
      if (components_[c].id == selector && !named[c]) found = c;
    }
    if (found < 0) return JpegError::kBadCoding;
    named[found] = true;
    Component& c = components_[found];
    c.dcTable = s[2 + 2 * i] >> 4;
    c.acTable = s[2 + 2 * i] & 15;
    // Checked here once, so that DecodeBlock can use the table numbers without testing them.
    if (c.dcTable > 3 || c.acTable > 3 || !dcTables_[c.dcTable].defined ||
        !acTables_[c.acTable].defined || !quantDefined_[c.quant]) {
      return JpegError::kBadCoding;
    }
    scanOrder_[i] = static_cast<uint8_t>(found);
  }
  const uint8_t* spectral = s + 1 + 2 * count;
  // Only a scan of all 64 coefficients at full precision is accepted, as sequential coding has it.
  if (spectral[0] != 0 || spectral[1] != 63 || spectral[2] != 0) return JpegError::kBadCoding;
  return JpegError::kNone;
}

JpegError JpegDecoder::TakeRowMemory() {
  uint32_t bytes = 0;
  for (int i = 0; i < componentCount_; ++i) {
    Component& c = components_[i];
    // The planes hold one MCU row. With 7 MCUs of 2x2 sampling, luminance takes 112 * 16 = 1792
    // bytes and each chrominance plane 56 * 8 = 448.
    c.stride = mcusPerRow_ * 8 * c.h;
    bytes += static_cast<uint32_t>(c.stride) * 8 * c.v;
  }
  if (!Take(planes_, bytes)) return JpegError::kNoMemory;
  uint8_t* p = planes_;
  for (int i = 0; i < componentCount_; ++i) {
    components_[i].plane = p;
    p += static_cast<size_t>(components_[i].stride) * 8 * components_[i].v;
  }
  if (componentCount_ == 3) {
    // Whole groups of eight pixels are converted.
    const auto pixels = static_cast<uint32_t>(components_[0].stride);
    // The chrominance terms are three runs of `pixels` values, which Row splits into red, green
    // and blue.
    if (!Take(rgbRow_, pixels * 3 + kJpegRgbSlack) ||
        !Take(chromaTerms_, pixels * 3 * sizeof(int16_t))) {
      return JpegError::kNoMemory;
    }
  }
  return JpegError::kNone;
}

inline int JpegDecoder::DecodeSymbol(JpegBits& bits, const JpegHuffmanTable& t) {
  // An entry holds the code length in its high byte and the symbol in the low one: 0x0305 is
  // symbol 5 from a 3-bit code. 0 means that no short code matches.
  const uint16_t hit = t.lookup[bits.Peek(JpegHuffmanTable::kLookupBits)];
  if (hit != 0) {
    bits.Use(hit >> 8);
    return hit & 0xFF;
  }
  for (int length = JpegHuffmanTable::kLookupBits + 1; length <= 16; ++length) {
    const int32_t code = static_cast<int32_t>(bits.Peek(length));
    // Codes are tried from short to long, and the first length whose largest code isn't exceeded
    // is the right one.
    if (code <= t.maxCode[length]) {
      bits.Use(length);
      return t.values[(t.valueOffset[length] + code) & 0xFF];
    }
  }
  return -1;  // no code of the table
}

// Decodes one 8x8 block into out, whose lines are c.stride apart. No coefficient array is kept:
// each coefficient read adds its ready-made products to sums, so the zeros cost nothing, and a
// column transform finishes the block. False means damaged coding.
bool JpegDecoder::DecodeBlock(Component& c, uint8_t* out) {
  alignas(16) int16_t sums[64];
  ClearJpegSums(sums);
  const uint16_t* q = quant_[c.quant].data();
  const JpegHuffmanTable& ac = acTables_[c.acTable];
  const int16_t* products = products_;

  JpegBits bits(input_);
  bits.Refill();
  const int dcSize = DecodeSymbol(bits, dcTables_[c.dcTable]);
  // Differences of 8-bit samples need at most 11 bits.
  if (dcSize < 0 || dcSize > 11) return false;
  if (dcSize > 0) {
    const int32_t diff = ExtendJpegValue(bits.Take(dcSize), dcSize);
    // Added as unsigned, because damaged data could overflow a signed sum, which is undefined.
    c.prediction =
        static_cast<int32_t>(static_cast<uint32_t>(c.prediction) + static_cast<uint32_t>(diff));
  }
  const int64_t dc = int64_t{c.prediction} * q[0];
  // Adding 1024 moves the DC range to start at 0, and the shift makes steps of four. A prediction
  // of 16 with q[0] = 8 gives (128 + 1024) >> 2 = 288. The clamp keeps wild values inside the 512
  // entries.
  const int dcIndex = static_cast<int>(std::clamp<int64_t>((dc + 1024) >> 2, 0, 511));
  AddJpegProducts(sums, products, 0, dcIndex);

  bool anyAc = false;
  for (int k = 1; k < 64; ++k) {
    // One refill must cover a code of up to 16 bits and a value of up to 15.
    bits.Refill();
    int32_t coefficient;
    // A nonzero entry settles code and value together: bits 0 to 3 are the bits to use, 4 to 7 the
    // run of zeros, the rest the signed value. 0x326 is value 3 after two zeros, using 6 bits.
    const int32_t fast = ac.acLookup[bits.Peek(JpegHuffmanTable::kLookupBits)];
    if (fast != 0) {
      k += (fast >> 4) & 15;
      bits.Use(fast & 15);
      coefficient = fast >> 8;
    } else {
      const int rs = DecodeSymbol(bits, ac);
      if (rs < 0) return false;
      const int size = rs & 15;
      if (size == 0) {
        if (rs != 0xF0) break;  // end of block
        // The loop's own ++k adds the sixteenth.
        k += 15;                // sixteen zeros
        continue;
      }
      k += rs >> 4;
      coefficient = ExtendJpegValue(bits.Take(size), size);
    }
    // A run can lead past the block, as k = 60 with a run of 5 does, so this must precede the use
    // of kZigzag.
    if (k > 63) return false;
    const int position = kZigzag[k];
    // Splits the position into row and column: k = 8 is position 17, so row 2 (sums + 16) and
    // column 1.
    AddJpegProducts(sums + (position & ~7), products, position & 7,
                    JpegQuarterIndex(coefficient * q[k]));
    anyAc = true;
  }

  if (anyAc) {
    TransformJpegColumns(sums, out, c.stride);
  } else {
    // With only a DC value all 64 samples are equal, so one is computed and the transform is
    // skipped.
    const uint8_t sample = JpegDcSample(sums[0]);
    for (int y = 0; y < 8; ++y) std::memset(out + y * c.stride, sample, 8);
  }
  return true;
}

JpegError JpegDecoder::DecodeMcuRow() {
  if (!ready_) return JpegError::kBadCoding;
  // The chrominance planes are about to change, so the terms cached by Row no longer apply.
  termsRow_ = -1;
  for (int32_t mcu = 0; mcu < mcusPerRow_; ++mcu) {
    if (restartInterval_ != 0) {
      // With an interval of 4 the count falls to 0 after MCU 3, and the reset comes before MCU 4.
      // The count runs on across MCU rows.
      if (restartsLeft_ == 0) {
        // The marker itself was removed from the scan buffer.
        JpegBits(input_).AlignToByte();
        for (auto& c : components_) c.prediction = 0;
        restartsLeft_ = restartInterval_;
      }
      --restartsLeft_;
    }
    for (int i = 0; i < componentCount_; ++i) {
      // Blocks arrive in the order of the scan header, which may differ from that of the frame.
      Component& c = components_[scanOrder_[i]];
      for (int by = 0; by < c.v; ++by) {
        for (int bx = 0; bx < c.h; ++bx) {
          // In 2x2 luminance with stride 112, the lower right block of MCU 1 starts at 8 * 112 +
          // (2 + 1) * 8 = 920.
          uint8_t* out = c.plane + by * 8 * c.stride + (mcu * c.h + bx) * 8;
          if (!DecodeBlock(c, out)) return JpegError::kBadCoding;
        }
      }
    }
  }
  // Tested once for the whole row, not for each block, so the planes may hold meaningless samples
  // when this reports an error.
  if (input_.Overrun()) {
    return input_.EndedAtFileEnd() ? JpegError::kReadError : JpegError::kBadCoding;
  }
  return JpegError::kNone;
}

// Takes i from 0 to 8 * y.v - 1 within the current MCU row. Grey rows point straight into the
// plane; colour rows share rgbRow_, so the next call overwrites them.
const uint8_t* JpegDecoder::Row(int i) {
  const Component& y = components_[0];
  const uint8_t* luminance = y.plane + static_cast<size_t>(i) * y.stride;
  if (componentCount_ == 1) return luminance;
  const int32_t pixels = y.stride;
  int16_t* red = chromaTerms_;
  int16_t* green = red + pixels;
  int16_t* blue = green + pixels;
  const int chromaRow = i / y.v;
  // In 2x2 sampling rows 0 and 1 both use chrominance row 0, and the second call reuses the terms.
  if (chromaRow != termsRow_) {
    const Component& cb = components_[1];
    const Component& cr = components_[2];
    JpegChromaTerms(cb.plane + chromaRow * cb.stride, cr.plane + chromaRow * cr.stride, cb.stride,
                    y.h == 2 ? 1 : 0, red, green, blue);
    termsRow_ = chromaRow;
  }
  JpegTermsToRgb(luminance, red, green, blue, width_, rgbRow_);
  return rgbRow_;
}

}  // namespace formats
