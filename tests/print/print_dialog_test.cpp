// The dialog "Drucken" driven by keys over a graphics screen: the defaults
// it offers reach the PostScript document (into a print file and through a
// printer port piped into a command), Esc and a width of 0 print nothing,
// and without a printer it only says so.
#include "print/print_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <string>

#include "display/graphics_fixture.h"
#include "machine/cp437.h"
#include "print/pcl_decoder.h"
#include "print/print_output.h"
#include "print/print_test_support.h"
#include "print/printers.h"
#include "process/colour_correction.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "ui/menu.h"

namespace {

namespace fs = std::filesystem;
using print_testing::CrLfLines;
using print_testing::ReadFile;

// The keyboard hooks installed by Open read from this queue, so a test has to type its keys before
// it starts the dialog.
std::deque<uint8_t> Pending;
bool QueuePressed() { return !Pending.empty(); }
uint8_t QueueRead() {
  if (Pending.empty()) {
    ADD_FAILURE() << "a key was read with none left";
    // 27 is Esc: a dialog that asks for more keys than were typed is recorded as a failure and can
    // still leave its input.
    return 27;
  }
  const uint8_t key = Pending.front();
  Pending.pop_front();
  return key;
}

class PrintDialogTest : public ::testing::Test {
 protected:
  // Each test calls this itself instead of relying on SetUp, because the port sinks must be known
  // when the machine is built.
  void Open(const std::map<std::string, std::string>& sinks = {}) {
    gm_ = std::make_unique<testing_support::GraphicsMachine>(display::kVgaStandard, 256ull << 20,
                                                             sinks);
    ASSERT_TRUE(gm_->Enter(640, 480, 4, 8));
    dir_ = gm_->Pc().Config().drives.at('T');
    // The hooks are reset before the ones of this test are set; the other way round the reset
    // would undo them.
    store::ResetHooks();
    store::ResetChannels();
    store::ProgressHook = [](int32_t, int32_t) {};
    store::AbortHook = store::NeverAbort;
    store::AskHook = ui::AskUntilAnswered;
    store::StoreStartup();
    store::StoreInit();
    ASSERT_TRUE(store::AllocChannel(store::ImageChannel));
    store::PointChannelAtStore(store::ImageChannel);
    store::ReadKeyHook = QueueRead;
    store::KeyPressedHook = QueuePressed;
    print::PrePrintName.clear();
    print::PostPrintName.clear();
    // Print settings are global and the dialog changes them, so each test starts from fresh ones
    // and then picks its printer and output.
    print::Settings = print::PrintSettings{};
    // A 1000 x 500 grey image.
    store::ImageDescRecord& d = store::ImageDesc;
    d = store::ImageDescRecord{};
    d.Width = 1000, d.Height = 500, d.BitsPerSample = 8, d.SamplesPerPixel = 1;
    d.Photometric = 1, d.BytesPerRow = 1000;
    store::ImageStart = 0;
    std::vector<uint8_t> row(1000);
    for (int y = 0; y < 500; ++y) {
      // The pattern varies along both axes and is cut to 8 bits: x = 300 and y = 1 give 301,
      // stored as 45.
      for (int x = 0; x < 1000; ++x) row[x] = static_cast<uint8_t>(x ^ y);
      ASSERT_TRUE(process::WriteImageBytes(int64_t{y} * 1000, row.data(), 1000));
    }
    // One past the last byte: 500 rows of 1000 bytes starting at 0.
    store::ImageEnd = 500000;
  }
  void TearDown() override {
    // A test may have shut down the store and the machine already, as the one with the piped port
    // does; then neither may happen twice.
    if (gm_) store::StoreDone();
    gm_.reset();
    Pending.clear();
  }
  void Type(std::string_view keys) { Pending.insert(Pending.end(), keys.begin(), keys.end()); }
  void Dialog(bool expectChanged = false) {
    // The flag starts as the opposite of what is expected, so the check passes only if the dialog
    // really sets it, to true or to false.
    bool changed = !expectChanged;
    print::PrintDialog("T:\\BILD.TIF", changed);
    EXPECT_EQ(changed, expectChanged);
    // Leftover keys mean that the dialog asked fewer questions than the test assumed.
    EXPECT_TRUE(Pending.empty()) << Pending.size() << " keys left";
  }

