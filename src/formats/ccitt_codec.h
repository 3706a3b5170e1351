// The fax codings of bilevel TIFF images, independent of files and of the
// machine: bytes come in through a ByteSource, rows go out through a sink.
//
//   TIFF compression 2  kModifiedHuffman  one-dimensional, every row starts
//                                         on a byte boundary, no EOL codes
//   TIFF compression 3  kGroup3           rows separated by EOL codes, not
//                                         byte-aligned; one-dimensional, or
//                                         with twoDimensional (T4Options
//                                         bit 0) each EOL is followed by a
//                                         tag bit: 1 = 1-D row, 0 = 2-D row
//   TIFF compression 4  kGroup4           two-dimensional (T.6), no EOLs
//
// Rows are packed 1 bit per pixel, most significant bit first, 0 = white
// and 1 = black, whatever the file's Photometric says.
//
// The TIFF reader does not call this directly; formats/ccitt_tiff.h
// connects it to the exchange channel.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/byte_source.h"

namespace formats {

enum class CcittCoding : uint8_t { kModifiedHuffman, kGroup3, kGroup4 };

// The coding of a TIFF compression code 2, 3 or 4; false for others.
bool CcittCodingOf(uint16_t compression, CcittCoding& coding);

struct CcittParams {
  int32_t width = 0;  // pixels per row, 1..65535
  CcittCoding coding = CcittCoding::kGroup4;
  bool twoDimensional = false;  // kGroup3 only: T4Options bit 0
};

enum class CcittStatus : uint8_t {
  kOk,
  kBadData,    // a code that does not fit, a run beyond the row, a row that
               // ends early, a missing EOL, or the strip's bytes used up
  kExtension,  // an extension (uncompressed mode) code or an invalid mode code
  kStopped,    // the row sink asked to stop
};

// Receives the decoded rows of a strip, (width + 7) / 8 bytes each. Returns
// false to stop decoding (a refused row or an abort; the sink keeps the
// reason).
class CcittRowSink {
 public:
  virtual ~CcittRowSink() = default;
  virtual bool TakeRow(const uint8_t* row, int32_t rowInStrip) = 0;
};

class CcittDecoder {
 public:
  // False when the width is out of range.
  bool Begin(const CcittParams& params);

  // Decodes `rows` rows of one strip. Each strip starts afresh: new input,
  // the reference row all white. inputBufferBytes is the size of the
  // blocks read from the source.
  CcittStatus DecodeStrip(ByteSource& source, int32_t rows, CcittRowSink& sink,
                          uint32_t inputBufferBytes = 8192);

 private:
  bool Refill();
  bool EnsureBits(int bits) { return avail_ >= bits || Refill(); }
  void Consume(int bits) {
    acc_ <<= bits;
    avail_ -= bits;
  }
  bool Overrun() const { return avail_ < 8 * padBytes_; }
  void AlignToByte();
  // Skips EOL codes and the fill bits before them; true when one was seen.
  CcittStatus SkipEols(bool& found);
  template <bool kBlack>
  CcittStatus DecodeRun(int32_t& run);
  CcittStatus DecodeRow1D();
  CcittStatus DecodeRow2D();
  void PackRow();

  CcittParams params_;
  int32_t bytesPerRow_ = 0;
  std::vector<int32_t> changesA_, changesB_;
  int32_t* cur_ = nullptr;  // changes of the row being decoded
  int32_t* ref_ = nullptr;  // changes of the row above
  int32_t curCount_ = 0;
  std::vector<uint8_t> row_;

  ByteSource* source_ = nullptr;
  std::vector<uint8_t> input_;
  uint32_t inputPos_ = 0;
  uint32_t inputEnd_ = 0;
  bool sourceDone_ = false;
  uint64_t acc_ = 0;  // next input bits, the first in the top bit
  int avail_ = 0;     // valid bits in acc_
  int padBytes_ = 0;  // zero bytes put behind the end of the input
};

// Sink of coded bytes.
class CcittByteSink {
 public:
  virtual ~CcittByteSink() = default;
  // False when fewer bytes could be stored.
  virtual bool Write(const uint8_t* bytes, uint32_t count) = 0;
};

struct CcittEncodeParams {
  int32_t width = 0;
  CcittCoding coding = CcittCoding::kGroup4;
  bool twoDimensional = false;  // kGroup3: 2-D rows with EOL and tag bits
  int32_t kFactor = 4;          // kGroup3 2-D: every kFactor-th row is 1-D
  bool invert = false;          // rows come as 0 = black (BlackIsZero)
};

class CcittEncoder {
 public:
  // Starts an image; false when the width is out of range.
  bool Begin(const CcittEncodeParams& params, CcittByteSink& sink);
  // Codes one packed row of (width + 7) / 8 bytes. False when the sink
  // refused bytes while the row was coded.
  bool EncodeRow(const uint8_t* row);
  // Two EOL codes, zero bits to the byte boundary, and the last bytes. False
  // when the sink refused them.
  bool Finish();
  // Coded bytes produced so far (handed to the sink or buffered).
  uint64_t CodedBytes() const { return written_ + fill_ + (bitCount_ + 7) / 8; }
  bool Failed() const { return failed_; }

 private:
  void Put(uint32_t code, int bits);
  void PutRun(bool black, int32_t run);
  void PadToByte();
  bool Flush();
  void FindChanges(const uint8_t* row);
  void EncodeRow1D();
  void EncodeRow2D();

  CcittEncodeParams params_;
  CcittByteSink* sink_ = nullptr;
  int32_t bytesPerRow_ = 0;
  std::vector<uint8_t> rowCopy_;
  std::vector<int32_t> changesA_, changesB_;
  int32_t* cur_ = nullptr;
  int32_t* ref_ = nullptr;
  int32_t curCount_ = 0;
  int32_t rowNumber_ = 0;

  uint64_t bits_ = 0;  // pending bits, right-aligned
  int bitCount_ = 0;
  std::vector<uint8_t> out_;
  uint32_t fill_ = 0;
  uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace formats
