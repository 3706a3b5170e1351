// The correction model: channel tables against their formula, the
// luminance weights and the chrominance, the adjusters' limits, the
// old/new toggle, and correction files written, read, and refused.
#include "process/colour_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "scoped_value.h"
#include "store/image_desc.h"
#include "store/test_machine.h"

namespace process {
namespace {

TEST(ChannelTable, FollowsBrightnessContrastClampAndGamma) {
  EXPECT_EQ(BuildChannelTable({})[77], 77);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(BuildChannelTable({})[i], i);
  // Contrast is in units of 1/256, so 512 doubles the distance from 128: entry 100 gives -56 + 128
  // = 72, while entry 200 reaches 272 and is clamped to 255.
  const ChannelTable steep = BuildChannelTable({512, 0, 0, 255, 1.0f});
  EXPECT_EQ(steep[0], 0);
  EXPECT_EQ(steep[128], 128);
  EXPECT_EQ(steep[200], 255);
  EXPECT_EQ(steep[100], 72);
  // Gamma is an exponent on the share of the range: 255 * (128 / 255)^2 is 64.25, rounded to 64.
  const ChannelTable square = BuildChannelTable({256, 0, 0, 255, 2.0f});
  EXPECT_EQ(square[128], 64);
  // Every entry against the formula, with brightness, a black and white
  // point and a gamma together.
  const ChannelCorrection c{300, -20, 30, 220, 0.6f};
  const ChannelTable t = BuildChannelTable(c);
  // The product is rounded down, not towards zero: for i = 127 the term is -1.17 and becomes -2,
  // so the result is 106 and not 107.
  auto linear = [&](int i) {
    return std::clamp(static_cast<int>(std::floor((i - 128) * 300 / 256.0)) + 128 - 20, 30, 220);
  };
  // The clamped ends of the line, here 30 and 220, anchor the gamma curve. Entry 128 is 108 before
  // gamma and 30 + 190 * (78 / 190)^0.6, about 141, after it.
  const int a = linear(0), b = linear(255);
  for (int i = 0; i < 256; ++i) {
    const int v = linear(i);
    const int expected = v == a ? a
                                : a + static_cast<int>(std::nearbyint(
                                          (b - a) * std::pow(double(v - a) / (b - a), 0.6f)));
    EXPECT_EQ(t[i], expected) << i;
  }
  // Negative contrast mirrors the curve around 128.
  const ChannelTable inverted = BuildChannelTable({-256, 0, 0, 255, 1.0f});
  // Entry 0 comes to 128 + 128 = 256 and is clamped, entry 255 to -127 + 128 = 1, so the curve
  // starts above its end.
  EXPECT_EQ(inverted[0], 255);
  EXPECT_EQ(inverted[255], 1);
}

TEST(Chrominance, ZeroGivesTheLuminanceGreyAndNeutralKeepsThePixel) {
  const LumaTables luma = BuildLumaTables(7);
  EXPECT_EQ(luma.t[0][255], 76);
  uint8_t r = 255, g = 0, b = 0;
  ApplyChroma(r, g, b, 0, luma);
  EXPECT_EQ(r, 76);
  EXPECT_EQ(g, 76);
  EXPECT_EQ(b, 76);
  r = 10, g = 200, b = 99;
  ApplyChroma(r, g, b, 256, luma);
  EXPECT_EQ(r, 10);
  // The grey of (10, 200, 99) is 3 + 118 + 11 = 132. Doubling the distances from it takes red to
  // -112 and green to 268, and both are clamped.
  ApplyChroma(r, g, b, 512, luma);  // more saturation: away from the grey
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 255);
  // A mask of one channel gives that channel the whole weight.
  EXPECT_EQ(BuildLumaTables(2).t[1][200], 200);
}

class Adjusters : public ::testing::Test {
 protected:
  // The correction is global state, so each test has to start from a reset one.
  void SetUp() override { ResetCorrection(); }
  ChannelCorrection& Red() { return CorrectionState.current.channel[0]; }
};

TEST_F(Adjusters, StayWithinTheirLimits) {
  // The first step is 4, as the mask test below shows. At that pace 64 steps reach the limit and
  // the others push against it.
  for (int i = 0; i < 100; ++i) AdjustBrightness(+1);
  EXPECT_EQ(Red().brightness, 256);  // max(255, abs(contrast))
  EXPECT_FALSE(AdjustBrightness(+1));
  ResetCorrection();
  // The limit is tested as a range because the last accepted step may land beyond 10; from there a
  // further step is refused.
  for (int i = 0; i < 25; ++i) AdjustGamma(+1);
  EXPECT_GE(Red().gamma, 10.0f);
  EXPECT_LT(Red().gamma, 11.0f);
  EXPECT_FALSE(AdjustGamma(+1));
  ResetCorrection();
  AdjustGamma(+1);
  AdjustGamma(-1);
  EXPECT_EQ(Red().gamma, 1.0f);  // within 0.01 of one snaps to one
  ResetCorrection();
  EXPECT_TRUE(AdjustContrast(+1));
  EXPECT_EQ(Red().contrast, 264);  // step max(8, 256 div 32)
  ResetCorrection();
  // The minimum has to stay below the maximum: with the maximum down at 1, no step up from 0 is
  // possible.
  for (int i = 0; i < 100; ++i) AdjustMax(-1);
  EXPECT_EQ(Red().max, 1);
  for (int i = 0; i < 100; ++i) AdjustMin(+1);
  EXPECT_EQ(Red().min, 0);
  ResetCorrection();
  for (int i = 0; i < 3000; ++i) AdjustChroma(+1);
  EXPECT_EQ(CorrectionState.current.chroma, 32512);
  EXPECT_FALSE(AdjustChroma(+1));
  for (int i = 0; i < 3000; ++i) AdjustChroma(-1);
  EXPECT_EQ(CorrectionState.current.chroma, 0);
}

TEST_F(Adjusters, OnlyTheMaskedChannelsChangeAndTheToggleSwitchesToNeutral) {
  // Bit n of the mask selects channel n, so 4 selects channel 2 alone.
  CorrectionState.mask = 4;
  ASSERT_TRUE(AdjustBrightness(+1));
  EXPECT_EQ(CorrectionState.current.channel[2].brightness, 4);
  EXPECT_EQ(Red().brightness, 0);
  // An adjustment rebuilds the lookup tables itself: 10 + 4 = 14 without a separate build call.
  EXPECT_EQ(CorrectionState.tables[2][10], 14);
  EXPECT_EQ(CorrectionState.tables[0][10], 10);
  ASSERT_TRUE(ToggleOldNew());
  EXPECT_EQ(CorrectionState.current, ColourCorrection{});
  EXPECT_EQ(CorrectionState.tables[2][10], 10);
  ASSERT_TRUE(ToggleOldNew());
  EXPECT_EQ(CorrectionState.tables[2][10], 14);
  // After a reset there is no adjusted correction to switch back to, so the toggle reports
  // failure.
  ResetCorrection();
  EXPECT_FALSE(ToggleOldNew());
}

TEST_F(Adjusters, TheFirstAdjustmentAsksForTheChannelAndACancelChangesNothing) {
  static int asked;
  static bool answer;
  asked = 0;
  answer = false;
  testing_support::ScopedValue choose(
      ChooseChannelHook, +[] {
        ++asked;
        if (answer) CorrectionState.channelChosen = true;
        return answer;
      });
  CorrectionState.channelChosen = false;
  EXPECT_FALSE(AdjustBrightness(+1));
  EXPECT_FALSE(AdjustChroma(-1));
  EXPECT_EQ(CorrectionState.current, ColourCorrection{});
  EXPECT_EQ(asked, 2);
  answer = true;
  EXPECT_TRUE(AdjustContrast(+1));
  EXPECT_TRUE(AdjustContrast(+1));
  EXPECT_EQ(asked, 3);  // once chosen, not again
}

class CorrectionFiles : public ::testing::Test {
 protected:
  void SetUp() override { ResetCorrection(); }
  std::vector<char> Bytes(const char* name) {
    // The files are reached here by host path. A name saved as A.QCC is found in lower case on the
    // host.
    std::ifstream in(pc_.Dir().Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Put(const char* name, const std::vector<char>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(pc_.Dir().Path() / name, std::ios::binary).write(bytes.data(), bytes.size());
  }
  testing_support::TestMachine pc_;
};

TEST_F(CorrectionFiles, SavedCorrectionLoadsBackAndOlderVersionsLackTheChrominance) {
  AdjustBrightness(+1);
  AdjustGamma(+1);
  AdjustChroma(-1);
  // These are copies, since the reset below overwrites the global state they are compared with.
  const ColourCorrection saved = CorrectionState.current;
  const auto tables = CorrectionState.tables;
  ASSERT_TRUE(SaveCorrectionFile("T:\\A.QCC"));
  std::vector<char> file = Bytes("a.qcc");
  ASSERT_EQ(file.size(), 813u);
  // The version is a length byte, four characters and a zero byte. The literal is split because
  // "\x04" directly followed by 5 would be read as one longer hex escape.
  EXPECT_EQ(std::string(file.data(), 6), std::string("\x04"
                                                     "5.49\0",
                                                     6));
  ResetCorrection();
  ASSERT_TRUE(LoadCorrectionFile("T:\\A.QCC"));
  EXPECT_EQ(CorrectionState.current, saved);
  EXPECT_EQ(CorrectionState.tables, tables);

  // Version 5.01: 36 bytes of values, chrominance neutral.
  std::vector<char> old(file);
  old[3] = '0', old[4] = '1';
  // Three channels of 12 bytes follow the 6 version bytes; the two bytes after them, at offset 42,
  // are the chrominance.
  old.erase(old.begin() + 6 + 36, old.begin() + 6 + 38);
  Put("OLD.QCC", old);
  ResetCorrection();
  ASSERT_TRUE(LoadCorrectionFile("T:\\OLD.QCC"));
  EXPECT_EQ(CorrectionState.current.chroma, 256);
  EXPECT_EQ(CorrectionState.current.channel, saved.channel);
}

TEST_F(CorrectionFiles, RefusedFilesLeaveTheCorrectionAsItWas) {
  AdjustBrightness(+1);
  ASSERT_TRUE(SaveCorrectionFile("T:\\GOOD.QCC"));
  const std::vector<char> good = Bytes("good.qcc");
  std::vector<char> newer = good;
  // The length byte drops to 3, so the version reads 5.5 and the old fifth byte no longer belongs
  // to it.
  newer[0] = 3, newer[1] = '5', newer[2] = '.', newer[3] = '5';
  std::vector<char> longer = good;
  longer.push_back(0);
  std::vector<char> badGamma = good;
  badGamma[6 + 8] = badGamma[6 + 9] = badGamma[6 + 10] = badGamma[6 + 11] = '\xFF';  // NaN
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* text;
  } cases[] = {
      {"NEW.QCC", newer, "Veraltete Dateiversion"},
      {"SHORT.QCC", std::vector<char>(good.begin(), good.end() - 1), "Lesefehler"},
      {"LONG.QCC", longer, "Lesefehler"},
      {"GAMMA.QCC", badGamma, "Lesefehler"},
  };
  // The state before loading differs from the saved one in both contrast and brightness, so even a
  // partly applied file would show.
  ResetCorrection();
  AdjustContrast(-1);
  const ColourCorrection before = CorrectionState.current;
  for (const Case& c : cases) {
    Put(c.name, c.bytes);
    EXPECT_FALSE(LoadCorrectionFile(std::string("T:\\") + c.name)) << c.name;
    EXPECT_EQ(store::LastErrorText, c.text) << c.name;
    EXPECT_EQ(CorrectionState.current, before) << c.name;
  }
  EXPECT_FALSE(LoadCorrectionFile("T:\\NONE.QCC"));
}

}  // namespace
}  // namespace process
