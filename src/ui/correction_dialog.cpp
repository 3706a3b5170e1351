#include "ui/correction_dialog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/draw_shape.h"
#include "display/graphics.h"
#include "display/render_image.h"
#include "display/screen_state.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/correction_preview.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "ui/colour_channel_menu.h"
#include "ui/correction_files.h"
#include "ui/correction_panels.h"
#include "ui/dialog.h"
#include "ui/help_text.h"

namespace ui {
namespace {

using process::CorrectionState;
using process::PreviewSize;
using store::PString;

constexpr std::array<std::string_view, 3> kButtons = {"OK (Enter)", "Abbruch (Esc)", "Hilfe (F1)"};

// Where the pieces of the window go. The preview sits at the left, the
// histogram panel and the values below it at the right, the buttons in a
// row underneath.
struct Layout {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int previewX = 0, previewY = 0;
  PreviewSize preview;
  int panelX = 0, panelY = 0, panelWidth = 0;
  int valuesX = 0, valuesY = 0;
  int buttonsX = 0, buttonsY = 0, buttonHeight = 0;
};

int ButtonWidth(std::string_view text) { return display::TextWidth(text) + 2 * CharWidth(); }

Layout PlanWindow() {
  const store::ImageDescRecord& d = store::ImageDesc;
  Layout l;
  const int margin = CharWidth();
  l.panelWidth = HistogramPanelWidth(display::Graphics.maxY);
  const int columnWidth = std::max(l.panelWidth, kValuePanelChars * CharWidth());
  const int columnHeight = l.panelWidth + margin + 3 * LineHeight();
  l.buttonHeight = CharHeight() + 8;
  int buttonsWidth = margin * static_cast<int>(kButtons.size() - 1);
  for (std::string_view text : kButtons) buttonsWidth += ButtonWidth(text);

  // The window's frame, title bar and margins around what it holds.
  const int frameWidth = 4, frameHeight = 4 + TitleBarHeight();
  const int roomWidth = ScreenWidth() - frameWidth - 3 * margin - columnWidth;
  const int roomHeight = ScreenHeight() - frameHeight - 3 * margin - l.buttonHeight;
  l.preview = process::FitPreview(process::PreviewSizeFor(d.Width, d.Height, d.BytesPerRow),
                                  roomWidth, roomHeight);

  const int clientWidth =
      std::max(3 * margin + l.preview.width + columnWidth, buttonsWidth + 2 * margin);
  const int clientHeight =
      3 * margin + std::max<int>(l.preview.height, columnHeight) + l.buttonHeight;
  const int width = std::min(clientWidth + frameWidth, ScreenWidth());
  const int height = std::min(clientHeight + frameHeight, ScreenHeight());
  l.x1 = (ScreenWidth() - width) / 2;
  l.y1 = (ScreenHeight() - height) / 2;
  l.x2 = l.x1 + width - 1;
  l.y2 = l.y1 + height - 1;

  const int clientX = l.x1 + 2, clientY = l.y1 + 2 + TitleBarHeight();
  l.previewX = clientX + margin;
  l.previewY = clientY + margin;
  l.panelX = l.previewX + l.preview.width + margin;
  l.panelY = l.previewY;
  l.valuesX = l.panelX;
  l.valuesY = l.panelY + l.panelWidth + margin;
  l.buttonsY = l.previewY + std::max<int>(l.preview.height, columnHeight) + margin;
  l.buttonsX = clientX + (clientWidth - buttonsWidth) / 2;
  return l;
}

void DrawButtons(const Layout& l) {
  int x = l.buttonsX;
  const int y2 = l.buttonsY + l.buttonHeight - 1;
  for (std::string_view text : kButtons) {
    const int x2 = x + ButtonWidth(text) - 1;
    if (display::Screen.screenBits == 1) {
      UseDialogColour(DialogColour::kText);
      display::Rectangle(x, l.buttonsY, x2, y2);
    } else {
      Frame(x, l.buttonsY, x2, y2, DialogColour::kLight, DialogColour::kDark, 2);
    }
    UseDialogColour(DialogColour::kText);
    display::OutTextXY(x + CharWidth(), l.buttonsY + 4, text);
    x = x2 + 1 + CharWidth();
  }
}

// The memory the dialog holds while it is open: the preview, and one row
// for reading the image and for showing a corrected preview row.
class PreviewBuffers {
 public:
  ~PreviewBuffers() {
    if (pixels_) store::FreeMem(pixels_);
    if (row_) store::FreeMem(row_);
  }
  // False with "Nicht genügend Speicher" when either cannot be had.
  bool Take(PreviewSize size) {
    const store::ImageDescRecord& d = store::ImageDesc;
    const uint32_t rowBytes = static_cast<uint32_t>(
        std::max<int64_t>({d.BytesPerRow, 3 * int64_t{d.Width}, 3 * int64_t{size.width}}));
    return store::TryGetMem(pixels_, static_cast<uint32_t>(3 * size.width * size.height)) &&
           store::TryGetMem(row_, rowBytes);
  }
  uint8_t* Pixels() const { return static_cast<uint8_t*>(pixels_); }
  uint8_t* Row() const { return static_cast<uint8_t*>(row_); }

