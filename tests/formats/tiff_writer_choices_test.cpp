// The save dialog's decisions: what each image kind may be saved as, the
// proposed name and directory, the questions that apply, and a save run
// with the remembered choices.
#include "formats/save_choices.h"
#include "formats/tiff_reader.h"
#include "tiff_test_support.h"

namespace {

using formats::CompressionAvailable;
using formats::FormatAvailable;

// One image kind and what the dialog must offer for it. The position in compressions is the choice
// number handed to CompressionAvailable, and gif is the expected answer for format 3.
struct KindOffer {
  const char* kind;
  uint16_t photometric, bits;
  std::array<bool, 5> compressions;  // Unkompr., Packbits, Fax 3, Fax 4, LZW
  bool gif;
};

TEST(SaveChoices, EachKindOffersItsCompressionsAndFormats) {
  const KindOffer offers[] = {
      {"bilevel", 1, 1, {true, true, true, true, false}, true},
      {"bilevel WhiteIsZero", 0, 1, {true, true, true, true, false}, true},
      {"grey 8", 1, 8, {true, true, false, false, true}, true},
      {"grey 4", 0, 4, {true, true, false, false, true}, true},
      {"palette", 3, 8, {true, true, false, false, true}, true},
      {"RGB", 2, 8, {true, true, false, false, true}, false},
  };
  for (const KindOffer& o : offers) {
    SCOPED_TRACE(o.kind);
    // c is a place in the dialog's list, not a TIFF compression code: LZW is choice 4 here but
    // code 5 in the file.
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(CompressionAvailable(c, o.photometric, o.bits), o.compressions[c]) << c;
    EXPECT_EQ(FormatAvailable(3, o.photometric), o.gif);
    EXPECT_TRUE(FormatAvailable(0, o.photometric));
  }
  // Both numbers lie one past the last choice and must be refused.
  EXPECT_FALSE(CompressionAvailable(5, 1, 8));
  EXPECT_FALSE(FormatAvailable(4, 1));
}

TEST(SaveChoices, DefaultsAndPreselection) {
  // SaveChoices is shared by all tests of the program, so each test that depends on it resets it
  // first.
  formats::SaveChoices = {};
  EXPECT_EQ(formats::kSaveCompressions[static_cast<size_t>(formats::SaveChoices.compression)].code,
            5);
  EXPECT_EQ(formats::kStripSizes[static_cast<size_t>(formats::SaveChoices.stripSize)].bytes, 16384);
  EXPECT_TRUE(formats::SaveChoices.horizontalDifferencing);
  EXPECT_EQ(formats::SaveChoices.byteOrder, 0);
  EXPECT_EQ(formats::PreselectedCompression(2, 8), 4);  // LZW remembered
  EXPECT_EQ(formats::PreselectedCompression(1, 1), 0);  // no LZW for bilevel: the first offered
  formats::SaveChoices.format = 3;
  EXPECT_EQ(formats::PreselectedFormat(3), 3);
  EXPECT_EQ(formats::PreselectedFormat(2), 0);  // no GIF for RGB
}

TEST(SaveChoices, ProposedNameKeepsTheDirectoryOfTheFirstSave) {
  formats::SaveChoices = {};
  // With no directory remembered, the first proposal takes the one of the image's own name and
  // stores it. The second argument picks the extension: 0 gives .TIF, 2 gives .BMP.
  EXPECT_EQ(formats::ProposedSaveName("C:\\BILDER\\ROSE.PCX", 0), "C:\\BILDER\\ROSE.TIF");
  EXPECT_EQ(formats::SaveChoices.SaveDirectory, "C:\\BILDER\\");
  EXPECT_EQ(formats::ProposedSaveName("D:\\SCANS\\SEITE1.TIF", 2), "C:\\BILDER\\SEITE1.BMP");
  formats::RememberSaveDirectory("T:\\AUSGABE\\SEITE1.BMP");
  EXPECT_EQ(formats::ProposedSaveName("D:\\SCANS\\SEITE2.TIF", 0), "T:\\AUSGABE\\SEITE2.TIF");
  // The name has 3 + 63 + 1 + 8 + 4 = 79 characters, and its directory with the closing backslash
  // 67. Neither may be cut.
  const std::string deep = "C:\\" + std::string(63, 'A') + "\\" + std::string(8, 'B') + ".PCX";
  // Without this the directory remembered above would still win over the one in deep.
  formats::SaveChoices.SaveDirectory.clear();
  EXPECT_EQ(formats::ProposedSaveName(deep, 0).size(), 79u);
  EXPECT_EQ(formats::SaveChoices.SaveDirectory.size(), 67u);
}

TEST(SaveChoices, QuestionsThatApply) {
  EXPECT_TRUE(formats::PackbitsWarningApplies(1, 8));
  EXPECT_FALSE(formats::PackbitsWarningApplies(1, 1));
  EXPECT_FALSE(formats::PackbitsWarningApplies(4, 8));
  EXPECT_TRUE(formats::StripSizeQuestionApplies(4));
  EXPECT_FALSE(formats::StripSizeQuestionApplies(0));
  // The arguments are the compression choice, the bits per sample and the photometric value. Of
  // these cases only LZW with 8-bit samples outside a palette asks.
  EXPECT_TRUE(formats::DifferencingQuestionApplies(4, 8, 2));
  EXPECT_TRUE(formats::DifferencingQuestionApplies(4, 8, 0));
  EXPECT_FALSE(formats::DifferencingQuestionApplies(4, 8, 3));  // palette
  EXPECT_FALSE(formats::DifferencingQuestionApplies(4, 4, 1));
  EXPECT_FALSE(formats::DifferencingQuestionApplies(1, 8, 2));
}

class SaveRun : public tiff_testing::ReaderTest {};

TEST_F(SaveRun, SavesWithTheChoicesAndClearsTheModifiedFlag) {
  store::StoreInit();
  store::ResetImageDesc();
  auto& d = store::ImageDesc;
  d.Width = 30;
  d.Height = 20;
  d.BitsPerSample = 8;
  d.SamplesPerPixel = 3;
  d.Photometric = 2;
  d.MaxSampleValue = 255;
  // 30 pixels of 3 bytes make 90 bytes a row, and 20 rows make the 1800 written below.
  d.BytesPerRow = 90;
  d.XResNum = d.YResNum = 96;
  d.XResDen = d.YResDen = 1;
  std::vector<uint8_t> rows(1800);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i / 7);
  auto& ch = store::Channels[static_cast<size_t>(channel_)];
  // The positions taken before and after the write mark where the image's rows lie in the channel.
  store::ImageStart = ch.ChannelPos();
  uint32_t written = 0;
  ch.ChannelWrite(rows.data(), 1800, written);
  store::ImageEnd = ch.ChannelPos();
  store::ImageModified = true;
  formats::SaveChoices = {};
  // Differs from the default 0, so the MotorolaOrder check below shows that the choice reached the
  // file.
  formats::SaveChoices.byteOrder = 1;
  const std::string name = DosName(m_.Dir().Path() / "s.tif");
  ASSERT_TRUE(formats::SaveTiffWithChoices(name, channel_)) << store::LastErrorText;
  EXPECT_FALSE(store::ImageModified);
  store::StoreInit();
  ASSERT_TRUE(formats::ReadTiffHeader(name));
  // Both values come from the defaults: LZW, and horizontal differencing, which applies to 8-bit
  // RGB.
  EXPECT_EQ(store::ImageDesc.Compression, 5);
  EXPECT_EQ(store::ImageDesc.Predictor, 2);
  EXPECT_TRUE(store::ImageDesc.MotorolaOrder);
  ASSERT_TRUE(formats::ReadTiffImage(name, channel_));
  EXPECT_EQ(StoreBytes(), rows);
  // A refused choice keeps the flag and the image's compression.
  store::ImageModified = true;
  // The descriptor still holds 5 from the file just read, so a refused choice that had been copied
  // into it would show below.
  formats::SaveChoices.compression = 3;  // fax for RGB
  EXPECT_FALSE(formats::SaveTiffWithChoices(name, channel_));
  EXPECT_TRUE(store::ImageModified);
  EXPECT_EQ(store::ImageDesc.Compression, 5);
}

}  // namespace
