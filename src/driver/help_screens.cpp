/*
 * Draws the key help and the program information as dialogs over the image. Each function opens a
 * dialog, writes its text, waits for a fresh key and closes the dialog again with the same save
 * record. The key help shows two pages one after the other in a single window. WritePlain begins
 * at the current drawing position and leaves it below its last line, so the order of the calls
 * decides the layout.
 */
#include "driver/help_screens.h"

#include <string_view>

#include "display/adapters.h"
#include "display/draw_state.h"
#include "display/screen_state.h"
#include "display/text_draw.h"
#include "driver/load_and_view.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/help_text.h"

namespace driver {
namespace {

// Plain lines without a label column.
void WritePlain(const store::PString* lines, size_t count) {
  const display::Viewport v = display::GetViewSettings();
  int y = display::Drawing.y;
  ui::UseDialogColour(ui::DialogColour::kText);
  for (size_t i = 0; i < count; ++i) {
    display::OutTextXY(v.x1 + 1, y, lines[i]);
    y += ui::LineHeight();
  }
  // Moves the drawing position below the block, since OutTextXY was given its own y and the next
  // WritePlain starts from Drawing.y.
  display::MoveTo(v.x1 + 1, y);
}

// An extended key arrives as 0 followed by its scan code, so a 0 makes the loop take the second
// byte at once and no half key stays behind.
void DiscardKeys() {
  while (store::KeyPressedHook()) {
    if (store::ReadKeyHook() == 0) store::ReadKeyHook();
  }
}

// Waiting keys go first; otherwise a key typed ahead would turn the page before it could be read.
void AwaitKey() {
  DiscardKeys();
  store::ReadKeyNonZero();
}

}  // namespace

void ShowKeyHelp() {
  const ui::HelpLine menus[] = {{"Enter", "Hauptmenü (auch l. Maustaste)"_cp437.Str()},
                                {"Alt-D", "Untermenü Dateifunktionen"_cp437.Str()},
                                {"Alt-B", "Untermenü Bearbeitung"_cp437.Str()},
                                {"Alt-T", "Untermenü Transformation"_cp437.Str()},
                                {"Alt-A", "Untermenü Ansicht"_cp437.Str()},
                                {"", ""}};
  const store::PString more[] = {"Weitere Kurzbefehlstasten werden",
                                 "jeweils in den Untermenüs angezeigt."_cp437.Str(),
                                 "",
                                 "Mausbewegungen entspr. Cursortasten,",
                                 "Maustaste links  = Enter (OK),",
                                 "Maustaste rechts = Esc   (Abbruch)",
                                 ""};
  // These labels use CP437 glyphs from the control code range, so they are spelled out as char
  // arrays, each with its own closing 0.
  static const char kArrows[] = {0x1B, 0x18, 0x19, 0x1A, 0};
  static const char kPageUp[] = {'B', 'i', 'l', 'd', 0x18, 0};
  static const char kPageDown[] = {'B', 'i', 'l', 'd', 0x19, 0};
  const ui::HelpLine panning[] = {{kArrows, "Bildausschnitt verschieben"},
                                  {"", "(kleine Schritte mit [Strg])"},
                                  {"Pos1", "zum linken Rand"},
                                  {"Ende", "zum rechten Rand"},
                                  {kPageUp, "eine Bildschirmseite aufwärts"_cp437.Str()},
                                  {kPageDown, "eine Bildschirmseite abwärts"_cp437.Str()},
                                  {"", "(oberer/unterer Rand m. [Strg])"},
                                  {"0", "Bildgröße auf Schirm anpassen"_cp437.Str()},
                                  {"1..9", "Zoom Out (1:1 bis 1:9)"},
                                  {"Alt-1..", ""},
                                  {" Alt-9", "Zoom In  (1:1 bis 9:1)"}};
  ui::DialogSave save;
  ui::OpenDialog(save, "Hilfestellung", 38, 12, true, store::ImageChannel);
  // As in the BGI, 0 and 2 mean left and top: the given point is the upper left corner of the
  // text.
  display::SetTextJustify(0, 2);
  ui::WriteHelpLines(menus, std::size(menus), 7);
  WritePlain(more, std::size(more));
  AwaitKey();
  // The second page reuses the open window, so the first page has to be wiped before the heading
  // is written.
  ui::ClearClientArea();
  const store::PString heading[] = {"Bei Überschreiten der Schirmauflösung:"_cp437.Str()};
  WritePlain(heading, 1);
  ui::WriteHelpLines(panning, std::size(panning), 7);
  AwaitKey();
  ui::CloseDialog(save);
}

store::PString VideoModeText() {
  // The shift is done in 64 bits because a depth of 32 would not fit a 32-bit value. Depth 8 gives
  // 256, depth 24 gives 16777216.
  const uint64_t colours = uint64_t{1} << display::CurrentMode.Depth();
  return std::to_string(ui::ScreenWidth()) + "x" + std::to_string(ui::ScreenHeight()) + "x" +
         std::to_string(colours);
}

void ShowProgramInfo() {
  ui::DialogSave save;
  ui::OpenDialog(save, "Programminformation", 40, 10, true, store::ImageChannel);
  display::SetTextJustify(0, 2);
  const display::Viewport v = display::GetViewSettings();
  const int x = v.x1 + ui::CharWidth();
  int y = v.y1 + ui::CharHeight() / 2;
  // The two empty strings still advance y, so the video mode stands three line heights below the
  // title.
  const store::PString lines[] = {store::PString(kProgramTitle) + " Version " + kProgramVersion, "",
                                  "", "Momentaner Videomodus: " + VideoModeText()};
  ui::UseDialogColour(ui::DialogColour::kText);
  for (const store::PString& line : lines) {
    display::OutTextXY(x, y, line);
    y += ui::LineHeight();
  }
  AwaitKey();
  ui::CloseDialog(save);
}

}  // namespace driver
