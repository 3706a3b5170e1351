// The GIF writer: images of 1, 2, 4 and 8 bits a pixel written from the
// store open in giflib, ImageMagick and Pillow with their pixels and
// colours and read back by the reader; the header fields of a bilevel
// image; refused depths and failed writes leave no file.
#include "formats/gif_writer.h"

#include <filesystem>
#include <fstream>

#include "formats/gif_reader.h"
#include "gif_test_support.h"
#include "giflib_peer.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

namespace fs = std::filesystem;
using gif_testing::RunForBytes;
using tiff_testing::ReaderTest;

class GifWriterTest : public ReaderTest {
 protected:
  // An image of the given depth in the store: indices that change along
  // both axes, and a palette whose entries all differ.
  void MakeImage(int width, int height, uint16_t bits, uint16_t photometric) {
    auto& d = store::ImageDesc;
    store::ResetImageDesc();
    d.Width = width;
    d.Height = height;
    d.BitsPerSample = bits;
    d.SamplesPerPixel = 1;
    d.Photometric = photometric;
    d.BytesPerRow = (width * bits + 7) / 8;
    pixels_.clear();
    const int levels = 1 << bits;
    for (int i = 0; i < 256; ++i)
      store::Palette[static_cast<size_t>(i)] = {
          static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 37)};
    std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
    auto& ch = store::Channels[static_cast<size_t>(channel_)];
    store::ImageStart = ch.ChannelPos();
    for (int y = 0; y < height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        const uint8_t v = static_cast<uint8_t>((x * 5 + y * 3 + x * y / 7) % levels);
        pixels_.push_back(v);
        row[static_cast<size_t>(x * bits / 8)] |=
            static_cast<uint8_t>(v << (8 - bits - (x * bits) % 8));
      }
      uint32_t written = 0;
      ch.ChannelWrite(row.data(), static_cast<uint32_t>(row.size()), written);
    }
    store::ImageEnd = ch.ChannelPos();
  }

  // The pixels as RGB through the palette written.
  std::vector<uint8_t> Rgb() const {
    std::vector<uint8_t> rgb;
    for (uint8_t v : pixels_) {
      const store::Rgb& c = store::Palette[v];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return rgb;
  }

  // name in lower case, as the drive gives the files the program creates.
  std::string Write(const std::string& name) {
    EXPECT_TRUE(formats::WriteGif(DosName(m_.Dir().Path() / name), channel_))
        << store::LastErrorText;
    return (m_.Dir().Path() / name).string();
  }

  std::vector<uint8_t> pixels_;
};

TEST_F(GifWriterTest, WrittenFilesOpenInThePeersWithOurPixels) {
  struct Case {
    uint16_t bits, photometric;
  };
  for (Case c : {Case{1, 1}, Case{2, 3}, Case{4, 3}, Case{8, 3}, Case{8, 1}}) {
    SCOPED_TRACE(c.bits);
    MakeImage(83, 29, c.bits, c.photometric);
    const std::string path = Write("out" + std::to_string(c.bits) + ".gif");
    const std::vector<uint8_t> rgb = Rgb();

    const gif_testing::PeerImage peer = gif_testing::GiflibDecode(path);
    ASSERT_TRUE(peer.ok);
    EXPECT_EQ(peer.width, 83);
    EXPECT_EQ(peer.height, 29);
    EXPECT_EQ(peer.indices, pixels_);
    ASSERT_EQ(peer.table.size(), 3u << c.bits);
    EXPECT_EQ(std::system(("giftext '" + path + "' >/dev/null 2>&1").c_str()), 0)
        << "giftext (giflib-tools) refuses the file";
    EXPECT_EQ(RunForBytes("/usr/bin/convert '" + path + "' -depth 8 rgb:- 2>/dev/null"), rgb)
        << "ImageMagick (imagemagick)";
    EXPECT_EQ(RunForBytes("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "sys.stdout.buffer.write(Image.open('" +
                          path + "').convert('RGB').tobytes())\""),
              rgb)
        << "Pillow (python3-pil)";

    // Read back: the same indices, and 2 bits come back as 4-bit pixels.
    const std::vector<store::Rgb> palette(store::Palette.begin(), store::Palette.end());
    const std::string dos = DosName(path);
    ASSERT_TRUE(formats::ReadGifHeader(dos) && formats::ReadGifImage(dos, channel_));
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.BitsPerSample, c.bits == 2 ? 4 : c.bits);
    EXPECT_EQ(
        gif_testing::UnpackRows(StoreBytes(), d.Width, d.Height, d.BitsPerSample, d.BytesPerRow),
        pixels_);
  }
}

TEST_F(GifWriterTest, HeaderOfABilevelImage) {
  MakeImage(9, 4, 1, 0);
  std::ifstream in(Write("bw.gif"), std::ios::binary);
  std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(f.size(), 13u + 6 + 11);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
  EXPECT_EQ(f[6] | f[7] << 8, 9);
  EXPECT_EQ(f[8] | f[9] << 8, 4);
  EXPECT_EQ(f[10], 0x80);  // a table of two entries
  // The descriptor after the two entries, then the minimum code size 2.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 19, f.begin() + 30),
            (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 9, 0, 4, 0, 0, 2}));
  EXPECT_EQ(f.back(), 0x3B);
}

TEST_F(GifWriterTest, RgbImagesAndFailedWritesLeaveNoFile) {
  MakeImage(10, 3, 8, 2);
  store::ImageDesc.SamplesPerPixel = 3;
  EXPECT_FALSE(formats::WriteGif(DosName(m_.Dir().Path() / "RGB.GIF"), channel_));
  EXPECT_EQ(store::LastErrorText, "Farbtiefe wird nicht unterstützt"_cp437.Str());

  // Rows missing from the store: the write fails and takes nothing with it.
  MakeImage(10, 3, 8, 3);
  store::ImageDesc.Height = 30;
  EXPECT_FALSE(formats::WriteGif(DosName(m_.Dir().Path() / "SHORT.GIF"), channel_));
  EXPECT_FALSE(store::LastErrorText.empty());
  for (const std::string& f : m_.Dir().Files()) EXPECT_EQ(f.find(".gif"), std::string::npos) << f;
}

}  // namespace
