// The JPEG reader on small files from cjpeg, whole and with one thing
// broken: the description it gives, the rows it writes, its refusals with
// their texts, and that every way out releases the decoder.
#include "formats/jpeg_reader.h"

#include <cstdlib>
#include <functional>

#include "formats/image_info.h"
#include "formats/load_dispatch.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "scoped_value.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using Bytes = std::vector<uint8_t>;

// Expected for files that start as JPEG but have contents the reader refuses. A wrong start and
// data that ends too early have texts of their own.
constexpr const char* kFaulty = "Fehler in JPEG-Datei oder falsches Format";

// Offset of the first marker `code` (FF code) of a file, from its start.
size_t MarkerAt(const Bytes& f, uint8_t code) {
  // This is a plain byte search from the front, not a walk over segments, so the first matching
  // pair wins wherever it stands. Writing the bound as i + 1 keeps an empty file from wrapping
  // below zero.
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == code) return i;
  }
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

class JpegReader : public ReaderTest {
 protected:
  explicit JpegReader(uint64_t heapBytes = 64ull << 20) : ReaderTest(heapBytes) {}
  void TearDown() override {
    formats::ReleaseJpeg();
    ReaderTest::TearDown();
  }
  // A file made by cjpeg from ImageMagick's rose, at the size and options.
  Bytes Cjpeg(const std::string& size, const std::string& options) {
    // The exclamation mark makes ImageMagick ignore the aspect ratio, so the picture has exactly
    // the requested size. Both files are overwritten by the next call, which is why the bytes are
    // returned and not a path.
    const auto dir = m_.Dir().Path();
    const std::string command = "/usr/bin/convert rose: -resize " + size + "! " +
                                (dir / "src.ppm").string() + " && /usr/bin/cjpeg " + options +
                                " -outfile " + (dir / "made.jpg").string() + " " +
                                (dir / "src.ppm").string();
    EXPECT_EQ(std::system(command.c_str()), 0)
        << command << " (needs imagemagick and libjpeg-turbo-progs)";
    std::ifstream f(dir / "made.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  bool Load(const std::string& dos) {
    return formats::ReadJpegHeader(dos) && formats::ReadJpegImage(dos, channel_);
  }
  // Memory in use is the capacity less the total free, so two equal readings around an action show
  // that it left nothing allocated on balance.
  uint64_t HeapUsed() {
    const auto& heap = m_.Pc().ProgramHeap();
    return heap.Capacity() - heap.TotalFree();
  }
};

TEST_F(JpegReader, DescribesColourAndGreyImagesAndWritesExactlyTheirRows) {
  struct Case {
    const char* options;
    int components;
  };
  for (const Case c : {Case{"-sample 2x2", 3}, Case{"-grayscale", 1}}) {
    SCOPED_TRACE(c.options);
    // Closing and reopening the store drops the rows of the previous case, so the base reading
    // below holds no image pages.
    store::StoreDone();
    store::StoreInit();
    const uint64_t base = HeapUsed();  // the store with no pages yet
    // A grey image has to replace this entry by {7, 7, 7}; without the odd colour, a palette that
    // was already a grey ramp could hide a missing write.
    store::Palette[7] = {1, 2, 3};
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are partly
    // padding that must not reach the store. A colour row is 37 * 3 = 111 bytes, and 21 rows make
    // 2331.
    const std::string dos = Put("DESC.JPG", Cjpeg("37x21", c.options));
    ASSERT_TRUE(formats::ReadJpegHeader(dos)) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.Width, 37);
    EXPECT_EQ(d.Height, 21);
    EXPECT_EQ(d.Photometric, c.components == 1 ? 1 : 2);
    EXPECT_EQ(d.SamplesPerPixel, c.components);
    EXPECT_EQ(d.BytesPerRow, 37 * c.components);
    EXPECT_EQ(d.Compression, 6);
    EXPECT_EQ(d.BitsPerSample, 8);
    EXPECT_EQ(d.MaxSampleValue, 255);
    EXPECT_EQ(d.PlanarConfig, 1);
    EXPECT_EQ(d.XResNum, 96);
    EXPECT_EQ(d.YResNum, 96);
    if (c.components == 1) {
      EXPECT_EQ(store::PaletteLast, 255);
      for (int i = 0; i < 256; ++i) {
        const auto& e = store::Palette[i];
        ASSERT_TRUE(e.r == i && e.g == i && e.b == i) << "palette entry " << i;
      }
    }
    EXPECT_TRUE(formats::JpegPrepared());

    std::vector<std::pair<int32_t, int32_t>> progress;
    // The hook's lambda captures nothing and reaches the vector of the current round through this
    // static pointer, which is set again for each case.
    static std::vector<std::pair<int32_t, int32_t>>* seen;
    seen = &progress;
    store::ProgressHook = [](int32_t done, int32_t total) { seen->emplace_back(done, total); };
    ASSERT_TRUE(formats::ReadJpegImage(dos, channel_)) << store::LastErrorText;
    EXPECT_EQ(store::ImageEnd - store::ImageStart, 21 * 37 * c.components);
    ASSERT_EQ(progress.size(), 21u);
    // Progress is reported once per row, and the total is the index of the last row: 21 rows end
    // with (20, 20), not (21, 21).
    EXPECT_EQ(progress.back(), std::make_pair(20, 20));
    EXPECT_FALSE(formats::JpegPrepared());
    // After the data part only the store's pages of 16384 bytes may remain above the base, so the
    // decoder's buffers must be gone.
    EXPECT_EQ(HeapUsed(), base + static_cast<uint64_t>(store::StoreContents().heapPages) * 16384);
  }
}

