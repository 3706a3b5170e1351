// The core of the sequential JPEG decoder (ITU-T T.81, Huffman coding,
// 8-bit samples, one grey or three YCbCr components): the markers up to the
// first scan with every check of frame, tables and scan, then the scan one
// MCU row at a time. It reads through a ByteSource and takes its buffers
// from the program heap; the JPEG reader connects it to the file and the
// image channel.
#pragma once

#include <array>
#include <cstdint>

#include "formats/byte_source.h"
#include "formats/jpeg_huffman.h"
#include "formats/jpeg_input.h"

namespace formats {

enum class JpegError : uint8_t {
  kNone = 0,
  kNotJpeg = 1,           // no start-of-image marker
  kUnexpectedMarker = 2,  // a marker where none of its kind may stand
  kBadCoding = 3,         // unsupported or faulty coding, sampling, size
  kReadError = 4,         // the file ends too early
  kNoMemory = 5,          // no heap for the buffers, or the store is full
  kAborted = 6,           // the user stopped the read
};

// How the components are sampled.
enum class JpegSampling : uint8_t {
  kGrey = 0,
  kLuminance2x1 = 1,  // luminance 2 x 1, chrominance 1 x 1
  kLuminance2x2 = 2,  // luminance 2 x 2, chrominance 1 x 1
  kAll1x1 = 3,
};

class JpegDecoder {
 public:
  static constexpr int32_t kMaxWidth = 4000;

  JpegDecoder() = default;
  ~JpegDecoder() { Release(); }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Takes the buffers, reads the markers up to the first scan and checks
  // it; then the decoder is ready for the MCU rows. On an error everything
  // is released. The source must live until Release.
  JpegError Start(ByteSource& source);
  // Decodes the next MCU row; its rows are then available through Row.
  JpegError DecodeMcuRow();
  // Row i (0 .. RowsPerMcuRow - 1) of the MCU row decoded last: Width grey
  // samples or Width RGB pixels.
  const uint8_t* Row(int i);
  // Frees the buffers; the decoder is no longer ready.
  void Release();

  bool Ready() const { return ready_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int Components() const { return componentCount_; }
  JpegSampling Sampling() const { return sampling_; }
  int RowsPerMcuRow() const { return 8 * components_[0].v; }
  int32_t McusPerRow() const { return mcusPerRow_; }
  uint16_t RestartInterval() const { return restartInterval_; }

 private:
  struct Component {
    uint8_t id = 0, h = 1, v = 1, quant = 0;
    uint8_t dcTable = 0, acTable = 0;
    int32_t prediction = 0;
    uint8_t* plane = nullptr;  // 8 x v rows of this MCU row's samples
    int32_t stride = 0;
  };

  JpegError ReadMarkers();
  JpegError ReadSegment(uint8_t marker, uint32_t length);
  JpegError ParseFrame(uint32_t n);
  JpegError ParseHuffmanTables(uint32_t n);
  JpegError ParseQuantTables(uint32_t n);
  JpegError ParseScan(uint32_t n);
  JpegError TakeRowMemory();
  bool DecodeBlock(Component& c, uint8_t* out);
  static int DecodeSymbol(JpegBits& bits, const JpegHuffmanTable& table);
  // A block of the program heap; false when there is none.
  template <class T>
  bool Take(T*& block, uint32_t bytes);

  JpegInput input_;
  bool ready_ = false;
  bool frameSeen_ = false;

  // Heap buffers.
  uint8_t* readBuffer_ = nullptr;
  uint8_t* scanBuffer_ = nullptr;
  int16_t* products_ = nullptr;
  uint8_t* planes_ = nullptr;
  uint8_t* rgbRow_ = nullptr;
  int16_t* chromaTerms_ = nullptr;  // red, green, blue terms of one row
  int32_t termsRow_ = -1;           // the chrominance row they were made for

  int32_t width_ = 0, height_ = 0;
  int componentCount_ = 0;
  JpegSampling sampling_ = JpegSampling::kGrey;
  std::array<Component, 3> components_{};
  // The components of the scan in its order (indices into components_).
  std::array<uint8_t, 3> scanOrder_{};
  int32_t mcusPerRow_ = 0;
  uint16_t restartInterval_ = 0;
  uint16_t restartsLeft_ = 0;

  std::array<std::array<uint16_t, 64>, 4> quant_{};  // in zig-zag order
  std::array<bool, 4> quantDefined_{};
  std::array<JpegHuffmanTable, 4> dcTables_{};
  std::array<JpegHuffmanTable, 4> acTables_{};
  std::array<uint8_t, 65536> segment_{};
};

}  // namespace formats
