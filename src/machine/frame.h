// One picture of the screen as a monitor would show it: the mode's own
// resolution, 0xRRGGBB per pixel, and the shape of the monitor picture
// (pixel aspect) so that a window can scale it.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, row by row
  // Width : height of the whole picture on a 4:3 monitor.
  double displayAspect = 4.0 / 3.0;
};

}  // namespace machine
