/*
 * Draws windows over the graphics screen and undoes them from what the caller's DialogSave
 * recorded. DrawWindow notes the drawing state, saves the pixels underneath through an exchange
 * channel if asked, takes palette entries, and leaves the viewport on the client area; OpenDialog
 * only works out a centred rectangle for it. CloseDialog puts back pixels, palette and drawing
 * state, while LeaveOnScreen gives up the pixels and keeps the colours. The entries of the
 * innermost window live in one shared record and each save holds the outer window's, so nested
 * windows must end in reverse order.
 */
#include "ui/dialog.h"

#include <algorithm>

#include "display/adapters.h"
#include "display/draw_area.h"
#include "display/draw_shape.h"
#include "display/graphics.h"
#include "display/screen_state.h"
#include "display/text_draw.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace ui {
namespace {

using display::RgbColour;

constexpr std::array<RgbColour, kDialogColourCount> kColours = {{
    {0, 0, 0},        // text
    {96, 128, 192},   // title bar fill
    {176, 198, 255},  // title bar light edge
    {64, 85, 144},    // title bar dark edge, title shadow
    {176, 176, 176},  // window body
    {216, 216, 216},  // light edge
    {88, 88, 88},     // dark edge, disabled text
    {255, 255, 255},  // title text
}};

struct DialogState {
  // The palette entry each dialog colour took in the innermost open window.
  std::array<uint16_t, kDialogColourCount> entries{};
  // The sequence that varies colours made in place of a missing entry.
  uint32_t randomState = 0x2545F491u;
};

DialogState dialogs;

// Steps a linear congruential sequence, whose unsigned product wraps modulo 2^32, and reduces the
// upper 16 bits to 0 ... below - 1. below is the divisor and must be greater than 0.
int Random(int below) {
  dialogs.randomState = dialogs.randomState * 1103515245u + 12345u;
  return static_cast<int>((dialogs.randomState >> 16) % static_cast<uint32_t>(below));
}

bool PaletteScreen() { return display::Screen.screenBits > 1 && display::Screen.screenBits <= 8; }

// Takes the least sum of squared channel differences; on a tie the lowest index wins. The shadow
// palette is kept current by SetDacEntry, so entries already taken for a window count with their
// dialog colours.
uint16_t NearestEntry(RgbColour want) {
  const display::Palette256& p = display::Screen.shadowPalette;
  const int last = std::min<int>(display::Screen.colourMask, 255);
  uint16_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int i = 0; i <= last; ++i) {
    const int dr = p[i].r - want.r, dg = p[i].g - want.g, db = p[i].b - want.b;
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = static_cast<uint16_t>(i);
  }
  return best;
}

// Adds a random step from low to high, both included, and clamps to a byte: 176 with -4 and 3
// gives 172 ... 179.
uint8_t Shift(int value, int low, int high) {
  return static_cast<uint8_t>(std::clamp(value + low + Random(high - low + 1), 0, 255));
}

// Writes one DAC entry directly: the dialogs change the screen's colours
// even when the image itself is converted through another palette.
void SetDacEntry(uint16_t index, RgbColour rgb) {
  display::Screen.shadowPalette[index] = rgb;
  machine::Registers regs;
  // Video BIOS call that sets one DAC register: BX is its number, DH red, CH green, CL blue. The
  // DAC takes 6 bits per channel, hence the division by 4 (176 becomes 44); the shadow palette
  // keeps all 8.
  regs.ax = 0x1010;
  regs.bx = index;
  regs.dx = static_cast<uint16_t>((rgb.r / 4) << 8);
  regs.cx = static_cast<uint16_t>(((rgb.g / 4) << 8) | (rgb.b / 4));
  machine::Machine::Current().Intr(0x10, regs);
}

