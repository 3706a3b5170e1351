// Colour reduction on images put into the line store: each palette method's
// palette and index rows, 4-bit packing, the start index and the system
// colours, the error diffusions keeping the mean colour, palette files, and
// a refusal that leaves the RGB image as it was.
#include "process/colour_reduce.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "machine/cp437.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "store/services.h"
#include "store/test_machine.h"

namespace process {
namespace {

using store::Rgb;

class ColourReduce : public ::testing::Test {
 protected:
  void SetUp() override {
    store::StoreStartup();
    store::StoreInit();
    store::SwapLimit = 0;
    store::ProgressHook = [](int32_t, int32_t) {};
  }

  // The image as the current RGB image at the store's start.
  void Put(int width, const std::vector<Rgb>& pixels) {
    // The store is emptied and rewound so that the image begins at offset 0, which the ImageStart
    // and ImageEnd set below rely on.
    store::StoreTruncate(0);
    store::StoreSeek(0);
    std::vector<uint8_t> bytes;
    for (const Rgb& p : pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b});
    uint32_t written = 0;
    store::StoreWrite(bytes.data(), static_cast<uint32_t>(bytes.size()), written);
    // A failed ASSERT leaves only this helper, not the calling test, and it needs the helper to
    // return void.
    ASSERT_EQ(written, bytes.size());
    store::ResetImageDesc();
    store::ImageDescRecord& d = store::ImageDesc;
    d.Width = width;
    // The number of pixels has to be a multiple of the width, or the last partial row is lost from
    // the height.
    d.Height = static_cast<int32_t>(pixels.size()) / width;
    d.SamplesPerPixel = 3;
    d.BitsPerSample = 8;
    d.Photometric = 2;
    d.BytesPerRow = 3 * width;
    store::ImageStart = 0;
    store::ImageEnd = static_cast<int32_t>(bytes.size());
    // Cleared so that a test can see the reduction set it.
    store::ImageModified = false;
  }

  // The current image's bytes.
  std::vector<uint8_t> Bytes() {
    // A reduction replaces the image, so the same call gives RGB bytes before it and packed index
    // rows after it.
    std::vector<uint8_t> bytes(static_cast<size_t>(store::ImageEnd - store::ImageStart));
    store::StoreSeek(store::ImageStart);
    uint32_t got = 0;
    store::StoreRead(bytes.data(), static_cast<uint32_t>(bytes.size()), got);
    EXPECT_EQ(got, bytes.size());
    return bytes;
  }

  // The argument order differs from ReduceImage, which takes the diffusion and the start before
  // the count; here the rarely used ones come last and have defaults.
  bool Reduce(PaletteMethod method, int count, Diffusion diffusion = Diffusion::kNone,
              int start = 0, const char* file = "") {
    return ReduceImage(method, diffusion, start, count, file);
  }

  testing_support::ScopedStoreHooks hooks_;
  testing_support::TestMachine pc_;
};

bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// As a macro it reports the line of the calling test. The argument can be evaluated up to four
// times, so it must have no side effects.
#define EXPECT_RGB(actual, R, G, B)                                \
  EXPECT_TRUE(Same(actual, Rgb{R, G, B}))                          \
      << int{(actual).r} << "," << int{(actual).g} << "," << int { \
    (actual).b                                                     \
  }

// A smooth image with many distinct cells.
std::vector<Rgb> Gradient(int width, int height) {
  // Width and height must both be at least 2, because the red and green ramps divide by the size
  // less one.
  std::vector<Rgb> px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px.push_back({static_cast<uint8_t>(x * 255 / (width - 1)),
                    static_cast<uint8_t>(y * 255 / (height - 1)),
                    static_cast<uint8_t>((x + y) * 127 / (width + height))});
  return px;
}

// Cells keep the upper five bits of each channel, so 255 comes out as 248. Black takes entry 0
// although no pixel is black; red with three pixels then comes before blue with two.
TEST_F(ColourReduce, PopularityPutsForcedBlackFirstThenCellColoursByCount) {
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  Put(5, {blue, red, red, blue, red});
  ASSERT_TRUE(Reduce(PaletteMethod::kPopularity, 4));
  EXPECT_RGB(store::Palette[0], 0, 0, 0);
  EXPECT_RGB(store::Palette[1], 248, 0, 0);
  EXPECT_RGB(store::Palette[2], 0, 0, 248);
  // The indices 2 1 1 2 1 are packed with the first pixel in the high half, and the fifth pixel's
  // byte is filled up with zero.
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x21, 0x12, 0x10}));  // 4 colours: 4-bit rows
  const store::ImageDescRecord& d = store::ImageDesc;
  EXPECT_EQ(d.Photometric, 3);
  EXPECT_EQ(d.SamplesPerPixel, 1);
  EXPECT_EQ(d.BitsPerSample, 4);
  EXPECT_EQ(d.BytesPerRow, 3);
  EXPECT_EQ(d.MaxSampleValue, 15);
  EXPECT_TRUE(store::ImageModified);
}

