// The four LZW engines: the TIFF strip decoder and buffer encoder (codes
// packed most significant bit first, widths changed one code early), the
// GIF decoder and encoder (least significant bit first, in data
// sub-blocks), and TIFF horizontal differencing.
//
// The engines work on buffers and callbacks only; the TIFF and GIF readers
// and writers connect them to files and the exchange channel.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/byte_source.h"

namespace formats {

// Why a TIFF strip decode stopped early.
enum class LzwError : uint8_t {
  kNone = 0,
  kRead = 1,       // the source delivered no more compressed bytes
  kStoreFull = 2,  // the row sink refused a row
  kBadCode = 3,    // a code outside the table or a broken code chain
  kAborted = 4,    // the user stopped the read
};

// What the TIFF decoder talks to while it decodes.
class TiffLzwIo : public ByteSource {
 public:
  // Takes one finished row; false when it cannot be stored.
  virtual bool WriteRow(const uint8_t* row, uint32_t length) = 0;
  virtual void Progress(int32_t done, int32_t total) {}
  // Polled after every refill of the input buffer.
  virtual bool Aborted() { return false; }
};

struct TiffLzwParams {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerRow = 0;
  uint16_t predictor = 1;
  uint16_t samplesPerPixel = 1;  // samples in one row of one plane
  uint16_t photometric = 1;      // 5: rows are CMYK and delivered as RGB
};

// Decodes the LZW strips of one image into rows. Begin once per image,
// DecodeStrip once per strip in file order, End once at the end. The row
// counter and row buffer persist across strips; table, bit state and
// input buffer do not. A strip whose first two bytes read as a Clear code
// packed least significant bit first (a zero byte, then one with bit 0 set)
// is in the coding of writers before 1992: those bits in that order, and
// the code width grows only when the next free code needs it.
class TiffLzwDecoder {
 public:
  bool Begin(const TiffLzwParams& params, TiffLzwIo* io);
  // Decodes one strip of compressedBytes bytes read from the io. A strip
  // ends at End of Information or when its bytes are used up.
  LzwError DecodeStrip(int64_t compressedBytes);
  // Delivers a partly filled row, padded with zeros.
  LzwError FlushRow();
  // Flushes a partly filled row and releases the buffers.
  LzwError End();
  int32_t RowsDelivered() const { return rowCounter_; }

 private:
  void ResetTable();
  bool Refill();
  bool LoadBits(int wanted);
  bool ReadCode(uint16_t& code);
  uint16_t PeekBits(int width) const;
  void StoreEntry(uint16_t prefix, uint8_t byte);
  void AddEntry(uint16_t prefix, uint8_t byte);
  LzwError DecodeOldStrip();
  bool ReadOldCode(uint16_t& code);
  void AddOldEntry(uint16_t prefix, uint8_t byte);
  LzwError FinishStrip();
  void Emit(uint16_t code);
  void PlaceBytes(const uint8_t* bytes, uint32_t count);
  bool DeliverRow(uint32_t decoded);

  TiffLzwParams params_;
  TiffLzwIo* io_ = nullptr;
  std::vector<uint8_t> row_;  // rowLength_ bytes and 8 spare for whole-word stores
  uint32_t rowLength_ = 0;
  uint32_t rowFill_ = 0;
  int32_t rowCounter_ = 0;

  std::vector<uint16_t> prefix_;  // 4096 = root, 4097 = not defined
  std::vector<uint8_t> suffix_;
  // The first (up to) 8 bytes of each code's string, the first byte lowest.
  std::vector<uint64_t> head_;
  std::vector<uint16_t> length_;  // length of each code's string
  std::vector<uint8_t> stack_;
  std::vector<uint8_t> input_;
  uint32_t inputCount_ = 0;
  uint32_t inputPos_ = 0;
  int64_t bytesLeft_ = 0;  // bytes of the strip not yet in the input buffer
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  int width_ = 9;
  uint16_t mask_ = 511;
  uint16_t limit_ = 511;
  uint16_t nextCode_ = 258;
  bool heldEntry_ = false;  // the entry at nextCode_ was written without advancing
  LzwError error_ = LzwError::kNone;
};

// Compresses input into output (TIFF LZW, starting with Clear and ending
// with End of Information). outputLength is the capacity on entry and the
// compressed length on return; false when the output does not fit.
bool LzwEncodeBuffer(const uint8_t* input, uint8_t* output, uint32_t inputLength,
                     uint32_t& outputLength);

// TIFF Predictor 2 on 8-bit samples, over width x samplesPerPixel bytes.
void ApplyHorizontalDifferencing(uint8_t* row, int32_t width, int32_t samplesPerPixel);
void UndoHorizontalDifferencing(uint8_t* row, int32_t width, int32_t samplesPerPixel);

// Why a GIF decode or encode failed.
enum class GifLzwError : uint8_t {
  kNone = 0,
  kRead = 1,       // the file ended inside the image data
  kRowOutput = 2,  // the row output refused a row
  kAborted = 3,
  kBadCode = 4,  // a code chain that meets an undefined entry
  kWrite = 5,    // the output refused bytes
};

// Reads the data sub-blocks of one GIF image from source (positioned at the
// first sub-block), fills rows of rowLength bytes (one pixel each) and hands
// every full row to emitRow.
GifLzwError GifLzwDecode(uint8_t minimumCodeSize, uint16_t rowLength, ByteSource& source,
                         const std::function<bool(const uint8_t* row)>& emitRow);

// Codes width x height pixels (one byte each, rows from readRow) into GIF
// data sub-blocks and the terminating zero-length block, handed to write.
GifLzwError GifLzwEncode(uint8_t minimumCodeSize, int32_t width, int32_t height,
                         const std::function<bool(int32_t row, uint8_t* pixels)>& readRow,
                         const std::function<bool(const uint8_t* bytes, uint32_t count)>& write);

}  // namespace formats
