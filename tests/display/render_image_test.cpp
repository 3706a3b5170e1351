// The renderer end to end: an image in the line store drawn on emulated
// adapters, the monitor's picture compared pixel by pixel with what the
// row pairing, the stretch mapping and the dither formulas say.
#include "display/render_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/graphics_fixture.h"
#include "display/pixel_reference.h"
#include "display/render_view.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"

namespace {

using testing_support::GraphicsMachine;

// A generated image: pixel values from a formula, palette entry 0 black.
struct TestImage {
  int width = 0, height = 0, bits = 8;  // bits per pixel: 1, 2, 4, 8 or 24
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);

  int Value(int x, int y) const {  // index, or packed 0xRRGGBB
    if (bits == 24) {
      const uint8_t* p = &rows[y][3 * x];
      return p[0] << 16 | p[1] << 8 | p[2];
    }
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return (rows[y][x / perByte] >> shift) & ((1 << bits) - 1);
  }
  uint32_t Colour(int v) const {  // RGB of a value
    if (bits == 24) return static_cast<uint32_t>(v);
    return palette[3 * v] << 16 | palette[3 * v + 1] << 8 | palette[3 * v + 2];
  }
};

TestImage MakeImage(int width, int height, int bits) {
  TestImage image;
  image.width = width, image.height = height, image.bits = bits;
  const int rowBytes = (width * bits + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        row[3 * x] = static_cast<uint8_t>(x * 255 / (width - 1));
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / (height - 1));
        row[3 * x + 2] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
      } else {
        const int v = ((x / 3) * 5 + (y / 2) * 3 + x * y) & ((1 << bits) - 1);
        const int perByte = 8 / bits;
        row[x / perByte] |= static_cast<uint8_t>(v << (8 - bits * (x % perByte + 1)));
      }
    }
    image.rows.push_back(row);
  }
  for (int i = 1; i < 256; ++i) {
    image.palette[3 * i] = static_cast<uint8_t>(i * 97 + 40);
    image.palette[3 * i + 1] = static_cast<uint8_t>(i * 53 + 90);
    image.palette[3 * i + 2] = static_cast<uint8_t>(255 - i * 31);
  }
  return image;
}

// Puts the image into the line store as the current image; the store
// leaves reserve bytes of the heap free.
void StoreImage(const TestImage& image, int32_t reserve = 0) {
  store::ResetChannels();
  store::StoreStartup();
  store::StoreInit();
  store::StoreReserve = reserve;
  int handle = 0;
  ASSERT_TRUE(store::AllocChannel(handle));
  store::PointChannelAtStore(handle);
  store::ImageChannel = handle;
  store::ImageDesc.Width = image.width;
  store::ImageDesc.Height = image.height;
  store::ImageDesc.SamplesPerPixel = image.bits == 24 ? 3 : 1;
  store::ImageDesc.BitsPerSample = static_cast<uint16_t>(image.bits == 24 ? 8 : image.bits);
  store::ImageDesc.BytesPerRow = (image.width * image.bits + 7) / 8;
  store::ImageStart = store::StorePos();
  for (const auto& row : image.rows) {
    uint32_t written = 0;
    store::StoreWrite(row.data(), static_cast<uint32_t>(row.size()), written);
    ASSERT_EQ(written, row.size());
  }
  store::ImageEnd = store::StorePos();
  for (int i = 0; i < 256; ++i) {
    store::Palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
  }
  store::PaletteLast =
      static_cast<uint16_t>(image.bits >= 8 ? 255 : (1 << (image.bits == 2 ? 4 : image.bits)) - 1);
}

// The source pixel screen pixel k shows along an axis of old image pixels
// drawn as new screen pixels.
int Mapped(int k, int oldCount, int newCount) {
  const int64_t p = static_cast<int64_t>(k) * oldCount;
  return static_cast<int>(newCount > oldCount ? p / newCount : (p + newCount - 1) / newCount);
}