TEST_F(ColourReduce, PopularityWithManyCellsSkipsNearTwinsOfTakenColours) {
  // Seven cells for three colours: the threshold is 7 div 6 + 8 = 9, so
  // (240, 0, 0) joins (248, 0, 0) and blue takes the third entry.
  std::vector<Rgb> px;
  const std::pair<Rgb, int> counts[] = {{{255, 0, 0}, 10}, {{240, 0, 0}, 8},   {{0, 0, 255}, 6},
                                        {{0, 255, 0}, 4},  {{255, 255, 0}, 3}, {{0, 255, 255}, 2}};
  for (const auto& [colour, n] : counts) px.insert(px.end(), n, colour);
  // All 33 pixels form one row with two to a byte: byte 5 holds pixels 10 and 11, the start of the
  // second run, and byte 9 holds pixels 18 and 19, the start of the blue run.
  Put(static_cast<int>(px.size()), px);
  ASSERT_TRUE(Reduce(PaletteMethod::kPopularity, 3));
  EXPECT_RGB(store::Palette[0], 0, 0, 0);
  EXPECT_RGB(store::Palette[1], 248, 0, 0);
  EXPECT_RGB(store::Palette[2], 0, 0, 248);
  const std::vector<uint8_t> bytes = Bytes();
  EXPECT_EQ(bytes[0], 0x11);  // red
  EXPECT_EQ(bytes[5], 0x11);  // (240, 0, 0)
  EXPECT_EQ(bytes[9], 0x22);  // blue
}

TEST_F(ColourReduce, ThreeThreeTwoMapsTheCornersOfTheCube) {
  Put(3, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
  // The count of 0 has no effect, since this method always has the full cube of 256 entries. Red
  // takes the top three bits of the index, green the next three and blue the last two.
  ASSERT_TRUE(Reduce(PaletteMethod::k332, 0));
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{255, 0, 0xE0}));
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 8);
  EXPECT_EQ(store::ImageDesc.BytesPerRow, 3);
  EXPECT_RGB(store::Palette[255], 255, 255, 255);
  // Levels 3 of 7, 5 of 7 and 2 of 3 scaled to 255 give 109, 182 and 170.
  EXPECT_RGB(store::Palette[32 * 3 + 4 * 5 + 2], 109, 182, 170);
}