// Takes a palette entry for each dialog colour, recording what it held.
void TakeEntries(DialogSave& save) {
  // Saved ahead of the early return because closing a window copies it back on every kind of
  // screen.
  save.previousEntries = dialogs.entries;
  if (!PaletteScreen()) return;
  const uint16_t mask = display::Screen.colourMask;
  for (int c = 0; c < kDialogColourCount; ++c) {
    RgbColour want = kColours[c];
    uint16_t index = NearestEntry(want);
    int attempts = 0;
    // Looks only at slots filled in this round; those from c on still hold the outer window's
    // entries, which may be taken again.
    auto usedBefore = [&](uint16_t i) {
      return std::find(dialogs.entries.begin(), dialogs.entries.begin() + c, i) !=
             dialogs.entries.begin() + c;
    };
    while (usedBefore(index)) {
      ++attempts;
      // Two tries search near a slightly varied colour; after that the index itself moves on by 1,
      // then 2, then 3, wrapped by the mask. With a mask of 255, 254 leads to 255, 1 and 4.
      if (attempts <= 2) {
        want = {Shift(kColours[c].r, -4, 3), Shift(kColours[c].g, -2, 1),
                Shift(kColours[c].b, -8, 7)};
        index = NearestEntry(want);
      } else {
        index = static_cast<uint16_t>((index + attempts - 2) & mask);
      }
    }
    dialogs.entries[c] = index;
    // The old colour must be read before SetDacEntry overwrites the shadow palette, or closing
    // would bring back the dialog colour.
    save.paletteChanges.push_back({index, display::Screen.shadowPalette[index]});
    SetDacEntry(index, kColours[c]);
  }
}

void GiveBackEntries(DialogSave& save) {
  for (auto it = save.paletteChanges.rbegin(); it != save.paletteChanges.rend(); ++it)
    SetDacEntry(it->index, it->old);
  save.paletteChanges.clear();
  dialogs.entries = save.previousEntries;
}

// The pieces are views into text, which has to outlive them. Empty text gives one empty line, and
// a CR LF at the end adds an empty last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

}  // namespace

void ResetDialogState() { dialogs = DialogState{}; }

// Each pass draws one ring a pixel further in. Dark comes second, so the top right and bottom left
// corner pixels, which both colours cover, end up dark.
void Frame(int x1, int y1, int x2, int y2, DialogColour light, DialogColour dark, int width) {
  for (int i = 0; i < width; ++i) {
    UseDialogColour(light);
    display::Line(x1 + i, y1 + i, x2 - i, y1 + i);
    display::Line(x1 + i, y1 + i, x1 + i, y2 - i);
    UseDialogColour(dark);
    display::Line(x2 - i, y1 + i, x2 - i, y2 - i);
    display::Line(x1 + i, y2 - i, x2 - i, y2 - i);
  }
}

display::RgbColour DialogRgb(DialogColour colour) { return kColours[static_cast<int>(colour)]; }

// On palette screens the colour is looked up in the innermost window's entries, so DrawWindow has
// to have taken them first.
void UseDialogColour(DialogColour colour) {
  const int c = static_cast<int>(colour);
  if (display::Screen.screenBits == 1) {
    // Black and white only: body and title text white, everything else black.
    const bool white = colour == DialogColour::kBody || colour == DialogColour::kTitleText ||
                       colour == DialogColour::kLight;
    display::SetRgbColour(white ? RgbColour{255, 255, 255} : RgbColour{0, 0, 0});
  } else if (PaletteScreen()) {
    display::SetUiColour(dialogs.entries[c]);
  } else {
    display::SetRgbColour(kColours[c]);
  }
}

void RestoreColour(uint16_t index, display::RgbColour rgb) {
  if (PaletteScreen()) {
    display::SetUiColour(index);
  } else {
    display::SetRgbColour(rgb);
  }
}

int CharWidth() { return display::TextWidth("M"); }
int CharHeight() { return display::TextHeight("M"); }
int ScreenWidth() { return display::Graphics.maxX + 1; }
int ScreenHeight() { return display::Graphics.maxY + 1; }

// count must not be negative: the cast to size_t would turn it into a huge length.
void Beep(int count) { store::Write(std::string(static_cast<size_t>(count), '\a')); }

void ClearClientArea() {
  const display::Viewport v = display::GetViewSettings();
  UseDialogColour(DialogColour::kBody);
  display::Bar(v.x1, v.y1, v.x2, v.y2);
  display::MoveTo(v.x1 + 1, v.y1 + 1);
}

