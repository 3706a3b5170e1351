// Dialog windows drawn over the graphics screen: the dialog colours and the
// palette entries they take, windows that save what lies under them through
// an exchange channel and give it back when closed, and message boxes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/draw_state.h"
#include "store/pstring.h"

namespace ui {

using store::PString;

enum class DialogColour : uint8_t {
  kText,
  kTitleFill,
  kTitleLight,
  kTitleDark,  // also the title's shadow
  kBody,
  kLight,  // also the edge of disabled items
  kDark,   // also the text of disabled items
  kTitleText,
};
inline constexpr int kDialogColourCount = 8;

// The RGB value of each dialog colour.
display::RgbColour DialogRgb(DialogColour colour);
// Makes a dialog colour the drawing colour (its palette entry on palette
// screens, black or white on 1-bit screens).
void UseDialogColour(DialogColour colour);
// A frame `width` pixels wide inside the rectangle: light on the left and
// top, dark on the right and bottom (raised when light is the lighter).
void Frame(int x1, int y1, int x2, int y2, DialogColour light, DialogColour dark, int width);

struct PaletteChange {
  uint16_t index = 0;
  display::RgbColour old{};
};

struct DialogSave {
  display::Viewport viewport;
  int16_t penX = 0, penY = 0;
  uint16_t colourIndex = 0;
  display::RgbColour colourRgb{};
  display::TextSettings text;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int channel = -1;
  int32_t channelPos = 0;
  bool saved = false;
  std::vector<PaletteChange> paletteChanges;
  std::array<uint16_t, kDialogColourCount> previousEntries{};
};

// No window open and the colour variation's sequence from its start, as
// when the program starts.
void ResetDialogState();

// Makes a colour saved from the drawing state current again.
void RestoreColour(uint16_t index, display::RgbColour rgb);

// Width and height of "M" in the current font; a text line and a title bar.
int CharWidth();
int CharHeight();
inline int LineHeight() { return CharHeight() * 5 / 4; }
inline int TitleBarHeight() { return CharHeight() * 7 / 4; }
int ScreenWidth();
int ScreenHeight();

bool OpenDialog(DialogSave& save, std::string_view title, int widthChars, int rows,
                bool saveBackground, int channel);
// False when the background could not be saved (the window is drawn).
bool DrawWindow(DialogSave& save, std::string_view title, int x1, int y1, int x2, int y2,
                bool saveBackground, int channel);
void CloseDialog(DialogSave& save);
// Ends a window without restoring the screen under it: it stays until it
// is drawn over (its palette entries stay too, until the image's palette is
// loaded again).
void LeaveOnScreen(DialogSave& save);

// Text with CR LF line breaks, centred line by line. key: "J"/"N" waits
// for J, N or Esc (upper-cased; Esc leaves key); another non-zero value
// reads one key (the scan code of an extended one); 0 reads nothing.
void MessageBox(std::string_view title, std::string_view text, char& key, bool saveBackground,
                int channel);

// Clears the current viewport with the window body colour.
void ClearClientArea();

// Writes five BEL characters (the failure signal of the dialogs).
void Beep(int count);

}  // namespace ui