TEST_F(ColourReduce, SixteenColourPalettesPackTwoPixelsABytePaddingTheOddLast) {
  const auto& sys = SystemPalette();
  const auto& win = WindowsPalette();
  struct Case {
    PaletteMethod method;
    std::vector<Rgb> pixels;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {PaletteMethod::kSystem16, {sys[1], sys[2], sys[3], sys[15], sys[4]}, {0x12, 0x3F, 0x40}},
      {PaletteMethod::kWindows16, {win[9], win[7], win[0], win[14], win[8]}, {0x97, 0x0E, 0x80}},
      // Grey by 0.299/0.587/0.114 with the sum never below the value.
      {PaletteMethod::kGrey16,
       {{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0}, {0, 255, 0}},
       {0xF2, 0x40, 0x90}},
  };
  // The first two cases use the palettes' own colours, so each pixel has an exact match. In the
  // grey case the entries are 17 apart: blue has grey 29 and goes to entry 2 (34), red has 76 and
  // goes to 4 (68), green has 150 and goes to 9 (153).
  for (const Case& c : cases) {
    Put(5, c.pixels);
    // A count of 256 still gives 4-bit rows, because these palettes have a fixed 16 entries.
    ASSERT_TRUE(Reduce(c.method, 256));
    EXPECT_EQ(Bytes(), c.bytes) << static_cast<int>(c.method);
    EXPECT_EQ(store::ImageDesc.BytesPerRow, 3);
  }
  // The palette left over is that of the last case, so the grey case has to stay last: 7 * 17 =
  // 119.
  EXPECT_RGB(store::Palette[7], 119, 119, 119);
}

TEST_F(ColourReduce, StartIndexMovesThePaletteAndPlacesTheSystemColours) {
  struct Case {
    PaletteMethod method;
    int start, count;
    // The 16 system colours go to 0 when the range starts above them and to 240 when it ends
    // before that; a range of all 256 entries leaves no place for them.
    int systemAt;  // -1: no system colours
  } cases[] = {
      {PaletteMethod::kMedianCut, 20, 100, 0},  {PaletteMethod::kMedianCut, 0, 200, 240},
      {PaletteMethod::kPopularity, 20, 100, 0}, {PaletteMethod::kPopularity, 0, 200, 240},
      {PaletteMethod::kMedianCut, 0, 256, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.method) << " start " << c.start << " count " << c.count);
    Put(64, Gradient(64, 48));
    // A marker colour in every entry shows afterwards which ones the reduction wrote.
    store::Palette.fill(Rgb{1, 2, 3});
    ASSERT_TRUE(Reduce(c.method, c.count, Diffusion::kFloydSteinberg, c.start));
    // The system colours lie outside the range, so no pixel may be matched to one of them, even
    // where it would be nearer.
    for (uint8_t index : Bytes()) {
      ASSERT_GE(index, c.start);
      ASSERT_LT(index, c.start + c.count);
    }
    if (c.systemAt >= 0) {
      for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(Same(store::Palette[c.systemAt + i], SystemPalette()[i]));
    } else {
      // Only both ends matching together would point to placed system colours; a computed entry
      // may equal one of them by chance.
      EXPECT_FALSE(Same(store::Palette[240], SystemPalette()[0]) &&
                   Same(store::Palette[255], SystemPalette()[15]));
    }
    // Entries outside the range and the system colours keep what they had.
    if (c.start == 20) {
      // Entry 16 lies between the system colours and the range, and entry 120 is the first one
      // after the range.
      EXPECT_RGB(store::Palette[16], 1, 2, 3);
      EXPECT_RGB(store::Palette[c.start + c.count], 1, 2, 3);
    }
  }
}

TEST_F(ColourReduce, MedianCutStopsWhenCellsRunOutAndLeavesUnusedEntriesBlackAndUnmatched) {
  // Three colours and the forced black cell: four boxes for 50 colours.
  Put(4, {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 40, 40}});
  ASSERT_TRUE(Reduce(PaletteMethod::kMedianCut, 50, Diffusion::kFloydSteinberg));
  // These entries are black like the forced cell, but pixels must not be matched to them; the
  // index check below proves that.
  for (int i = 4; i < 50; ++i) EXPECT_RGB(store::Palette[i], 0, 0, 0);
  const std::vector<uint8_t> bytes = Bytes();
  for (uint8_t index : bytes) EXPECT_LT(index, 4);
  // Equal pixels get equal entries although the diffusion passes errors along the row.
  EXPECT_EQ(bytes[0], bytes[3]);
  EXPECT_NE(bytes[0], bytes[1]);
  EXPECT_NE(bytes[1], bytes[2]);
}

