// The fax decoder on the exchange channel as the TIFF reader calls it:
// rows, progress and abort polls through the hooks, the strip's byte count,
// the two-dimensional option, and the texts of its failures.
#include <gtest/gtest.h>

#include "ccitt_libtiff.h"
#include "formats/ccitt_tiff.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"

namespace {

// The channel's two ends: coded bytes to read, rows written.
struct ChannelEnds {
  static inline std::vector<uint8_t> input;
  static inline size_t readPos = 0;
  static inline std::vector<uint8_t> rows;
  static inline uint32_t refuseAfter = UINT32_MAX;  // bytes the sink takes
  static inline std::vector<int32_t> progress;
  static inline int abortPolls = 0;
  static inline int abortAtPoll = -1;

  static void Read(void* buffer, uint32_t count, uint32_t& got) {
    got = static_cast<uint32_t>(std::min<size_t>(count, input.size() - readPos));
    std::copy_n(input.begin() + static_cast<ptrdiff_t>(readPos), got,
                static_cast<uint8_t*>(buffer));
    readPos += got;
  }
  static void Write(const void* buffer, uint32_t count, uint32_t& written) {
    written = std::min<uint32_t>(
        count, refuseAfter - std::min<uint32_t>(refuseAfter, static_cast<uint32_t>(rows.size())));
    const auto* b = static_cast<const uint8_t*>(buffer);
    rows.insert(rows.end(), b, b + written);
  }
  static void Progress(int32_t done, int32_t) { progress.push_back(done); }
  static bool Abort() { return abortPolls++ == abortAtPoll; }
};

class CcittChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    store::ResetHooks();
    store::ResetChannels();
    ASSERT_TRUE(store::AllocChannel(channel_));
    auto& ch = store::Channels[static_cast<size_t>(channel_)];
    ch.ChannelRead = ChannelEnds::Read;
    ch.ChannelWrite = ChannelEnds::Write;
    store::ProgressHook = ChannelEnds::Progress;
    store::AbortHook = ChannelEnds::Abort;
    ChannelEnds::readPos = 0;
    ChannelEnds::rows.clear();
    ChannelEnds::refuseAfter = UINT32_MAX;
    ChannelEnds::progress.clear();
    ChannelEnds::abortPolls = 0;
    ChannelEnds::abortAtPoll = -1;
    store::ResetImageDesc();
    store::LastErrorText.clear();
  }
  void TearDown() override { store::FreeChannel(channel_); }

  // A striped image of 100 rows coded by libtiff.
  ccitt_peer::Bitmap Image(int32_t width, int32_t height) {
    ccitt_peer::Bitmap b{width, height, {}};
    b.rows.assign(static_cast<size_t>(b.BytesPerRow()) * height, 0);
    for (int32_t r = 0; r < height; ++r) {
      for (int32_t x = r % 13; x < width; x += 17)
        b.Row(r)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return ccitt_peer::Normalised(b);
  }
  testing_support::ScopedStoreHooks hooks_;
  testing_support::TestMachine m_;
  int channel_ = -1;
};

TEST_F(CcittChannel, RowsProgressAndAbortPolls) {
  const ccitt_peer::Bitmap image = Image(100, 70);
  ChannelEnds::input = ccitt_peer::LibtiffEncode(image, 4, 0);
  ASSERT_TRUE(formats::DecodeCcittStrip(4, 100, 200, 30, 70, channel_));
  EXPECT_EQ(ChannelEnds::rows, image.rows);
  ASSERT_EQ(ChannelEnds::progress.size(), 70u);
  EXPECT_EQ(ChannelEnds::progress.front(), 30);
  EXPECT_EQ(ChannelEnds::progress.back(), 99);
  EXPECT_EQ(ChannelEnds::abortPolls, 3);  // rows 0, 32 and 64 of the strip
}

TEST_F(CcittChannel, AbortLeavesTheHooksText) {
  ChannelEnds::input = ccitt_peer::LibtiffEncode(Image(100, 70), 4, 0);
  ChannelEnds::abortAtPoll = 1;
  store::LastErrorText = "Vorgang abgebrochen";
  EXPECT_FALSE(formats::DecodeCcittStrip(4, 100, 70, 0, 70, channel_));
  EXPECT_EQ(ChannelEnds::rows.size(), 33u * 13);
  EXPECT_EQ(store::LastErrorText, "Vorgang abgebrochen");
}