// The abort hook is asked once per MCU row: 16 rows of 4:2:0, 8 of 4:2:2.
TEST_F(JpegReader, McuRowsHaveSixteenRowsOnlyWithVerticalSubsampling) {
  // Static so that the hook can count without a capture; it is set to zero before each load.
  static int polls;
  store::AbortHook = [] {
    ++polls;
    return false;
  };
  // The height of 41 leaves a partial MCU row in both layouts: 41 / 16 rounds up to 3, and 41 / 8
  // rounds up to 6.
  for (auto [options, rows] : {std::pair{"-sample 2x2", 3}, std::pair{"-sample 2x1", 6},
                               std::pair{"-sample 1x1", 6}, std::pair{"-grayscale", 6}}) {
    SCOPED_TRACE(options);
    polls = 0;
    store::StoreInit();
    ASSERT_TRUE(Load(Put("ROWS.JPG", Cjpeg("40x41", options)))) << store::LastErrorText;
    EXPECT_EQ(polls, rows);
  }
}

// The hook sets the text itself and returns true to stop. The reader must pass on that text
// instead of replacing it with one of its own.
TEST_F(JpegReader, AnAbortKeepsTheHooksTextAndReleases) {
  store::AbortHook = [] {
    store::LastErrorText = "Prozess abgebrochen";
    return true;
  };
  EXPECT_FALSE(Load(Put("STOP.JPG", Cjpeg("40x41", "-sample 2x2"))));
  EXPECT_EQ(store::LastErrorText, "Prozess abgebrochen");
  EXPECT_FALSE(formats::JpegPrepared());
}

TEST_F(JpegReader, TheDataPartReadsTheHeaderAgainWhenNoneIsPrepared) {
  const std::string dos = Put("AGAIN.JPG", Cjpeg("20x20", "-sample 2x1"));
  ASSERT_TRUE(formats::ReadJpegHeader(dos));
  // Dropping the decoder between the two parts forces the data part to open the file by name and
  // parse its header once more.
  formats::ReleaseJpeg();
  ASSERT_TRUE(formats::ReadJpegImage(dos, channel_)) << store::LastErrorText;
  EXPECT_EQ(store::ImageEnd - store::ImageStart, 20 * 20 * 3);
}