// What the monitor shows at (x, y) for image value v.
uint32_t Expected(const TestImage& image, int screenBits, int v, int x, int y) {
  const int imageBits = image.bits == 2 ? 4 : image.bits;
  const uint32_t c = image.Colour(v);
  const int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
  if (screenBits <= 8 && imageBits <= screenBits) {
    return testing_support::ThroughDac(r, g, b);  // the DAC holds the image's palette
  }
  switch (screenBits) {
    case 1:
      return reference::White(r, g, b, x, y) ? 0xFFFFFF : 0;
    case 4: {
      const int i = reference::Eight(r, g, b, x, y);
      return (i & 4 ? 0xFF0000 : 0) | (i & 2 ? 0x00FF00 : 0) | (i & 1 ? 0x0000FF : 0);
    }
    case 8: {
      const uint32_t cube = reference::CubeColour(reference::Cube(r, g, b, x, y));
      return testing_support::ThroughDac(cube >> 16, (cube >> 8) & 255, cube & 255);
    }
    case 15:
      return testing_support::Word15Colour(reference::Word15(r, g, b, x, y));
    case 16:
      return testing_support::Word16Colour(reference::Word16(r, g, b, x, y));
    default:
      return c;
  }
}

struct ModeCase {
  int adapter;
  int width, height, depth;
};

std::string Name(const ModeCase& m) {
  return "adapter " + std::to_string(m.adapter) + " " + std::to_string(m.width) + "x" +
         std::to_string(m.height) + "x" + std::to_string(m.depth);
}

// Draws the whole image and compares every screen pixel.
void CheckWholeImage(GraphicsMachine& pc, const ModeCase& mode, const TestImage& image,
                     int32_t reserve = 0) {
  StoreImage(image, reserve);
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  display::DrawImageView(view, false);
  const machine::Frame frame = pc.Snap();
  ASSERT_EQ(frame.width, mode.width);
  ASSERT_EQ(frame.height, mode.height);
  // Reducing a 4-bit row whose width is not a multiple of the screen width
  // maps it as if it had one more (padding) pixel when odd.
  const bool nibbles = image.bits == 2 || image.bits == 4;
  const int mappedWidth =
      nibbles && view.DestWidth < view.SourceWidth && view.SourceWidth % view.DestWidth != 0
          ? (view.SourceWidth + 1) & ~1
          : view.SourceWidth;
  int wrong = 0;
  for (int y = 0; y < frame.height && wrong < 5; ++y) {
    for (int x = 0; x < frame.width && wrong < 5; ++x) {
      const bool inside = x >= view.DestX && x < view.DestX + view.DestWidth && y >= view.DestY &&
                          y < view.DestY + view.DestHeight;
      // The surround is black, dithered where the screen dithers (the 5-6-5
      // green of black reaches 1 at the larger thresholds).
      uint32_t expected =
          mode.depth == 16 ? testing_support::Word16Colour(reference::Word16(0, 0, 0, x, y)) : 0;
      if (inside) {
        const int sx = view.SourceLeft + Mapped(x - view.DestX, mappedWidth, view.DestWidth);
        const int sy = view.SourceTop + Mapped(y - view.DestY, view.SourceHeight, view.DestHeight);
        // The padding pixel of an odd 4-bit row reads as 0.
        const int v = sx < image.width ? image.Value(sx, sy) : 0;
        expected = Expected(image, mode.depth, v, x, y);
      }
      const uint32_t shown = frame.pixels[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF;
      if (shown != expected) {
        ++wrong;
        ADD_FAILURE() << Name(mode) << " image " << image.width << "x" << image.height << "x"
                      << image.bits << ": pixel (" << x << ", " << y << ") shows " << std::hex
                      << shown << ", expected " << expected;
      }
    }
  }
  store::StoreDone();
}

// The screen pixels of a 1:1 view that differ from the image, or from black
// around it.
int WrongOneToOnePixels(const machine::Frame& frame, const display::ImageView& view,
                        const TestImage& image, int screenBits) {
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const bool inside = x >= view.DestX && x < view.DestX + view.DestWidth && y >= view.DestY &&
                          y < view.DestY + view.DestHeight;
      const uint32_t expected = inside ? Expected(image, screenBits,
                                                  image.Value(view.SourceLeft + x - view.DestX,
                                                              view.SourceTop + y - view.DestY),
                                                  x, y)
                                       : 0;
      if ((frame.pixels[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF) != expected) ++wrong;
    }
  }
  return wrong;
}

