// The inputs the fuzzers broke, kept in fuzz/seeds/<target>/, replayed
// through the TIFF reader twice in a row (as the fuzzers' world lives
// across inputs): each is refused with a text or read into exactly the rows
// its descriptor claims, at a depth the renderer draws.
#include <filesystem>

#include "formats/tiff_reader.h"
#include "tiff_test_support.h"

namespace {

namespace fs = std::filesystem;
using tiff_testing::ReaderTest;
using tiff_testing::Recorder;

class FuzzRegressions : public ReaderTest {};

TEST_F(FuzzRegressions, TiffInputsReadOrFailCleanly) {
  int replayed = 0;
  for (const char* target : {"tiff_reader_fuzz", "tiff_load_draw_fuzz"}) {
    const fs::path dir = fs::path(QUOLL_SOURCE_DIR) / "fuzz" / "seeds" / target;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      const std::string dos = Put("REPLAY.TIF", bytes);
      for (int round = 0; round < 2; ++round) {
        Recorder::Reset();
        Recorder::answers.assign(64, true);
        for (int i = 0; i < 8; ++i) store::StuffKey(0x1C0D);  // key waits of format errors
        store::StoreInit();
        const bool ok = formats::ReadTiffHeader(dos) && formats::ReadTiffImage(dos, channel_);
        store::FlushKeys();
        if (!ok) {
          EXPECT_FALSE(store::LastErrorText.empty());
          continue;
        }
        const auto& d = store::ImageDesc;
        const int bits = d.BitsPerSample * d.SamplesPerPixel;
        EXPECT_TRUE(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24) << bits;
        EXPECT_EQ(d.Planes, 1);
        EXPECT_EQ(int64_t{store::ImageEnd} - store::ImageStart, int64_t{d.Height} * d.BytesPerRow);
      }
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