TEST_F(CcittChannel, FailureTexts) {
  ChannelEnds::input = ccitt_peer::LibtiffEncode(Image(100, 10), 4, 0);
  ChannelEnds::refuseAfter = 13 * 4 + 5;
  EXPECT_FALSE(formats::DecodeCcittStrip(4, 100, 10, 0, 10, channel_));
  EXPECT_EQ(store::LastErrorText, cp437::FromUtf8("Fehler beim Auslagern/Schreiben der Daten!"));

  SetUp();
  ChannelEnds::input = {0x00, 0x00, 0x00, 0x00};
  EXPECT_FALSE(formats::DecodeCcittStrip(4, 100, 1, 0, 1, channel_));
  EXPECT_EQ(store::LastErrorText,
            "Bilddaten mit unbekannter (Extension-Mode?) oder fehlerhafter Kodierung.");

  SetUp();
  ChannelEnds::input = {0x80};  // V0 ends the first row; the second has no bits
  EXPECT_FALSE(formats::DecodeCcittStrip(4, 100, 2, 0, 2, channel_));
  EXPECT_EQ(store::LastErrorText, "Fehler in Datenkodierung.");
  EXPECT_FALSE(formats::DecodeCcittStrip(6, 100, 2, 0, 2, channel_));
  EXPECT_EQ(store::LastErrorText, cp437::FromUtf8("Kompressionsart nicht unterstützt."));
}

TEST_F(CcittChannel, StripByteCountBoundsTheInput) {
  const ccitt_peer::Bitmap image = Image(100, 20);
  const std::vector<uint8_t> strip = ccitt_peer::LibtiffEncode(image, 4, 0);
  // The strip followed by bytes of the next: decoding reads no further than
  // its byte count, so a count one short fails.
  ChannelEnds::input = strip;
  ChannelEnds::input.insert(ChannelEnds::input.end(), 64, 0xFF);
  auto& d = store::ImageDesc;
  d.RowsPerStrip = 20;
  d.TagCount = 1;
  d.Tags[0] = {279, 4, 1, static_cast<uint32_t>(strip.size())};
  d.StripByteCounts = {static_cast<uint32_t>(strip.size())};
  ASSERT_TRUE(formats::DecodeCcittStrip(4, 100, 20, 0, 20, channel_));
  EXPECT_EQ(ChannelEnds::readPos, strip.size());
  // Our own encoder ends with EOLs the decoder never needs; libtiff's last
  // bytes are needed, so cutting the count by four bytes must fail.
  SetUp();
  d.RowsPerStrip = 20;
  d.TagCount = 1;
  d.Tags[0] = {279, 4, 1, static_cast<uint32_t>(strip.size() - 4)};
  d.StripByteCounts = {static_cast<uint32_t>(strip.size() - 4)};
  ChannelEnds::input = strip;
  ChannelEnds::input.insert(ChannelEnds::input.end(), 64, 0xFF);
  EXPECT_FALSE(formats::DecodeCcittStrip(4, 100, 20, 0, 20, channel_));
}

TEST_F(CcittChannel, T4OptionsChooseTwoDimensionalGroup3) {
  const ccitt_peer::Bitmap image = Image(100, 12);
  ChannelEnds::input = ccitt_peer::LibtiffEncode(image, 3, 1);
  auto& d = store::ImageDesc;
  d.TagCount = 1;
  d.Tags[0] = {292, 4, 1, 1};
  ASSERT_TRUE(formats::DecodeCcittStrip(3, 100, 12, 0, 12, channel_));
  EXPECT_EQ(ChannelEnds::rows, image.rows);
  // Without the option the tag bits are taken for codes and the rows fail.
  SetUp();
  ChannelEnds::input = ccitt_peer::LibtiffEncode(image, 3, 1);
  EXPECT_FALSE(formats::DecodeCcittStrip(3, 100, 12, 0, 12, channel_));
}

}  // namespace
