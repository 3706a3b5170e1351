/*
 * Asks for the format, the file name and, for format 0, the TIFF options, then calls the writer
 * found at the format's index. SaveImageDialog opens and closes the window around RunSave, so an
 * early return in RunSave still reaches CloseDialog. Answers go into formats::SaveChoices as soon
 * as they are given, so a later Esc does not take back the earlier ones. The pixels are touched
 * only after the last question, and the caller's file name only after a successful write.
 */
#include "ui/save_dialog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/graphics.h"
#include "display/text_draw.h"
#include "formats/bmp_writer.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "formats/save_choices.h"
#include "machine/cp437.h"
#include "process/colour_correction_apply.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/menu.h"
#include "ui/text_output.h"

namespace ui {
namespace {

// The choices, their texts and the writer are the formats' own; this
// module asks for them.
namespace save_text = formats::save_text;
using formats::CompressionAvailable;
using formats::DifferencingQuestionApplies;
using formats::FormatAvailable;
using formats::kByteOrders;
using formats::kSaveCompressions;
using formats::kSaveFormats;
using formats::kStripSizes;
using formats::PackbitsWarningApplies;
using formats::PreselectedCompression;
using formats::PreselectedFormat;
using formats::ProposedSaveName;
using formats::RememberSaveDirectory;
using formats::SaveChoices;
using formats::SaveCompression;
using formats::SaveFormat;
using formats::SaveTiffWithChoices;
using formats::StripSize;
using formats::StripSizeQuestionApplies;
using store::PString;

// The dialog takes the screen's width (less a character each side), so that
// long paths can be read while they are edited; 44 characters at least.
constexpr int kDialogMinWidth = 44;
// The dialog's own texts take at most seven lines: hint, format, compression, strip size,
// differencing, byte order and the saving line.
constexpr int kDialogRows = 9;
// A key read by a message box that just waits for one.
constexpr char kAnyKey = 1;

void ShowMessage(std::string_view title, std::string_view text) {
  char key = kAnyKey;
  ui::MessageBox(title, text, key, true, store::ImageChannel);
}

// Leaves a given answer readable in the dialog. The text goes through ItemDisplayText, as it does
// in Choose when the width is measured.
void Echo(std::string_view label, std::string_view choiceText) {
  ui::WriteLine(std::string(label) + ": " + std::string(ui::ItemDisplayText(choiceText)));
}

// A choice dialog over a table's texts; false after Esc.
template <typename Table, typename TextOf, typename Allowed>
bool Choose(std::string_view prompt, bool vertical, const Table& table, TextOf textOf,
            Allowed allowed, int& selection) {
  // The entry count comes from the table's type, so the table must be a std::array or another type
  // with a tuple size.
  constexpr int kCount = static_cast<int>(std::tuple_size_v<Table>);
  std::array<PString, kCount> items;
  std::array<uint8_t, kCount> enabled{};
  int width = 0;
  for (int i = 0; i < kCount; ++i) {
    items[i] = PString(textOf(table[i]));
    enabled[i] = allowed(i) ? 1 : 0;
    // The width is the longest display text plus two: texts of 4, 9 and 6 characters give 11.
    width = std::max<int>(width, static_cast<int>(ui::ItemDisplayText(items[i]).size()) + 2);
  }
  // selection carries the proposed index in and the chosen one out. The callers pass a local
  // variable and store it only after true, so Esc leaves the stored choice alone.
  return ui::ChoiceDialog("", prompt, vertical, kCount, enabled.data(), items.data(), width,
                          selection, store::ImageChannel);
}

// The TIFF questions after the file name; false after Esc.
bool AskTiffChoices() {
  const store::ImageDescRecord& d = store::ImageDesc;
  int compression = PreselectedCompression(d.Photometric, d.BitsPerSample);
  if (!Choose(
          save_text::kCompressionPrompt, true, kSaveCompressions,
          [](const SaveCompression& c) { return c.choiceText; },
          [&](int i) { return CompressionAvailable(i, d.Photometric, d.BitsPerSample); },
          compression))
    return false;
  SaveChoices.compression = compression;
  // The warning only informs: the compression is already stored, and the questions go on after the
  // key.
  if (PackbitsWarningApplies(compression, d.BitsPerSample))
    ShowMessage(save_text::kPackbitsTitle, std::string(save_text::kPackbitsLine1) + "\r\n" +
                                               std::string(save_text::kPackbitsLine2));
  Echo(save_text::kCompressionEcho, kSaveCompressions[compression].choiceText);

  // This question and the next depend on the compression just chosen. When one is skipped, its
  // field in SaveChoices keeps its earlier value.
  if (StripSizeQuestionApplies(compression)) {
    int strip = SaveChoices.stripSize;
    if (!Choose(
            save_text::kStripPrompt, false, kStripSizes,
            [](const StripSize& s) { return s.choiceText; }, [](int) { return true; }, strip))
      return false;
    SaveChoices.stripSize = strip;
    Echo(save_text::kStripEcho, kStripSizes[strip].choiceText);
  }
  if (DifferencingQuestionApplies(compression, d.BitsPerSample, d.Photometric)) {
    // The pen position is kept because the answer is drawn later on the same line, at x plus the
    // width of this text.
    const int x = display::Drawing.x, y = display::Drawing.y;
    display::OutTextXY(x, y, save_text::kDifferencingShown);
    bool yes = SaveChoices.horizontalDifferencing;
    if (!ui::AskYesNo(save_text::kDifferencingQuestion, yes, store::ImageChannel)) return false;
    SaveChoices.horizontalDifferencing = yes;
    display::OutTextXY(x + display::TextWidth(save_text::kDifferencingShown), y,
                       yes ? std::string_view(save_text::kYes) : std::string_view(save_text::kNo));
    // The text was drawn at fixed coordinates, so the pen is moved down by hand; the next Echo
    // starts from it.
    display::MoveTo(x, y + ui::LineHeight());
  }

  int order = SaveChoices.byteOrder;
  if (!Choose(
          save_text::kOrderPrompt, true, kByteOrders, [](std::string_view t) { return t; },
          [](int) { return true; }, order))
    return false;
  SaveChoices.byteOrder = order;
  Echo(save_text::kOrderEcho, kByteOrders[order]);
  return true;
}

using ImageWriter = bool (*)(const PString& fileName, int channel);

// The writer of each entry of the format table; the ones other than TIFF
// ask nothing more.
constexpr std::array<ImageWriter, kSaveFormats.size()> kWriters = {
    SaveTiffWithChoices, formats::WritePcx, formats::WriteBmp, formats::WriteGif};

// Runs the questions and the writer inside the open dialog.
void RunSave(PString& fileName, bool& changed) {
  const uint16_t photometric = store::ImageDesc.Photometric;
  int format = PreselectedFormat(photometric);
  if (!Choose(
          save_text::kFormatPrompt, false, kSaveFormats,
          [](const SaveFormat& f) { return f.choiceText; },
          [&](int i) { return FormatAvailable(i, photometric); }, format))
    return;
  SaveChoices.format = format;
  Echo(save_text::kFormatEcho, kSaveFormats[format].choiceText);
  // The format number is the index here, so kWriters must keep the order of kSaveFormats. Entry 0
  // is TIFF, which the test for the extra questions relies on.
  const ImageWriter writer = kWriters[static_cast<size_t>(format)];

  // The user edits a copy, so fileName stays as it was after Esc or a failed write.
  PString name = ProposedSaveName(fileName, format);
  if (!ui::AskFileName(name, true, store::ImageChannel)) return;
  // Done before the write, so the directory is remembered even when the TIFF questions are
  // cancelled or saving fails.
  RememberSaveDirectory(name);
  if (format == 0 && !AskTiffChoices()) return;

  ui::WriteLine(save_text::kSaving);
  // A pending colour correction becomes part of the image saved.
  changed = process::ApplyPendingCorrection();
  if (writer(name, store::ImageChannel)) {
    store::ImageModified = false;
    fileName = name;
  } else {
    ShowMessage(save_text::kSaveFailed, store::LastErrorText);
  }
}

}  // namespace

void SaveImageDialog(PString& fileName, bool& changed) {
  // Set first, so the caller gets a defined answer when the dialog is cancelled before the
  // correction step.
  changed = false;
  ui::DialogSave save;
  // 640 pixels with 8-pixel characters give 80 - 2 = 78 columns; 320 pixels give 38, which is
  // raised to 44.
  const int width = std::max(kDialogMinWidth, ui::ScreenWidth() / ui::CharWidth() - 2);
  ui::OpenDialog(save, save_text::kTitle, width, kDialogRows, true, store::ImageChannel);
  ui::UseDialogColour(ui::DialogColour::kText);
  ui::WriteLine(save_text::kEscHint);
  RunSave(fileName, changed);
  ui::CloseDialog(save);
}

}  // namespace ui
