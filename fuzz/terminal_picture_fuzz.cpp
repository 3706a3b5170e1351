// The terminal picture encoders on frames and terminal sizes of any shape,
// and the terminal reply parsers on the same bytes as text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/terminal_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::ChoosePictureProtocol(text, text, text);
  host::CellGeometry parsed{static_cast<int>(size % 300), 24, 0, 0};
  host::ParseCellSizeReply(text, parsed);
  if (size < 8) return 0;

  machine::Frame frame;
  frame.width = 1 + data[0] % 64;
  frame.height = 1 + data[1] % 64;
  // Some aspects make a picture of one column or one row.
  frame.displayAspect = data[2] == 0 ? 0.0 : data[2] / 16.0;
  host::CellGeometry geometry{data[3] % 120 - 2, data[4] % 60 - 2, data[5] % 24 - 1,
                              data[6] % 40 - 1};
  // The mask decides how many colours the frame holds: a few or thousands.
  const uint32_t mask = data[7] & 1 ? 0x030303 : 0xFFFFFF;
  const size_t count = size_t(frame.width) * frame.height;
  const size_t pixelBytes = size - 8;
  if (data[7] & 2)
    frame.pixels.resize(count / 2);  // a frame short of its pixels
  else
    frame.pixels.resize(count);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t rgb = 0;
    for (size_t k = 0; k < 3 && pixelBytes > 0; ++k)
      rgb = (rgb << 8) | data[8 + (i * 3 + k) % pixelBytes];
    frame.pixels[i] = (rgb * 2654435761u) & mask;
  }
  for (host::PictureProtocol protocol :
       {host::PictureProtocol::kHalfBlocks, host::PictureProtocol::kSixel,
        host::PictureProtocol::kKitty}) {
    const std::string out = host::EncodePicture(frame, protocol, geometry);
    if (out.empty()) __builtin_trap();
  }
  return 0;
}
