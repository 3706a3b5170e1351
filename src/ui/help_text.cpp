/*
 * Writes two-column help lines into a dialog window and shows the key list for colour correction.
 * ShowColourHelp opens the window and sets the text alignment, then WriteHelpLines starts at the
 * current pen height and moves the pen below the text.
 */
#include "ui/help_text.h"

#include <iterator>

#include "display/draw_state.h"
#include "display/screen_state.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/keyboard.h"
#include "ui/dialog.h"

namespace ui {

void WriteHelpLines(const HelpLine* lines, size_t count, int labelColumns) {
  const display::Viewport v = display::GetViewSettings();
  const int x = v.x1 + 1;
  int y = display::Drawing.y;
  for (size_t i = 0; i < count; ++i) {
    if (!lines[i].label.empty()) {
      UseDialogColour(display::Screen.screenBits == 1 ? DialogColour::kText
                                                      : DialogColour::kTitleText);
      display::OutTextXY(x, y, lines[i].label);
    }
    UseDialogColour(DialogColour::kText);
    // The column is fixed and not measured from the label, so labels must stay shorter than
    // labelColumns. The longest here, such as "F9 F10", have 6 characters and leave two of the 8
    // columns free.
    display::OutTextXY(x + labelColumns * CharWidth(), y, lines[i].text);
    y += LineHeight();
  }
  display::MoveTo(x, y);
}

void ShowColourHelp() {
  const HelpLine lines[] = {{"F", "Farbkanal wählen"_cp437.Str()},
                            {"", ""},
                            {"+ -", "Heller bzw. dunkler"},
                            {"* /", "Mehr bzw. weniger Kontrast"},
                            {"", "(Tip: Numerischer Tastenblock)"},
                            {"", ""},
                            {"< >", "Gammaparameter senken/erhöhen"_cp437.Str()},
                            {"", ""},
                            {"F5 F6", "Min. Helligkeit senken/erhöhen"_cp437.Str()},
                            {"F7 F8", "Max. Helligkeit senken/erhöhen"_cp437.Str()},
                            {"", ""},
                            {"F9 F10", "Chrominanz senken/erhöhen"_cp437.Str()},
                            {"", ""},
                            {".", "Umschalten alte/neue Farbwerte"},
                            {"", ""},
                            {"Strg-L", "Farbkorrekturtabelle laden"},
                            {"Strg-S", "Farbkorrekturtabelle speichern"}};
  DialogSave save;
  // The 17 rows equal the number of entries in lines and must change with it. The longest
  // descriptions have 30 characters, which with the 8 label columns use 38 of the 39.
  OpenDialog(save, "Hilfestellung zur Farbanpassung", 39, 17, true, store::ImageChannel);
  display::SetTextJustify(0, 2);
  WriteHelpLines(lines, std::size(lines), 8);
  // Holds the window open; the key itself is discarded.
  store::ReadKeyNonZero();
  CloseDialog(save);
}

}  // namespace ui