bool DrawWindow(DialogSave& save, std::string_view title, int x1, int y1, int x2, int y2,
                bool saveBackground, int channel) {
  save.viewport = display::GetViewSettings();
  save.penX = display::Drawing.x;
  save.penY = display::Drawing.y;
  save.colourIndex = display::Drawing.colourIndex;
  save.colourRgb = display::Drawing.colourRgb;
  save.text = display::GetTextSettings();
  save.x1 = x1, save.y1 = y1, save.x2 = x2, save.y2 = y2;
  save.channel = channel;
  save.saved = false;
  save.paletteChanges.clear();
  bool ok = true;
  // The whole screen becomes the viewport, because an outer window's client area would clip the
  // drawing.
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  if (saveBackground) {
    if (channel < 0 || channel >= store::kChannelCount || !store::Channels[channel].inUse) {
      ok = false;
    } else {
      store::ExchangeChannel& ch = store::Channels[channel];
      // Noted before SaveArea uses the channel, so that CloseDialog can seek back to where the
      // pixels begin.
      save.channelPos = ch.ChannelPos();
      save.saved = display::SaveArea(channel, x1, y1, x2, y2);
      if (!save.saved) {
        ch.ChannelSeek(save.channelPos);
        ok = false;
      }
    }
  }
  // Has to come before the first UseDialogColour, which reads the entries taken here.
  TakeEntries(save);
  display::SetTextJustify(0, 2);
  UseDialogColour(DialogColour::kBody);
  display::Bar(x1, y1, x2, y2);
  const bool mono = display::Screen.screenBits == 1;
  if (mono) {
    UseDialogColour(DialogColour::kText);
    display::Rectangle(x1, y1, x2, y2);
    display::Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
  } else {
    Frame(x1, y1, x2, y2, DialogColour::kLight, DialogColour::kDark, 2);
  }
  int clientTop = y1 + 2;
  if (!title.empty()) {
    // The bar starts inside the 2-pixel frame. With y1 = 100 and characters 8 high it is 14 rows,
    // 102 ... 115, the title stands at 105 and the client area begins at 116.
    const int barBottom = y1 + 2 + TitleBarHeight() - 1;
    UseDialogColour(DialogColour::kTitleFill);
    display::Bar(x1 + 2, y1 + 2, x2 - 2, barBottom);
    if (!mono)
      Frame(x1 + 2, y1 + 2, x2 - 2, barBottom, DialogColour::kTitleLight, DialogColour::kTitleDark,
            1);
    const int tx = (x1 + x2 + 1 - display::TextWidth(title)) / 2;
    const int ty = y1 + 2 + (TitleBarHeight() - CharHeight()) / 2;
    if (!mono) {
      UseDialogColour(DialogColour::kTitleDark);
      display::OutTextXY(tx + 1, ty + 1, title);
    }
    UseDialogColour(DialogColour::kTitleText);
    display::OutTextXY(tx, ty, title);
    clientTop = barBottom + 1;
  }
  display::SetViewPort(x1 + 2, clientTop, x2 - 2, y2 - 2, true);
  UseDialogColour(DialogColour::kText);
  display::MoveTo(x1 + 3, clientTop + 1);
  // A failed save does not stop the window: it is complete by now and shows the error text.
  // save.saved is false, so CloseDialog will not try to restore pixels.
  if (!ok) {
    display::OutTextXY(x1 + 3, clientTop + 1, store::LastErrorText);
    Beep(5);
  }
  return ok;
}