// Each case breaks one thing of a good file; the header part or the data
// part must fail with the text, read nothing outside its buffers and leave
// nothing allocated.
TEST_F(JpegReader, BrokenFilesGiveTheirTexts) {
  // The restart option makes cjpeg write a restart interval segment, which one of the cases below
  // needs to find. The grey file serves the cases that need a single component.
  const Bytes good = Cjpeg("48x32", "-sample 2x2 -restart 1");
  const Bytes grey = Cjpeg("48x32", "-grayscale");
  using Edit = std::function<Bytes(Bytes)>;
  // Offsets count from the FF byte: 1 is the marker code, 2 and 3 are the segment length, high
  // byte first, and 4 is the first byte of content. Offset 1 therefore turns one segment into
  // another. The values are captured by copy because the edit outlives this call.
  auto at = [](uint8_t marker, size_t offset, uint8_t value) -> Edit {
    return [=](Bytes f) {
      f[MarkerAt(f, marker) + offset] = value;
      return f;
    };
  };
  struct Case {
    const char* what;
    Bytes base;
    Edit edit;
    const char* text;
  };
  // In the frame segment, offset 4 is the precision, 5 and 6 the height, 9 the component count, 11
  // and 14 the sampling factors of the first two components and 12 the first one's quantisation
  // table. In the scan segment, 4 is the component count, 5 the first component's identifier and 6
  // its Huffman tables. A Huffman segment has its code counts from offset 5 on, so 3 there asks
  // for three codes of one bit where two exist.
  const Case cases[] = {
      {"text file", good, [](Bytes) { return Bytes(300, 'a'); }, "Keine JPEG Datei"},
      {"empty file", good, [](Bytes) { return Bytes(); }, "Lesefehler"},
      {"no start of image", good, at(0xD8, 1, 0xD9), "Keine JPEG Datei"},
      {"ends in the header", good,
       [](Bytes f) {
         // Ten bytes from the marker keep the table's class byte and 5 of its 16 code counts, so
         // the data stops inside a segment.
         f.resize(MarkerAt(f, 0xC4) + 10);
         return f;
       },
       "Lesefehler"},
      {"ends in the scan", good, [](Bytes f) { return Bytes(f.begin(), f.end() - 200); },
       "Lesefehler"},
      {"second start of image", good, at(0xDB, 1, 0xD8), kFaulty},
      {"end of image before the scan", good, at(0xC4, 1, 0xD9), kFaulty},
      {"scan without a frame", good, at(0xC0, 1, 0xE5), kFaulty},
      {"segment length 1", good,
       [](Bytes f) {
         // The length includes its own two bytes, so 1 is less than the smallest possible value.
         f[MarkerAt(f, 0xDB) + 3] = 1;
         f[MarkerAt(f, 0xDB) + 2] = 0;
         return f;
       },
       kFaulty},
      {"precision 12", good, at(0xC0, 4, 12), kFaulty},
      {"height 0", good,
       [](Bytes f) {
         // The height is a 16-bit value, so both of its bytes are cleared.
         f[MarkerAt(f, 0xC0) + 5] = 0;
         f[MarkerAt(f, 0xC0) + 6] = 0;
         return f;
       },
       kFaulty},
      {"two components", good, at(0xC0, 9, 2), kFaulty},
      {"luminance 1x2", good, at(0xC0, 11, 0x12), kFaulty},
      {"luminance 4x1", good, at(0xC0, 11, 0x41), kFaulty},
      {"chrominance 2x1", good, at(0xC0, 14, 0x21), kFaulty},
      {"grey 2x2", grey, at(0xC0, 11, 0x22), kFaulty},
      {"quantisation table 4", good, at(0xC0, 12, 4), kFaulty},
      {"restart segment of 3 bytes", good, at(0xDD, 3, 5), kFaulty},
      {"Huffman codes overflow", good, at(0xC4, 5, 3), kFaulty},
      {"scan names a missing table", good, at(0xDA, 6, 0x33), kFaulty},
      {"scan names no component", good, at(0xDA, 5, 9), kFaulty},
      {"scan of one of three components", good, at(0xDA, 4, 1), kFaulty},
      {"spectral selection 1..63", good,
       [](Bytes f) {
         size_t s = MarkerAt(f, 0xDA);
         // The spectral start follows the component list of two bytes per entry: with three
         // components it is at s + 4 + 6 + 1 = s + 11.
         f[s + 4 + 2 * f[s + 4] + 1] = 1;
         return f;
       },
       kFaulty},
      {"codes not in the table", grey,
       [](Bytes f) {
         size_t s = MarkerAt(f, 0xDA);
         // The entropy-coded data starts after the two marker bytes and the segment length; a grey
         // scan header has length 8, which puts it at s + 10.
         size_t data = s + 2 + (f[s + 2] << 8 | f[s + 3]);
         // FF 00 is a stuffed FF data byte, so the decoder sees a run of one bits, and JPEG tables
         // assign no code made of ones alone. The last two bytes, the end marker, stay in place.
         for (size_t i = data; i + 1 < f.size() - 2; i += 2) f[i] = 0xFF, f[i + 1] = 0x00;
         return f;
       },
       kFaulty},
  };
  // The reading is taken with the store closed, the same state as at the end of each round.
  store::StoreDone();
  const uint64_t before = HeapUsed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::StoreInit();
    // Without this, the text left by the previous case could satisfy the comparison when a refusal
    // sets none.
    store::LastErrorText.clear();
    EXPECT_FALSE(Load(Put("BROKEN.JPG", c.edit(c.base))));
    EXPECT_EQ(store::LastErrorText, c.text);
    EXPECT_FALSE(formats::JpegPrepared());
    store::StoreDone();
    EXPECT_EQ(HeapUsed(), before);
  }
}

TEST_F(JpegReader, AMissingFileIsAReadError) {
  // A file that cannot be opened gives the same text as one that ends too early.
  EXPECT_FALSE(formats::ReadJpegHeader("T:\\NONE.JPG"));
  EXPECT_EQ(store::LastErrorText, "Lesefehler");
}