// Every image depth on every screen depth, enlarged and reduced, on plain
// VGA, banked Tseng boards (planar and packed), a HiColor board, VESA
// (blue-first 24-bit rows) and a 24-bit board with red first.
TEST(DrawImageView, EveryDepthPairDrawsAsTheFormulasSay) {
  const ModeCase modes[] = {
      {0, 640, 480, 1},   {0, 640, 480, 4},   {0, 320, 200, 8},   {2, 640, 480, 8},
      {2, 1024, 768, 4},  {2, 1024, 768, 8},  {12, 800, 600, 15}, {9, 1280, 1024, 4},
      {9, 800, 600, 8},   {9, 1024, 768, 15}, {9, 1024, 768, 16}, {9, 1024, 768, 24},
      {10, 640, 480, 24}, {2, 640, 350, 1},
  };
  for (const ModeCase& mode : modes) {
    for (int bits : {1, 2, 4, 8, 24}) {
      for (auto [w, h] : {std::pair{157, 45}, std::pair{1701, 1299}}) {
        GraphicsMachine pc(mode.adapter);
        ASSERT_TRUE(pc.Enter(mode.width, mode.height, mode.depth, bits)) << Name(mode);
        CheckWholeImage(pc, mode, MakeImage(w, h, bits));
      }
    }
  }
}

// Rows whose pages went to the swap file are read as before while those in
// memory are taken in place: the picture is the same, reduced and at 1:1.
// The store leaves the heap room for the row buffers, as while viewing.
TEST(DrawImageView, AStoreThatSwapsDrawsTheSamePixels) {
  for (const ModeCase mode : {ModeCase{9, 1024, 768, 24}, ModeCase{9, 800, 600, 8}}) {
    GraphicsMachine pc(mode.adapter, 3ull << 20);
    ASSERT_TRUE(pc.Enter(mode.width, mode.height, mode.depth, 24)) << Name(mode);
    const TestImage image = MakeImage(1701, 1299, 24);
    CheckWholeImage(pc, mode, image, 262144);
    StoreImage(image, 262144);
    ASSERT_GT(store::StoreContents().swapPages, 0) << "the test wants a store that swaps";
    display::ImageView view;
    view.SourceLeft = 300, view.SourceTop = 200, view.SourceWidth = 64, view.SourceHeight = 64;
    display::ZoomOutView(view, 1);
    display::FitDestination(view);
    display::DrawImageView(view, false);
    EXPECT_EQ(WrongOneToOnePixels(pc.Snap(), view, image, mode.depth), 0) << Name(mode);
    store::StoreDone();
  }
}

