// A machine whose line store holds one test image: images as one value per
// sample (any bit depth), packed into rows, put into the store as the
// current image and read back; and ImageMagick as the reference for the
// geometric operations, fed and read as PGM or PPM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "process/image_rows.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"

namespace process_testing {

// Samples row by row, `samples` per pixel, each below 2^bits.
struct Image {
  int32_t width = 0, height = 0;
  int bits = 8, samples = 1;
  std::vector<uint8_t> values;
  // Samples of a pixel lie side by side: in an RGB image 13 wide, At(2, 1, 1) is index (13 + 2) *
  // 3 + 1 = 46. Nothing checks the range. The method is not const, so a const image has to be
  // copied before it can be read this way.
  uint8_t& At(int32_t x, int32_t y, int c = 0) {
    return values[(static_cast<size_t>(y) * width + x) * samples + c];
  }
  // Size, depth and sample count take part as well, so equal values in another shape do not match.
  bool operator==(const Image&) const = default;
};

// The same seed gives the same image on every platform, since the standard fixes the sequence of
// mt19937. The mask keeps the low bits of each number, for example 0 to 15 at 4 bits.
inline Image RandomImage(int32_t width, int32_t height, int bits, int samples, unsigned seed) {
  Image image{width, height, bits, samples, {}};
  std::mt19937 random(seed);
  image.values.resize(static_cast<size_t>(width) * height * samples);
  for (auto& v : image.values) v = static_cast<uint8_t>(random() & ((1u << bits) - 1));
  return image;
}

inline std::vector<uint8_t> PackRow(const Image& image, int32_t y) {
  const int pixelBits = image.bits * image.samples;
  // Rounded up to whole bytes and zeroed first, so unused bits at the end stay 0: three pixels of
  // 4 bits are 12 bits and take 2 bytes.
  std::vector<uint8_t> row((static_cast<size_t>(image.width) * pixelBits + 7) / 8, 0);
  const uint8_t* v = image.values.data() + static_cast<size_t>(y) * image.width * image.samples;
  if (image.bits == 8) {
    std::copy_n(v, row.size(), row.begin());
  } else {
    // The first pixel goes into the highest bits: at 4 bits, x = 0 is shifted by 4 and x = 1 by 0;
    // at 1 bit, x = 9 lands in byte 1, shifted by 6. The loop counts pixels, not samples, so
    // depths below 8 work with one sample per pixel only.
    for (int32_t x = 0; x < image.width; ++x)
      row[x * image.bits / 8] |=
          static_cast<uint8_t>(v[x] << (8 - image.bits - x * image.bits % 8));
  }
  return row;
}

// SetUp() starts an empty store for each test, Load() fills it and sets the ImageDesc, ImageStart
// and ImageEnd globals, and Current() reads the image back through those same globals, so it sees
// whatever the tested operation left there.
class ImageStoreTest : public ::testing::Test {
 protected:
  explicit ImageStoreTest(uint64_t heapBytes = 64ull << 20) : m_(Options(heapBytes)) {}
  // Static because it runs while m_ is still being constructed.
  static testing_support::TestMachineOptions Options(uint64_t heap) {
    testing_support::TestMachineOptions o;
    o.heapBytes = heap;
    return o;
  }
  void SetUp() override {
    store::ResetHooks();
    store::ResetChannels();
    store::KeyboardStartup();
    store::StoreStartup();
    store::StoreInit();
    ASSERT_TRUE(store::AllocChannel(store::ImageChannel));
    store::PointChannelAtStore(store::ImageChannel);
    store::ProgressHook = [](int32_t, int32_t) {};
    store::AbortHook = store::NeverAbort;
    // Error texts a test finds later come from its own calls, not from the startup above.
    store::LastErrorText.clear();
  }
  // The test framework calls this before it destroys the fixture, so the machine in m_ still
  // exists while the store closes.
  void TearDown() override { store::StoreDone(); }