 private:
  void* pixels_ = nullptr;
  void* row_ = nullptr;
};

class CorrectionWindow {
 public:
  CorrectionWindow(const Layout& layout, const PreviewBuffers& buffers)
      : l_(layout), buffers_(buffers), luma_(process::BuildLumaTables(7)) {}

  // The panels and the preview after the correction changed.
  void DrawChanges() {
    DrawHistogramPanel(l_.panelX, l_.panelY, l_.panelWidth, CorrectionState.histogramHeights.data(),
                       CorrectionState.tables, CorrectionState.mask);
    DrawValuePanel(l_.valuesX, l_.valuesY, CorrectionState.current, CorrectionState.mask);
    DrawPreview();
  }

  void DrawPreview() {
    const int32_t w = l_.preview.width;
    for (int32_t y = 0; y < l_.preview.height; ++y) {
      process::CorrectPreviewRow(buffers_.Pixels() + 3 * w * y, buffers_.Row(), w, usedMask,
                                 CorrectionState, luma_);
      display::PutImageRowAs(24, l_.previewX, l_.previewX + w - 1, l_.previewY + y, buffers_.Row());
    }
  }

  // The channels corrected so far in this dialog; Enter applies them.
  uint8_t usedMask = 0;

 private:
  const Layout& l_;
  const PreviewBuffers& buffers_;
  const process::LumaTables luma_;
};

// Channels whose correction is not neutral.
uint8_t CorrectedChannels() {
  uint8_t mask = 0;
  for (int ch = 0; ch < 3; ++ch)
    if (!(CorrectionState.current.channel[ch] == process::ChannelCorrection{}))
      mask = static_cast<uint8_t>(mask | 1 << ch);
  return mask;
}

// One step of a correction key; true when the correction changed.
bool StepNormalKey(uint8_t key) {
  switch (key) {
    case '+':
      return process::AdjustBrightness(+1);
    case '-':
      return process::AdjustBrightness(-1);
    case '*':
      return process::AdjustContrast(+1);
    case '/':
      return process::AdjustContrast(-1);
    case '<':
      return process::AdjustGamma(-1);
    case '>':
      return process::AdjustGamma(+1);
    case '.':
    case ',':
      return process::ToggleOldNew();
    default:
      return false;
  }
}

bool IsStepKey(uint8_t key) {
  return std::string_view("+-*/<>.,").find(key) != std::string_view::npos;
}

bool StepExtendedKey(uint8_t scan, bool& known) {
  namespace s = store::scan;
  known = scan >= s::kF5 && scan <= s::kF10;
  switch (scan) {
    case s::kF5:
      return process::AdjustMin(-1);
    case s::kF6:
      return process::AdjustMin(+1);
    case s::kF7:
      return process::AdjustMax(-1);
    case s::kF8:
      return process::AdjustMax(+1);
    case s::kF9:
      return process::AdjustChroma(-1);
    case s::kF10:
      return process::AdjustChroma(+1);
    default:
      return false;
  }
}

constexpr uint8_t kCtrlL = 12, kCtrlS = 19;

enum class Outcome : uint8_t { kApply, kCancel };

// Reads keys until Enter or Esc, redrawing after each change.
Outcome RunKeys(CorrectionWindow& window, const PString& imageFileName) {
  for (;;) {
    uint8_t key = store::ReadKeyHook();
    const bool extended = key == 0;
    if (extended) key = store::ReadKeyHook();
    bool changed = false;
    if (extended) {
      bool known = false;
      changed = StepExtendedKey(key, known);
      if (!known) ShowColourHelp();
    } else if (key == store::chr::kEnter) {
      return Outcome::kApply;
    } else if (key == store::chr::kEsc) {
      return Outcome::kCancel;
    } else if (IsStepKey(key)) {
      changed = StepNormalKey(key);
      window.usedMask |= CorrectionState.mask;
    } else if (store::UpCase(key) == 'F') {
      changed = ChooseChannel();
      window.usedMask |= CorrectionState.mask;
    } else if (key == kCtrlL) {
      if (LoadCorrectionDialog(imageFileName)) {
        window.usedMask |= CorrectedChannels();
        changed = true;
      }
    } else if (key == kCtrlS) {
      SaveCorrectionDialog(imageFileName);
    } else if (key != '~') {
      ShowColourHelp();
    }
    if (changed) window.DrawChanges();
  }
}

void ShowError() {
  char key = 1;
  MessageBox("", store::LastErrorText, key, true, store::ImageChannel);
}

}  // namespace

bool CorrectionDialog(const PString& imageFileName) {
  const store::ImageDescRecord& d = store::ImageDesc;
  // The preview and the tables work on rows of 8-bit R, G, B samples.
  if (d.Photometric != 2 || d.SamplesPerPixel != 3 || d.BitsPerSample != 8 || d.Width <= 0 ||
      d.Height <= 0) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    ShowError();
    return false;
  }
  const Layout layout = PlanWindow();
  PreviewBuffers buffers;
  if (!buffers.Take(layout.preview) ||
      !process::ReadPreview(layout.preview, buffers.Pixels(), buffers.Row())) {
    ShowError();
    return false;
  }
  // All three tables: the preview shows them with a chrominance, and a
  // channel not chosen yet may never have had its own built.
  process::BuildAllTables();
  DialogSave save;
  DrawWindow(save, "Farbkorrektur", layout.x1, layout.y1, layout.x2, layout.y2, true,
             store::ImageChannel);
  DrawButtons(layout);
  CorrectionWindow window(layout, buffers);
  window.usedMask = CorrectionState.mask;
  window.DrawPreview();
  // A channel chosen before is taken over; its histogram is made anew, as
  // the image may have changed since.
  if (CorrectionState.channelChosen) {
    BuildHistogramWindow();
  } else if (!ChooseChannel()) {
    process::ResetCorrection();
    CloseDialog(save);
    return false;
  }
  window.usedMask = CorrectionState.mask;
  window.DrawChanges();
  const Outcome outcome = RunKeys(window, imageFileName);
  CloseDialog(save);
  if (outcome == Outcome::kCancel) {
    process::ResetCorrection();
    return false;
  }
  CorrectionState.mask = window.usedMask;
  // A neutral correction changes no pixel: the image is left as it is.
  if (CorrectionState.current == process::ColourCorrection{}) {
    process::ResetCorrection();
    return false;
  }
  return ApplyCorrectionWindow();
}

}  // namespace ui