TEST(DrawImageView, ZoomedViewsStartInsideTheRow) {
  // 1:3 and 2:1 views of an image larger than the screen, off its corner.
  for (int bits : {1, 4, 24}) {
    GraphicsMachine pc(2);
    ASSERT_TRUE(pc.Enter(640, 480, 8, bits));
    const TestImage image = MakeImage(2300, 1700, bits);
    StoreImage(image);
    display::ImageView view;
    view.SourceLeft = 1000, view.SourceTop = 700, view.SourceWidth = 640, view.SourceHeight = 480;
    display::ZoomOutView(view, 3);
    display::FitDestination(view);
    ASSERT_EQ(view.SourceWidth, 1920);
    display::DrawImageView(view, false);
    machine::Frame frame = pc.Snap();
    // Screen row k shows image row 3k of the view, column j image column 3j.
    for (int y = 0; y < 480; y += 37) {
      for (int x = 0; x < 640; x += 13) {
        const int v = image.Value(view.SourceLeft + 3 * x, view.SourceTop + 3 * y);
        ASSERT_EQ(frame.pixels[y * 640 + x] & 0xFFFFFF, Expected(image, 8, v, x, y))
            << bits << " at " << x << "," << y;
      }
    }
    display::ZoomInView(view, 2);
    display::FitDestination(view);
    ASSERT_EQ(view.SourceLeft % 8, 0);
    display::DrawImageView(view, false);
    frame = pc.Snap();
    for (int y = 0; y < 480; y += 31) {
      for (int x = 0; x < 640; x += 11) {
        const int v = image.Value(view.SourceLeft + x / 2, view.SourceTop + y / 2);
        ASSERT_EQ(frame.pixels[y * 640 + x] & 0xFFFFFF, Expected(image, 8, v, x, y))
            << bits << " at " << x << "," << y;
      }
    }
    store::StoreDone();
  }
}

// 1:1 on 24-bit screens (blue first and red first), dithered on a
// 256-colour screen, and 8-bit images on VESA and Tseng 256-colour screens
// and through their palette on a 24-bit screen:
// rows go out unstretched, in widths that are and are not a multiple of the
// converters' groups, and the black around them keeps every pixel.
TEST(DrawImageView, OneToOneRowsKeepEveryPixel) {
  const std::pair<ModeCase, int> cases[] = {
      {{9, 1024, 768, 24}, 24}, {{10, 640, 480, 24}, 24}, {{9, 800, 600, 8}, 24},
      {{9, 800, 600, 8}, 8},    {{2, 640, 480, 8}, 8},    {{9, 1024, 768, 24}, 8},
  };
  for (const auto& [mode, bits] : cases) {
    for (auto [w, h] : {std::pair{1100, 800}, std::pair{157, 45}, std::pair{6, 5}}) {
      GraphicsMachine pc(mode.adapter);
      ASSERT_TRUE(pc.Enter(mode.width, mode.height, mode.depth, bits)) << Name(mode);
      const TestImage image = MakeImage(w, h, bits);
      StoreImage(image);
      display::ImageView view;
      view.SourceLeft = 40, view.SourceTop = 30, view.SourceWidth = 64, view.SourceHeight = 64;
      display::ZoomOutView(view, 1);
      display::FitDestination(view);
      ASSERT_EQ(view.DestWidth, std::min(w, mode.width));
      display::DrawImageView(view, false);
      EXPECT_EQ(WrongOneToOnePixels(pc.Snap(), view, image, mode.depth), 0)
          << Name(mode) << " image " << w << "x" << h << "x" << bits;
      store::StoreDone();
    }
  }
}