  // The image as the current one, stored from position `at`.
  void Load(const Image& image, int photometric = -1, int32_t at = 0) {
    store::ImageDescRecord& d = store::ImageDesc;
    // Starts from a fresh record, so that orientation, tags or planar configuration set by a test
    // do not carry over into the next image.
    d = store::ImageDescRecord{};
    d.Width = image.width;
    d.Height = image.height;
    d.BitsPerSample = static_cast<uint16_t>(image.bits);
    d.SamplesPerPixel = static_cast<uint16_t>(image.samples);
    // A negative argument picks the TIFF value from the sample count: 2 for RGB, otherwise 1, grey
    // with 0 as black.
    d.Photometric = static_cast<uint16_t>(photometric >= 0     ? photometric
                                          : image.samples == 3 ? 2
                                                               : 1);
    d.BytesPerRow =
        static_cast<int32_t>((int64_t{image.width} * image.bits * image.samples + 7) / 8);
    d.XResNum = 300, d.XResDen = 1, d.YResNum = 300, d.YResDen = 1;
    store::ImageStart = at;
    for (int32_t y = 0; y < image.height; ++y) {
      const auto row = PackRow(image, y);
      ASSERT_TRUE(process::WriteImageBytes(at + int64_t{y} * d.BytesPerRow, row.data(),
                                           static_cast<uint32_t>(row.size())));
    }
    // One past the last byte, as rows follow each other without gaps: 300 x 400 RGB stored from 0
    // ends at 360000.
    store::ImageEnd = static_cast<int32_t>(at + int64_t{image.height} * d.BytesPerRow);
  }

  // The current image, its padding bits checked to be zero.
  Image Current() {
    const store::ImageDescRecord& d = store::ImageDesc;
    Image image{d.Width, d.Height, d.BitsPerSample, d.SamplesPerPixel, {}};
    // The stored range must hold exactly the rows the descriptor promises, so an operation that
    // changes the size has to update both.
    EXPECT_EQ(store::ImageEnd - store::ImageStart, int64_t{d.Height} * d.BytesPerRow);
    std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
    for (int32_t y = 0; y < d.Height; ++y) {
      EXPECT_TRUE(process::ReadImageBytes(store::ImageStart + int64_t{y} * d.BytesPerRow,
                                          row.data(), static_cast<uint32_t>(row.size())));
      Image one{d.Width, 1, image.bits, image.samples, {}};
      for (int32_t x = 0; x < d.Width * image.samples; ++x) {
        const int bits = image.bits;
        // Undoes the shifts of PackRow().
        one.values.push_back(
            bits == 8 ? row[x]
                      : static_cast<uint8_t>((row[x * bits / 8] >> (8 - bits - x * bits % 8)) &
                                             ((1 << bits) - 1)));
      }
      // Packing the samples again gives zero padding, so a stray bit behind the last pixel, or a
      // row longer than its pixels need, shows up as a difference.
      EXPECT_EQ(PackRow(one, 0), row) << "padding of row " << y;
      image.values.insert(image.values.end(), one.values.begin(), one.values.end());
    }
    return image;
  }

  // Members are destroyed in reverse order, so hooks_ outlives the machine declared after it.
  testing_support::ScopedStoreHooks hooks_;
  testing_support::TestMachine m_;
};

// ImageMagick's result of `operation` (e.g. "-rotate 90") on the image,
// which goes in and out as PGM or PPM with its sample values unchanged.
inline Image MagickReference(const Image& image, const std::string& operation,
                             const testing_support::TempDir& dir) {
  const bool rgb = image.samples == 3;
  const std::string in = (dir.Path() / (rgb ? "in.ppm" : "in.pgm")).string();
  const std::string out = (dir.Path() / (rgb ? "out.ppm" : "out.pgm")).string();
  {
    // The block closes the file, and so writes out its buffer, before the command below reads it.
    std::ofstream f(in, std::ios::binary);
    // The maximum is 255 at every depth: a 1-bit sample of 1 travels as the byte 1 and is not
    // scaled.
    f << (rgb ? "P6\n" : "P5\n") << image.width << " " << image.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(image.values.data()),
            static_cast<std::streamsize>(image.values.size()));
  }
  // +repage drops the canvas offset that a crop leaves behind, and -depth 8 keeps the output at
  // one byte per sample.
  const std::string command =
      "/usr/bin/convert '" + in + "' " + operation + " +repage -depth 8 '" + out + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "ImageMagick failed (package imagemagick): " << command;
    return {};
  }
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  // Depth and sample count come from the input, because the file cannot tell a 4-bit image from an
  // 8-bit one; the size comes from the header.
  Image result{0, 0, image.bits, image.samples, {}};
  f >> magic >> result.width >> result.height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // samples that happen to look like whitespace.
  f.get();
  result.values.resize(static_cast<size_t>(result.width) * result.height * result.samples);
  f.read(reinterpret_cast<char*>(result.values.data()),
         static_cast<std::streamsize>(result.values.size()));
  EXPECT_EQ(magic, rgb ? "P6" : "P5");
  EXPECT_EQ(maxval, 255);
  return result;
}

}  // namespace process_testing
