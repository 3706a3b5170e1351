// The correction file dialogs by keys: the proposed names (the image's
// directory for saving, the directory of the last loaded file for
// loading), a file that is refused shown in the window until a key, and
// the correction left as it was then.
#include "ui/correction_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "correction_fixture.h"
#include "process/colour_correction.h"

namespace {

using correction_testing::kEnter;
using process::CorrectionState;

class CorrectionFiles : public correction_testing::CorrectionUiTest {
 protected:
  void SetUp() override { ui::CorrectionDirectory.clear(); }
};

TEST_F(CorrectionFiles, SavedUnderTheImageNameAndLoadedFromTheLastDirectory) {
  std::filesystem::create_directory(HostPath("SUB"));
  LoadRgb(4, 4);
  process::AdjustBrightness(+1);
  process::AdjustGamma(+1);
  const process::ColourCorrection saved = CorrectionState.current;
  // The proposal, T:\PHOTO.QCC, taken as it is.
  Keys({kEnter, kEnter});
  EXPECT_TRUE(ui::SaveCorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(KeysLeft());
  ASSERT_TRUE(std::filesystem::exists(HostPath("photo.qcc")));
  EXPECT_EQ(std::filesystem::file_size(HostPath("photo.qcc")), 813u);
  // Saved once more into SUB, under another name without extension: ".QCC"
  // is added.
  Type("T:\\SUB\r");
  Type("OTHER\r");
  EXPECT_TRUE(ui::SaveCorrectionDialog("T:\\PHOTO.TIF"));
  ASSERT_TRUE(std::filesystem::exists(HostPath("SUB/other.qcc")));

  // Before any load the image's directory is proposed.
  process::ResetCorrection();
  Keys({kEnter, kEnter});
  EXPECT_TRUE(ui::LoadCorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_EQ(CorrectionState.current, saved);
  EXPECT_EQ(ui::CorrectionDirectory, "T:\\");
  // A file chosen elsewhere makes its directory the next proposal.
  process::ResetCorrection();
  Type("T:\\SUB\r");
  Type("OTHER.QCC\r");
  EXPECT_TRUE(ui::LoadCorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_EQ(ui::CorrectionDirectory, "T:\\SUB\\");
  std::filesystem::copy_file(HostPath("photo.qcc"), HostPath("SUB/photo.qcc"));
  process::ResetCorrection();
  Keys({kEnter, kEnter});
  EXPECT_TRUE(ui::LoadCorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_EQ(CorrectionState.current, saved);
  EXPECT_FALSE(KeysLeft());
}

TEST_F(CorrectionFiles, ALoadedCorrectionTakesTheTablesItsValuesGive) {
  LoadRgb(4, 4);
  CorrectionState.mask = 2;
  process::AdjustBrightness(-1);
  Keys({kEnter, kEnter});
  ASSERT_TRUE(ui::SaveCorrectionDialog("T:\\PHOTO.TIF"));
  // Tables spoilt and marked stale in the file.
  std::vector<uint8_t> file(813);
  std::ifstream(HostPath("photo.qcc"), std::ios::binary)
      .read(reinterpret_cast<char*>(file.data()), 813);
  std::fill(file.begin() + 44, file.begin() + 812, 0x55);
  file[812] = 0;
  WriteFile("photo.qcc", file);
  process::ResetCorrection();
  Keys({kEnter, kEnter});
  ASSERT_TRUE(ui::LoadCorrectionDialog("T:\\PHOTO.TIF"));
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_EQ(CorrectionState.tables[ch],
              process::BuildChannelTable(CorrectionState.current.channel[ch]))
        << ch;
  EXPECT_EQ(CorrectionState.current.channel[1].brightness, -4);
  EXPECT_EQ(CorrectionState.tablesValid, 1);
}

TEST_F(CorrectionFiles, ARefusedFileIsShownUntilAKeyAndChangesNothing) {
  LoadRgb(4, 4);
  std::vector<uint8_t> newer(813, 0);
  newer[0] = 3;
  newer[1] = '5', newer[2] = '.', newer[3] = '5';
  WriteFile("newer.qcc", newer);
  std::vector<uint8_t> cut(20, 0);
  cut[0] = 4;
  cut[1] = '5', cut[2] = '.', cut[3] = '4', cut[4] = '9';
  WriteFile("short.qcc", cut);
  process::AdjustContrast(+1);
  const process::ColourCorrection before = CorrectionState.current;
  const std::pair<const char*, const char*> cases[] = {
      {"NEWER.QCC", "Veraltete Dateiversion"}, {"SHORT.QCC", "Lesefehler"},  // DOS error 100
  };
  for (auto [name, error] : cases) {
    SCOPED_TRACE(name);
    Keys({kEnter});
    Type(std::string(name) + "\r");
    Keys({' '});  // the key the error waits for
    EXPECT_FALSE(ui::LoadCorrectionDialog("T:\\PHOTO.TIF"));
    EXPECT_FALSE(KeysLeft());
    EXPECT_EQ(store::LastErrorText, error);
    EXPECT_EQ(CorrectionState.current, before);
  }
  // Esc in the name question writes nothing.
  Keys({correction_testing::kEsc});
  EXPECT_FALSE(ui::SaveCorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(std::filesystem::exists(HostPath("photo.qcc")));
}

}  // namespace