TEST_F(JpegReader, MarkersTheHeaderSkips) {
  // A restart marker and a fill byte run before the frame, an unknown
  // segment and a Huffman table segment ending in a table index above 3.
  Bytes f = Cjpeg("24x16", "-sample 2x1");
  const size_t sof = MarkerAt(f, 0xC0);
  const Bytes extra = {0xFF, 0xD3, 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0x04,
                       0x12, 0x34, 0xFF, 0xC4, 0x00, 0x03, 0x17};
  // The extra bytes go directly before the frame marker, so the header part has to get past them
  // before it knows the image size.
  f.insert(f.begin() + static_cast<long>(sof), extra.begin(), extra.end());
  const Bytes plain = Cjpeg("24x16", "-sample 2x1");
  ASSERT_TRUE(Load(Put("PLAIN.JPG", plain))) << store::LastErrorText;
  const Bytes expected = StoreBytes();
  // The store starts anew so that the second comparison sees the rows of the altered file alone.
  store::StoreInit();
  ASSERT_TRUE(Load(Put("SKIPS.JPG", f))) << store::LastErrorText;
  EXPECT_EQ(StoreBytes(), expected);
}

TEST_F(JpegReader, NoHeapForTheBuffersOrTheRows) {
  const std::string dos = Put("WIDE.JPG", Cjpeg("4000x40", "-sample 1x1"));
  store::SwapLimit = 0;
  store::StoreDone();
  // The capacity is set relative to what is in use, which leaves 409600 bytes free. The rows need
  // 4000 * 40 * 3 = 480000.
  m_.Pc().ProgramHeap().SetCapacity(HeapUsed() + (400 << 10));
  store::StoreInit();
  // The rows do not fit into the store.
  EXPECT_FALSE(Load(dos));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  EXPECT_FALSE(formats::JpegPrepared());
  // The buffers themselves do not fit.
  store::StoreDone();
  // With 102400 bytes free the header part alone must fail, since it is the part that allocates
  // the decoder's buffers.
  m_.Pc().ProgramHeap().SetCapacity(HeapUsed() + (100 << 10));
  EXPECT_FALSE(formats::ReadJpegHeader(dos));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
}

TEST_F(JpegReader, JpgJffAndJpegNamesAreJpeg) {
  // The shortened extensions .JP and .J must lead to the same format in both the information pass
  // and the load pass.
  for (const char* ext : {".JPG", ".JFF", ".JP", ".J"}) {
    EXPECT_EQ(formats::InfoPassFormat(ext), formats::ImageFormat::kJpeg) << ext;
    EXPECT_EQ(formats::LoadPassFormat(ext), formats::ImageFormat::kJpeg) << ext;
  }
  EXPECT_EQ(formats::HeaderPartOf(formats::ImageFormat::kJpeg), formats::ReadJpegHeader);
  EXPECT_EQ(formats::DataPartOf(formats::ImageFormat::kJpeg), formats::ReadJpegImage);
  // This host name is no 8.3 name, and its five-character extension must still come back as one
  // the dispatch knows.
  const std::string dos = Put("holiday photo.jpeg", Cjpeg("8x8", ""));
  EXPECT_EQ(formats::FileExtension(dos), ".JPG");
}

// Esc on the information screen gives up the prepared decoder and its file.
TEST_F(JpegReader, EscOnTheInformationScreenReleasesTheDecoder) {
  const std::string dos = Put("INFO.JPG", Cjpeg("64x48", "-sample 2x2"));
  store::ResetHooks();
  store::TextScreenStartup();
  store::ProgressHook = tiff_testing::Recorder::Progress;
  formats::LoadFlags = {};
  // Static for the hook, which captures nothing, and therefore cleared by hand before use.
  static bool loaded;
  loaded = false;
  testing_support::ScopedValue<formats::LoadAndViewProc> loadAndView(
      formats::LoadAndViewHook, [](const store::PString&) { loaded = true; });
  const uint64_t before = HeapUsed();
  // DOS hands out the lowest free handle: the same one again after the
  // screen when the JPEG file was closed.
  auto& dos_ = m_.Pc().Dos();
  const uint16_t freeHandle = dos_.Open(dos, machine::kOpenRead).value;
  dos_.Close(freeHandle);
  // The key is queued before the screen opens, with scan code 01 in the high byte and ASCII 1B in
  // the low one, so the screen finds Esc waiting.
  store::StuffKey(0x011B);
  formats::ShowImageInfo(dos);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(formats::JpegPrepared());
  EXPECT_EQ(HeapUsed(), before);
  // A JPEG file still open would hold the lowest handle, and this call would return a different
  // number.
  const auto again = dos_.Open(dos, machine::kOpenRead);
  EXPECT_EQ(again.value, freeHandle);
  dos_.Close(again.value);
}

}  // namespace