bool OpenDialog(DialogSave& save, std::string_view title, int widthChars, int rows,
                bool saveBackground, int channel) {
  const int cw = CharWidth(), ch = CharHeight();
  const int wide = std::max<int>(widthChars, static_cast<int>(title.size()) + 1);
  const int halfWidth = std::min(wide * cw / 2 + 1, ScreenWidth() / 2);
  const int lines = rows - (title.empty() ? 1 : 0);
  // Integer steps from left to right: characters 8 high and 4 lines give 10 * 4 / 2 + 8 + 2 = 30,
  // a window 60 pixels high. The cap keeps it on the screen.
  const int halfHeight = std::min(ch * 5 / 4 * lines / 2 + ch + 2, ScreenHeight() / 2);
  const int cx = ScreenWidth() / 2, cy = ScreenHeight() / 2;
  const bool ok = DrawWindow(save, title, cx - halfWidth, cy - halfHeight, cx + halfWidth - 1,
                             cy + halfHeight - 1, saveBackground, channel);
  const display::Viewport v = display::GetViewSettings();
  display::MoveTo(v.x1 + 1, v.y1 + 1);
  return ok;
}

void CloseDialog(DialogSave& save) {
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  if (save.saved) {
    store::ExchangeChannel& ch = store::Channels[save.channel];
    // The position is set twice: first to read the saved pixels from their start, then to leave
    // the channel where DrawWindow found it.
    ch.ChannelSeek(save.channelPos);
    if (!display::RestoreArea(save.channel, save.x1, save.y1, save.x2, save.y2)) Beep(3);
    ch.ChannelSeek(save.channelPos);
    save.saved = false;
  }
  // Comes after the pixels are back, so the window is not seen in the image's colours.
  GiveBackEntries(save);
  const display::Viewport& v = save.viewport;
  display::SetViewPort(v.x1, v.y1, v.x2, v.y2, v.clip);
  display::SetTextStyle(save.text.font, save.text.direction, save.text.size);
  display::SetTextJustify(save.text.horizontal, save.text.vertical);
  display::MoveTo(save.penX, save.penY);
  RestoreColour(save.colourIndex, save.colourRgb);
}

// Gives up the saved pixels by moving the channel back, and forgets the palette changes without
// undoing them, since the window left on the screen still needs its colours.
void LeaveOnScreen(DialogSave& save) {
  if (save.saved) store::Channels[save.channel].ChannelSeek(save.channelPos);
  save.saved = false;
  save.paletteChanges.clear();
  dialogs.entries = save.previousEntries;
  const display::Viewport& v = save.viewport;
  display::SetViewPort(v.x1, v.y1, v.x2, v.y2, v.clip);
  display::SetTextJustify(save.text.horizontal, save.text.vertical);
  display::MoveTo(save.penX, save.penY);
  RestoreColour(save.colourIndex, save.colourRgb);
}

void MessageBox(std::string_view title, std::string_view text, char& key, bool saveBackground,
                int channel) {
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t widest = title.size();
  for (std::string_view line : lines) widest = std::max(widest, line.size());
  DialogSave save;
  // The result is not needed: the box is drawn and waits for its key even when the background
  // could not be saved.
  OpenDialog(save, title, static_cast<int>(widest) + 1, static_cast<int>(lines.size()) + 1,
             saveBackground, channel);
  const display::Viewport v = display::GetViewSettings();
  int y = v.y1 + 1 + (v.y2 - v.y1 + 1 - static_cast<int>(lines.size()) * LineHeight()) / 2;
  UseDialogColour(DialogColour::kText);
  for (std::string_view line : lines) {
    display::OutTextXY((v.x1 + v.x2 + 1 - display::TextWidth(line)) / 2, y, line);
    y += LineHeight();
  }
  const char upper = store::UpCase(key);
  if (upper == 'J' || upper == 'N') {
    for (;;) {
      char k = static_cast<char>(store::ReadKeyNonZero());
      k = store::UpCase(k);
      // Esc leaves key as the caller set it, so the value passed in doubles as the default answer;
      // other keys are ignored here.
      if (k == 27) break;
      if (k == 'J' || k == 'N') {
        key = k;
        break;
      }
    }
  } else if (key != 0) {
    key = static_cast<char>(store::ReadKeyNonZero());
  }
  // A key of 0 skipped the reading above and is still 0, so the box stays. save ends with the
  // call, so the drawing state has to be put back now on either path.
  if (key != 0) {
    CloseDialog(save);
  } else {
    LeaveOnScreen(save);
  }
}

}  // namespace ui
