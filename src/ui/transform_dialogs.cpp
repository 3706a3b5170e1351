/*
 * Each command opens a window on the image channel, runs a process function on the image and
 * closes the window before an error is shown. ImageModified is set only after success. For a cut,
 * ChooseCutFrame has the user place two corners in screen pixels with TrackCorner and converts
 * them to image pixels through the view, and CutDialog passes that frame on.
 */
#include "ui/transform_dialogs.h"

#include <algorithm>
#include <string>

#include "display/graphics.h"
#include "display/render_image.h"
#include "machine/cp437.h"
#include "process/cut.h"
#include "process/image_rows.h"
#include "process/mirror.h"
#include "process/rotate.h"
#include "process/scale.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/frame_marks.h"
#include "ui/text_output.h"

namespace ui {

// Asked before a cut frame is chosen; a null pointer counts as not recording.
bool (*MacroRecordingHook)() = nullptr;

namespace {

constexpr char kAnyKey = 1;

void ShowError(std::string_view title) {
  char key = kAnyKey;
  MessageBox(title, store::LastErrorText, key, true, store::ImageChannel);
}

// Closes a command's window; the channel goes back behind the image, which
// may have moved while the window was open.
void CloseCommandWindow(DialogSave& save) {
  CloseDialog(save);
  // The seek comes last because CloseDialog works with the same channel and would move its
  // position again.
  process::SeekImageEnd();
}

// The three fields of the size and two of the resolution; false after Esc
// or a value of 0 or less in any of them.
bool AskPositive(std::string_view prompt, int32_t& value) {
  // value is both the proposal shown and the answer. A number of 0 or less ends the command like
  // Esc and is not asked for again.
  bool cancelled = false;
  InputLong(prompt, value, cancelled);
  return !cancelled && value > 0;
}

}  // namespace

bool ScaleDialog(bool resample) {
  store::ImageDescRecord& d = store::ImageDesc;
  DialogSave save;
  OpenDialog(save, resample ? "Resampling" : "Skalieren", 40, 9, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  // Resampling needs 8 bits per sample and a Photometric of 0 to 2. The test follows the opening,
  // so the reason can be shown in the command's own window.
  if (resample && (d.BitsPerSample != 8 || d.Photometric > 2)) {
    WriteLine("Dieser Bilddatentyp kann nur skaliert");
    WriteLine("werden. Konvertieren Sie bitte erst zu");
    WriteLine("Graustufen bzw. TrueColor.");
    PressAnyKey();
    CloseCommandWindow(save);
    return false;
  }
  WriteLine("Momentane Bildgröße: "_cp437.Str() + store::IntToStr(d.Width) + "x" +
            store::IntToStr(d.Height) + " Pixel");
  int32_t width = d.Width;
  bool ok = AskPositive("Neue Bildbreite", width);
  // Proposes the height that keeps the proportions: 640 x 480 with a new width of 320 gives 480 *
  // 320 / 640 = 240. The product is formed in 64 bits, and d.Width must not be 0.
  int32_t height = ok ? static_cast<int32_t>(int64_t{d.Height} * width / d.Width) : 0;
  ok = ok && AskPositive("Neue Bildhöhe  "_cp437, height);
  // The fraction is cut to a whole number. A denominator of 0 gives the proposal 0, which the user
  // has to replace, because 0 counts as a cancel.
  int32_t horizontal = d.XResDen != 0 ? d.XResNum / d.XResDen : 0;
  int32_t vertical = 0;
  if (ok) {
    WriteLine("");
    WriteLine("Auflösung [Pixel/Zoll]:"_cp437);
    ok = AskPositive("Horizontal", horizontal);
  }
  // The vertical proposal follows the horizontal answer: with 300 by 150 stored and 200 entered,
  // it is 150 * 200 / 300 = 100. If the old values would lead to a division by zero, the
  // horizontal value is proposed.
  if (ok) {
    // Left to right in 32-bit integers, keeping the ratio of the two.
    vertical = d.YResDen != 0 && d.XResNum != 0
                   ? static_cast<int32_t>(int64_t{d.YResNum} * horizontal / d.YResDen * d.XResDen /
                                          d.XResNum)
                   : horizontal;
    ok = AskPositive("Vertikal  ", vertical);
  }
  // The image description has not been changed up to here, so cancelling leaves size and
  // resolution as they were.
  if (!ok) {
    CloseCommandWindow(save);
    return false;
  }
  d.XResNum = horizontal, d.XResDen = 1;
  d.YResNum = vertical, d.YResDen = 1;
  // With the size unchanged no pixel work is needed, but the image still counts as modified
  // because its resolution may be new.
  bool done = width == d.Width && height == d.Height;
  if (!done) {
    done =
        resample ? process::ResampleImage(d, width, height) : process::ScaleImage(d, width, height);
  }
  CloseCommandWindow(save);
  if (!done) {
    ShowError(resample ? "Resampling" : "Skalieren");
    return false;
  }
  store::ImageModified = true;
  return true;
}

bool RotateDialog(int angleCode) {
  DialogSave save;
  OpenDialog(save, "Rotation", 20, 2, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  const bool done = process::RotateImage(angleCode, store::ImageDesc);
  CloseCommandWindow(save);
  if (!done) {
    ShowError("Rotation");
    return false;
  }
  store::ImageModified = true;
  return true;
}

bool MirrorDialog(int direction) {
  // Built once, since the window and a later error message both carry it.
  const std::string title =
      std::string("Spiegelung ") + (direction == 0 ? "horizontal" : "vertikal");
  DialogSave save;
  OpenDialog(save, title, 24, 2, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  // Direction 0 mirrors within the rows; any other value exchanges the rows.
  const bool done =
      direction == 0 ? process::MirrorRows(store::ImageDesc) : process::FlipRows(store::ImageDesc);
  CloseCommandWindow(save);
  if (!done) {
    ShowError(title);
    return false;
  }
  store::ImageModified = true;
  return true;
}

namespace {

// The image pixel under a screen position of the view.
int32_t ImageColumn(const display::ImageView& v, int x) {
  // With DestX 100, DestWidth 200, SourceWidth 400 and SourceLeft 50, screen column 150 gives 50 *
  // 400 / 200 = 100 and so image column 150. The lower limit of 1 prevents a division by zero, and
  // the result is kept inside the image.
  const int64_t offset = int64_t{x - v.DestX} * v.SourceWidth / std::max<int>(v.DestWidth, 1);
  return static_cast<int32_t>(
      std::clamp<int64_t>(v.SourceLeft + offset, 0, store::ImageDesc.Width - 1));
}
int32_t ImageRow(const display::ImageView& v, int y) {
  const int64_t offset = int64_t{y - v.DestY} * v.SourceHeight / std::max<int>(v.DestHeight, 1);
  return static_cast<int32_t>(
      std::clamp<int64_t>(v.SourceTop + offset, 0, store::ImageDesc.Height - 1));
}

void ShowCutHelp() {
  DialogSave save;
  OpenDialog(save, "Ausschneiden", 39, 7, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  WriteLine("Bewegen mit \x1B\x1A\x18\x19, Pos1, Ende, Bild\x18\x19");
  WriteLine("bzw. der Maus, Beschleunigung mit");
  WriteLine("[Shift]-Taste, Ecke bestätigen mit"_cp437);
  WriteLine("[Enter]/linkem Mausknopf.");
  WriteLine("Abbruch mit [Esc].");
  PressAnyKey();
  CloseCommandWindow(save);
}

void WarnAboutShift() {
  DialogSave save;
  OpenDialog(save, "(Makrorecorder)", 40, 4, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  WriteLine("Während der Makroaufzeichnung beim Aus-"_cp437);
  WriteLine("schneiden nicht die Shift-Taste verwenden!");
  PressAnyKey();
  CloseCommandWindow(save);
}

// The corner positions in image pixels on a line at the foot of the screen.
void ShowCorners(const display::ImageView& v, int x1, int y1, int x2, int y2, bool second) {
  std::string text = store::IntToStr(ImageColumn(v, x1)) + "," + store::IntToStr(ImageRow(v, y1));
  if (second)
    text += " - " + store::IntToStr(ImageColumn(v, x2)) + "," + store::IntToStr(ImageRow(v, y2));
  // WriteOpaque paints only the width of its own text, so the blanks cover digits left from a
  // longer line.
  text += "          ";
  // The line stands at the foot of the whole screen, so the viewport is set to the full screen
  // first; it is not set back here.
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  UseDialogColour(DialogColour::kText);
  WriteOpaque(0, ScreenHeight() - CharHeight(), text);
}

// Moves one corner until Enter or Esc; with `anchor`, the frame from the
// anchor to the corner is shown, and the anchor moves with the image when
// the view scrolls.
uint8_t TrackCorner(display::ImageView& v, int& x, int& y, int* anchorX, int* anchorY) {
  const int left = v.DestX, top = v.DestY;
  // The last column and row still belong to the view, hence the - 1.
  const int right = v.DestX + v.DestWidth - 1, bottom = v.DestY + v.DestHeight - 1;
  for (;;) {
    // Without an anchor the corner is passed twice and the second pair is not shown.
    ShowCorners(v, anchorX ? *anchorX : x, anchorY ? *anchorY : y, x, y, anchorX != nullptr);
    if (anchorX) {
      FrameMark(*anchorX, *anchorY, x, y, 1, true);
    } else {
      CrossHair(x, y, left, top, right, bottom, 1, true);
    }
    int32_t shiftX = 0, shiftY = 0;
    uint8_t key = 0;
    bool scrolled = false;
    TrackCursor(x, y, left, top, right, bottom, store::ImageDesc.Width, store::ImageDesc.Height,
                v.SourceLeft, v.SourceTop, v.SourceWidth, v.SourceHeight, shiftX, shiftY, key,
                scrolled);
    // The shift is in image pixels and is converted with the view's scale, so that the anchor
    // stays on the same image point. With DestWidth 200 and SourceWidth 400, a shift of 40 moves
    // it 20 screen pixels to the left.
    if (scrolled) {
      if (anchorX) {
        *anchorX -= static_cast<int>(int64_t{shiftX} * v.DestWidth / std::max(v.SourceWidth, 1));
        *anchorY -= static_cast<int>(int64_t{shiftY} * v.DestHeight / std::max(v.SourceHeight, 1));
      }
      display::DrawImageView(v, false);
    }
    // These are the codes of Enter and Esc; after any other key the marks are drawn again and
    // tracking goes on.
    if (key == 13 || key == 27) return key;
  }
}

}  // namespace

bool ChooseCutFrame(display::ImageView& view, int32_t& left, int32_t& top, int32_t& width,
                    int32_t& height) {
  if (MacroRecordingHook && MacroRecordingHook()) WarnAboutShift();
  ShowCutHelp();
  // A reference and not a copy: scrolling changes the view, and the conversions below need its
  // latest state.
  const display::ImageView& v = view;
  int x1 = v.DestX + v.DestWidth / 2, y1 = v.DestY + v.DestHeight / 2;
  if (TrackCorner(view, x1, y1, nullptr, nullptr) != 13) return false;
  const int right = v.DestX + v.DestWidth - 1, bottom = v.DestY + v.DestHeight - 1;
  // The second corner starts halfway between the first and the lower right edge: x1 = 320 and
  // right = 639 give 479.
  int x2 = (x1 + right) / 2, y2 = (y1 + bottom) / 2;
  if (TrackCorner(view, x2, y2, &x1, &y1) != 13) return false;
  // Both corners are converted only now. The first was moved along with each scroll, so its screen
  // position fits the view as it finally stands.
  int32_t c1 = ImageColumn(v, x1), r1 = ImageRow(v, y1);
  int32_t c2 = ImageColumn(v, x2), r2 = ImageRow(v, y2);
  // The second corner may lie left of or above the first, so the pairs are put in order. Both
  // corner pixels belong to the frame: columns 19 and 10 give left 10 and width 10, and the same
  // point twice gives 1 x 1.
  if (c2 < c1) std::swap(c1, c2);
  if (r2 < r1) std::swap(r1, r2);
  left = c1, top = r1, width = c2 - c1 + 1, height = r2 - r1 + 1;
  return true;
}

bool CutDialog(display::ImageView& view) {
  int32_t left = 0, top = 0, width = 0, height = 0;
  // No window is open yet at this point, so a cancelled choice needs no closing.
  if (!ChooseCutFrame(view, left, top, width, height)) return false;
  DialogSave save;
  OpenDialog(save, "Ausschneiden", 32, 2, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  WriteLine("Rahmen wird ausgeschnitten...");
  const bool done = process::CutImage(store::ImageChannel, left, top, width, height);
  CloseCommandWindow(save);
  if (!done) {
    ShowError("Ausschneiden");
    return false;
  }
  store::ImageModified = true;
  return true;
}

}  // namespace ui