  std::unique_ptr<testing_support::GraphicsMachine> gm_;
  std::string dir_;
};

// The lines the dialog's defaults decide for the 1000 x 500 image on A4.
void ExpectA4Defaults(const std::string& ps) {
  const auto lines = CrLfLines(ps);
  // 16 lines up to "printimage", 500 rows, three closing lines and the end-of-job byte. A
  // different count ends the checks before they index into the lines.
  ASSERT_EQ(lines.size(), 520u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
  EXPECT_EQ(lines[2], "%%Title: T:\\BILD.TIF");
  EXPECT_EQ(lines[3], "%%BoundingBox: 0 272.126 595.2756 569.7638 ");
  EXPECT_EQ(lines[13], "a4");
  // The image fills the paper width of 210 mm, 595.2756 points. Its 2 to 1 shape makes it 105 mm
  // high, 297.6378 points, with the top edge at 201 mm.
  EXPECT_EQ(lines[14], "1000 500 0 569.7638 0 595.2756 297.6378 ");
  // Two hex digits for each of the 1000 grey pixels.
  EXPECT_EQ(lines[16].size(), 2000u);
  EXPECT_EQ(lines[16 + 500], "1 #C showpage");
}

TEST_F(PrintDialogTest, DefaultsPrintIntoTheOfferedPrintFile) {
  Open();
  print::Settings.printer = 1;
  print::Settings.output = print::kOutputFile;
  // Portrait, then Enter on stretch, width, both offsets, copies and name.
  Type("H\r\r\r\r\r\r");
  Dialog();
  ExpectA4Defaults(ReadFile(dir_ + "/bild.prn"));
  EXPECT_EQ(print::Settings.fileDirectory, "T:\\");
  EXPECT_EQ(print::Settings.fileExtension, ".PRN");
  // The offered position centres the image: (297 + 105) / 2 = 201 mm for the top edge, which
  // leaves 96 mm free above and below.
  EXPECT_DOUBLE_EQ(print::Settings.offsetY, 201);
}

TEST_F(PrintDialogTest, PortPipedIntoACommand) {
  const testing_support::TempDir out;
  const std::string received = (out.Path() / "received.ps").string();
  Open({{"LPT1", "|cat > '" + received + "'"}});
  print::Settings.printer = 2;
  print::Settings.output = 1;  // LPT1: no name is asked
  // One Enter fewer than for a print file, since the question for the name falls away.
  Type("H\r\r\r\r\r");
  Dialog();
  // Same order as in TearDown: the store is shut down while its machine still exists. The received
  // file may be read only after the reset below.
  store::StoreDone();
  gm_.reset();  // the machine closes the pipe and waits for the command
  ExpectA4Defaults(ReadFile(received));
}

TEST_F(PrintDialogTest, EscOrWidthZeroPrintNothing) {
  Open();
  print::Settings.printer = 1;
  print::Settings.output = print::kOutputFile;
  Type("H\x1b");  // Esc in the stretch factor
  Dialog();
  // Enter accepts the stretch factor, then 0 replaces the offered width. That no key is left over
  // shows that the dialog stopped at this field.
  Type("H\r0\r");  // width 0
  Dialog();
  Type("H0\r");  // stretch factor 0
  Dialog();
  EXPECT_FALSE(fs::exists(dir_ + "/bild.prn"));
}

TEST_F(PrintDialogTest, WithoutPrinterOnlyTheMessage) {
  Open();
  // The blank answers the message; no other key is asked for.
  Type(" ");
  Dialog();
  // The directory behind drive T: must be empty, so a print file under any name would be noticed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(PrintDialogTest, PclPrintersGetTheLayoutOfTheDialog) {
  Open();
  print::Settings.output = print::kOutputFile;
  // 210 x 105 mm at X 0, Y 201 on A4: 96 mm from the top.
  const struct {
    uint8_t printer;
    int dpi;
  } printers[] = {{6, 300}, {10, 150}, {22, 300}, {3, 150}};
  for (const auto& p : printers) {
    SCOPED_TRACE(int{p.printer});
    print::Settings.printer = p.printer;
    // Without this a driver that writes nothing would be judged by the file of the printer before
    // it.
    fs::remove(dir_ + "/bild.prn");
    // There is no H here: these printers are not asked for the orientation, and the keys begin
    // with the stretch factor.
    Type("\r\r\r\r\r\r");
    Dialog();
    const print_testing::PclStream s = print_testing::DecodePcl(ReadFile(dir_ + "/bild.prn"));
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.rasters.size(), 1u);
    EXPECT_EQ(s.rasters[0].resolution, p.dpi);
    // In units of 1/720 inch whatever the resolution: 297 - 201 = 96 mm, and 96 * 720 / 25.4 =
    // 2721.
    EXPECT_EQ(s.rasters[0].y, 2721);
    EXPECT_EQ(s.rasters[0].x, 0);
    // 105 mm make 1240 rows at 300 dpi and 620 at 150 dpi.
    EXPECT_EQ(s.rasters[0].rows.size(), static_cast<size_t>(std::lround(105 * p.dpi / 25.4)));
  }
}

TEST_F(PrintDialogTest, APendingCorrectionIsPrintedAsPartOfTheImage) {
  Open();
  print::Settings.printer = 6;
  print::Settings.output = print::kOutputFile;
  const std::string file = dir_ + "/bild.prn";
  auto print = [&](bool corrected) {
    fs::remove(file);
    Type("\r\r\r\r\r\r");
    // The dialog must report a changed image exactly when a correction was waiting to be applied.
    Dialog(corrected);
    return ReadFile(file);
  };
  const std::string plain = print(false);
  process::ResetCorrection();
  process::CorrectionState.current.channel[0].brightness = 60;
  process::CorrectionState.current.channel[1].brightness = 60;
  process::CorrectionState.current.channel[2].brightness = 60;
  // The tables are built from the brightness values, so those have to be set first.
  process::BuildTables();
  process::CorrectionState.pending = true;
  const std::string corrected = print(true);
  EXPECT_NE(corrected, plain);
  // Nothing is reported as changed this time and the output is the same, so the correction was
  // applied once and not again.
  EXPECT_EQ(print(false), corrected);  // the image itself was corrected
  // The correction state is global and would otherwise carry over into the next test.
  process::ResetCorrection();
}

TEST_F(PrintDialogTest, UnbuiltDriverReportsUnsupported) {
  Open();
  print::Settings.printer = 25;
  print::Settings.output = print::kOutputFile;
  // Six Enters go through the fields as usual; the blank at the end answers the error message.
  Type("\r\r\r\r\r\r ");
  Dialog();
  // The expected text is converted to code page 437, in which the program keeps its messages; the
  // UTF-8 bytes of the umlaut would not match.
  EXPECT_EQ(store::LastErrorText, "Drucker nicht unterstützt."_cp437.Str());
}

}  // namespace