TEST_F(ColourReduce, ErrorDiffusionKeepsTheMeanOfAGreyBetweenTwoEntries) {
  // Grey 127 lies between the grey palette's 119 and 136: without
  // diffusion every pixel takes one entry; with it the mean stays near 127.
  const std::vector<Rgb> flat(32 * 32, Rgb{127, 127, 127});
  for (Diffusion diffusion :
       {Diffusion::kFloydSteinberg, Diffusion::kModifiedFloydSteinberg, Diffusion::kZigzag}) {
    Put(32, flat);
    ASSERT_TRUE(Reduce(PaletteMethod::kGrey16, 16, diffusion));
    double sum = 0;
    int seven = 0, eight = 0;
    // The width is even, so no row ends in a padding half that would be counted as a pixel.
    for (uint8_t b : Bytes())
      for (int nibble : {b >> 4, b & 15}) {
        sum += store::Palette[nibble].r;
        seven += nibble == 7;
        eight += nibble == 8;
      }
    // The mean is reached when 9 of 17 pixels take 119 and 8 take 136. With a single entry for all
    // pixels it would be off by 8 or 9, far outside the tolerance.
    EXPECT_NEAR(sum / (32 * 32), 127, 1.0) << static_cast<int>(diffusion);
    // The collected error must never push a pixel past the two neighbouring entries.
    EXPECT_EQ(seven + eight, 32 * 32) << static_cast<int>(diffusion);
  }
}

TEST_F(ColourReduce, AColourOnAPaletteEntryDiffusesNoError) {
  // Grey 17 converts to 17 exactly, the grey palette's entry 1.
  const std::vector<Rgb> flat(9 * 7, Rgb{17, 17, 17});
  for (Diffusion diffusion : {Diffusion::kNone, Diffusion::kFloydSteinberg,
                              Diffusion::kModifiedFloydSteinberg, Diffusion::kZigzag}) {
    Put(9, flat);
    ASSERT_TRUE(Reduce(PaletteMethod::kGrey16, 16, diffusion));
    // Nine pixels make an odd row, so its last byte has the index in the high half and zero in the
    // low half: 0x10.
    for (uint8_t b : Bytes()) ASSERT_TRUE(b == 0x11 || b == 0x10) << static_cast<int>(diffusion);
  }
}

TEST_F(ColourReduce, ReductionsRepeatExactly) {
  for (Diffusion diffusion : {Diffusion::kModifiedFloydSteinberg, Diffusion::kZigzag}) {
    Put(40, Gradient(40, 30));
    ASSERT_TRUE(Reduce(PaletteMethod::kPopularity, 64, diffusion));
    const std::vector<uint8_t> first = Bytes();
    // The RGB image has to be put back, since the first reduction replaced it with index rows. The
    // second run must not carry over any error values from the first.
    Put(40, Gradient(40, 30));
    ASSERT_TRUE(Reduce(PaletteMethod::kPopularity, 64, diffusion));
    EXPECT_EQ(Bytes(), first);
  }
}

class PaletteFiles : public ColourReduce {
 protected:
  void WriteFile(const char* name, size_t size) {
    std::vector<char> bytes(size);
    // Bytes step by 7 modulo 256, which makes all 256 palette entries read from any 768 successive
    // bytes distinct, so an exact match has only one index.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(pc_.Dir().Path() / name, std::ios::binary).write(bytes.data(), bytes.size());
  }
};