TEST(DrawImageView, AKeyStopsAtTheNextRowThatIsAMultipleOf16AndIsConsumed) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  const TestImage image = MakeImage(160, 100, 4);  // drawn 640 x 400 at y = 40
  StoreImage(image);
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  ASSERT_EQ(view.DestY, 40);
  store::StuffKey(0x1C0D);  // Enter
  display::DrawImageView(view, true);
  EXPECT_TRUE(display::DrawAborted);
  EXPECT_FALSE(store::BiosKeyPressed());
  const machine::Frame frame = pc.Snap();
  auto rowDrawn = [&](int y) {
    for (int x = 0; x < 640; ++x) {
      if ((frame.pixels[y * 640 + x] & 0xFFFFFF) != 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(rowDrawn(40));
  EXPECT_TRUE(rowDrawn(48));   // the first multiple of 16 is still drawn
  EXPECT_FALSE(rowDrawn(49));  // then the drawing stopped
  EXPECT_FALSE(rowDrawn(300));

  // Without a key the same view is completed and DrawAborted is cleared.
  display::DrawImageView(view, true);
  EXPECT_FALSE(display::DrawAborted);
  EXPECT_TRUE(rowDrawn(40));
  store::StoreDone();
}

TEST(DrawImageView, LoadsTheDacOnlyWhenThePaletteDiffers) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  const TestImage image = MakeImage(320, 200, 8);
  StoreImage(image);
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  display::DrawImageView(view, false);
  const int v = image.Value(0, 0);
  const uint32_t first = pc.Snap().pixels[0] & 0xFFFFFF;
  ASSERT_EQ(first, Expected(image, 8, v, 0, 0));
  // Change the DAC behind the program's back: a redraw of the same image
  // does not load the palette again, so the change stays visible.
  pc.Pc().Out(0x3C8, static_cast<uint8_t>(v));
  pc.Pc().Out(0x3C9, 1);
  pc.Pc().Out(0x3C9, 2);
  pc.Pc().Out(0x3C9, 3);
  display::DrawImageView(view, false);
  EXPECT_EQ(pc.Snap().pixels[0] & 0xFFFFFF, testing_support::Widen6(1) << 16 |
                                                testing_support::Widen6(2) << 8 |
                                                testing_support::Widen6(3));
  // A changed image palette is loaded.
  store::Palette[v] = {200, 100, 40};
  display::DrawImageView(view, false);
  EXPECT_EQ(pc.Snap().pixels[0] & 0xFFFFFF, testing_support::ThroughDac(200, 100, 40));
  store::StoreDone();
}

TEST(DrawImageView, TheBorderTakesTheColourNearestToBlack) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  TestImage image = MakeImage(160, 100, 4);
  image.palette[0] = 200;  // entry 0 is not black; entry 7 is
  image.palette[3 * 7] = image.palette[3 * 7 + 1] = image.palette[3 * 7 + 2] = 0;
  StoreImage(image);
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  display::DrawImageView(view, false);
  pc.Pc().In(0x3DA);  // the attribute controller's flip-flop to the index
  pc.Pc().Out(0x3C0, 0x20 | 0x11);
  EXPECT_EQ(pc.Pc().In(0x3C1), 7);
  // The surround is drawn with that entry too.
  EXPECT_EQ(pc.Snap().pixels[0] & 0xFFFFFF, 0u);
  store::StoreDone();
}

TEST(DrawImageView, WithoutRowBuffersTheScreenKeepsWhatItHad) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  StoreImage(MakeImage(160, 100, 4));
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  display::SetUiColour(3);
  display::Bar(0, 0, 639, 479);
  const machine::Frame before = pc.Snap();
  machine::Heap& heap = pc.Pc().ProgramHeap();
  const uint64_t capacity = heap.Capacity();
  heap.SetCapacity(capacity - heap.TotalFree() + 100);  // less than one row buffer
  store::StoreSeek(0);
  display::DrawImageView(view, false);
  heap.SetCapacity(capacity);
  EXPECT_EQ(pc.Snap().pixels, before.pixels);
  EXPECT_EQ(store::StorePos(), store::ImageEnd);
  EXPECT_FALSE(display::DrawAborted);
  store::StoreDone();
}

TEST(DrawImageView, AnUnknownBitDepthEndsTheProgramAfterLeavingGraphics) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  StoreImage(MakeImage(32, 20, 8));
  store::ImageDesc.BitsPerSample = 16;
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  const int code = pc.Pc().Run([&] {
    display::DrawImageView(view, false);
    return 0;
  });
  EXPECT_EQ(code, 1);
  const std::vector<std::string> lines = pc.Pc().Adapter().TextLines();
  bool found = false;
  for (const auto& line : lines)
    found |= line.find("Interner Fehler: Bittiefe") != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace
