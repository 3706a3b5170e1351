// The printing tests' fixture: a store for the image to print, with no
// pre- or post-print file, the host path of a name on the T: drive, a
// random palette and the channel put back to the image's first row; and
// the table row of an image case, its pixel kind and the size to print it at.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "print/print_output.h"
#include "process/image_store_fixture.h"
#include "store/channels.h"
#include "store/image_desc.h"

namespace print_testing {

template <typename Size>
struct ImageCase {
  const char* name;
  process_testing::Image image;
  int photometric;
  Size width, height;
};

class PrintStoreTest : public process_testing::ImageStoreTest {
 protected:
  using ImageStoreTest::ImageStoreTest;
  void SetUp() override {
    ImageStoreTest::SetUp();
    print::PrePrintName.clear();
    print::PostPrintName.clear();
  }
  std::string HostPath(const std::string& name) const { return (m_.Dir().Path() / name).string(); }
  static void RandomPalette(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& c : store::Palette)
      c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
           static_cast<uint8_t>(random())};
  }
  // A random image (see RandomImage) as the current one.
  process_testing::Image LoadRandom(int32_t width, int32_t height, int bits, int samples,
                                    unsigned seed, int photometric = -1) {
    process_testing::Image image = process_testing::RandomImage(width, height, bits, samples, seed);
    Load(image, photometric);
    return image;
  }
  // The drivers read the image from where the channel stands.
  static void RewindImage() { store::Channels[store::ImageChannel].ChannelSeek(store::ImageStart); }
  // Each case loaded in turn as the current image, traced by its name.
  template <typename Case, size_t N, typename Body>
  void ForEachLoaded(const Case (&cases)[N], Body body) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Load(c.image, c.photometric);
      body(c);
    }
  }
};

}  // namespace print_testing