TEST_F(PaletteFiles, ALongFileGivesItsLastBytesAndTheExternalMethodSearchesOnlyItsRange) {
  WriteFile("LONG.PAL", 800);
  // Entry 10 of the file's last 768 bytes (offset 32 + 30).
  const uint8_t r = static_cast<uint8_t>(62 * 7), g = static_cast<uint8_t>(63 * 7),
                b = static_cast<uint8_t>(64 * 7);
  Put(2, {{r, g, b}, {r, g, b}});
  // The 32 surplus bytes at the front are skipped. Entry 10 is then (178, 185, 192) and lies
  // inside the range 0 to 29.
  ASSERT_TRUE(Reduce(PaletteMethod::kExternal, 30, Diffusion::kNone, 0, "T:\\LONG.PAL"));
  EXPECT_RGB(store::Palette[10], r, g, b);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{10, 10}));

  Put(2, {{r, g, b}, {r, g, b}});
  // The range 11 to 30 leaves out entry 10, so the pixels must take another entry although their
  // exact colour is in the file.
  ASSERT_TRUE(Reduce(PaletteMethod::kExternal, 20, Diffusion::kNone, 11, "T:\\LONG.PAL"));
  for (uint8_t index : Bytes()) {
    EXPECT_GE(index, 11);
    EXPECT_LT(index, 31);
  }
}

TEST_F(PaletteFiles, ShortOrMissingFilesFailWithTheDosTextAndChangeNothing) {
  WriteFile("SHORT.PAL", 700);
  for (const char* name : {"T:\\SHORT.PAL", "T:\\NONE.PAL"}) {
    Put(2, {{9, 9, 9}, {200, 9, 9}});
    // The marker palette shows that a failed read does not reach the global palette, not even with
    // the part of the short file that was read.
    store::Palette.fill(Rgb{5, 6, 7});
    const std::vector<uint8_t> before = Bytes();
    EXPECT_FALSE(Reduce(PaletteMethod::kExternal, 256, Diffusion::kNone, 0, name));
    EXPECT_FALSE(store::LastErrorText.empty());
    EXPECT_EQ(store::ImageDesc.Photometric, 2);
    EXPECT_EQ(Bytes(), before);
    EXPECT_RGB(store::Palette[100], 5, 6, 7);
  }
  store::DosErrorText(100);
  // The text for DOS error 100 is copied first, because the failing reduction below writes to the
  // same global.
  const PString shortRead = store::LastErrorText;
  Put(2, {{9, 9, 9}, {200, 9, 9}});
  EXPECT_FALSE(Reduce(PaletteMethod::kExternal, 256, Diffusion::kNone, 0, "T:\\SHORT.PAL"));
  EXPECT_EQ(store::LastErrorText, shortRead);
}

TEST_F(PaletteFiles, WrittenPaletteReadsBack) {
  std::array<Rgb, 256> palette;
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                  static_cast<uint8_t>(i * 3)};
  ASSERT_TRUE(WritePaletteFile("T:\\OUT.PAL", palette));
  EXPECT_EQ(std::filesystem::file_size(pc_.Dir().Path() / "out.pal"), 768u);
  std::array<Rgb, 256> back{};
  ASSERT_TRUE(ReadPaletteFile("T:\\OUT.PAL", back));
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(Same(back[i], palette[i])) << i;
}

TEST_F(ColourReduce, NoRoomForTheIndexRowsRefusesAndKeepsTheRgbImage) {
  Put(64, Gradient(64, 64));
  const std::vector<uint8_t> before = Bytes();
  // Take the heap until the index image no longer fits.
  std::vector<void*> taken;
  for (;;) {
    int64_t heap = 0, disk = 0;
    store::StoreMemInfo(heap, disk);
    // With 256 colours the index image takes one byte per pixel, 64 * 64 in all. Heap and disk
    // count together, as the image may go to either.
    if (heap + disk < 64 * 64) break;
    void* block = nullptr;
    ASSERT_TRUE(store::TryGetMem(block, 16384));
    taken.push_back(block);
  }
  EXPECT_FALSE(Reduce(PaletteMethod::kPopularity, 256, Diffusion::kFloydSteinberg));
  EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher.");
  EXPECT_EQ(store::ImageDesc.Photometric, 2);
  EXPECT_EQ(Bytes(), before);
  // The blocks are held until the RGB image has been read back, so the checks above run under the
  // same shortage as the refusal.
  for (void* block : taken) store::FreeMem(block);
}

}  // namespace
}  // namespace process
