/*
 * Runs the whole-image conversions, each inside a window that explains it, checks that the image
 * format suits it, asks for a value where one is needed and then calls the process function. The
 * functions share the image descriptor and the palette in the store. A pending colour correction
 * is applied before a conversion that reads colours or grey levels, so the result matches what is
 * shown. ImageModified is set only at the successful end, never on a cancel or a failure.
 */
#include "ui/convert_dialogs.h"

#include <algorithm>
#include <string_view>

#include "display/palette.h"
#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/colour_correction_apply.h"
#include "process/convert.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/text_output.h"

namespace ui {

// Starts above every possible index, so the first edit proposes the highest entry of the palette:
// with a MaxSampleValue of 15, min(32767, 15) gives 15.
int LastPaletteIndex = 32767;

namespace {

// A command's window; closing it leaves the channel behind the image.
class CommandWindow {
 public:
  CommandWindow(std::string_view title, int width, int rows) {
    OpenDialog(save_, title, width, rows, true, store::ImageChannel);
    UseDialogColour(DialogColour::kText);
  }
  ~CommandWindow() {
    CloseDialog(save_);
    process::SeekImageEnd();
  }

 private:
  DialogSave save_;
};

// The failure text and a key inside the open window.
bool Failed() {
  WriteLine(store::LastErrorText);
  PressAnyKey();
  return false;
}

// Called only after the data has really changed; it returns true so that a dialog can end with it.
bool Changed() {
  store::ImageModified = true;
  return true;
}

}  // namespace

bool ReduceNoiseDialog() {
  CommandWindow window("Bildrauschen verringern", 40, 11);
  WriteLine("Nullsetzen einiger LSBs (least-");
  WriteLine("significant bits) ermöglicht insbes."_cp437);
  WriteLine("bei gescannten Bildern erheblich");
  WriteLine("bessere Kompressionsraten ohne");
  WriteLine("nennenswerte Qualitätsverluste."_cp437);
  WriteLine("");
  const store::ImageDescRecord& d = store::ImageDesc;
  // Photometric 0 to 2 with 8 bits per sample passes; palette images (3) are refused, since their
  // samples are indices and not intensities.
  if (d.BitsPerSample != 8 || d.Photometric > 2) {
    WriteLine("Funktion ist nur mit 8 Bit-Graustufen");
    WriteLine("oder 24 Bit RGB-Daten möglich."_cp437);
    PressAnyKey();
    return false;
  }
  WriteLine("(mögl. Eingabe: 1 bis 7; 0=Abbruch!)"_cp437);
  int32_t n = 0;
  bool cancelled = false;
  InputLong("Wieviele LSBs nullsetzen", n, cancelled);
  // The preset 0 falls outside the range too, so confirming it unchanged cancels like Esc.
  if (cancelled || n < 1 || n > 7) return false;
  WriteLine("Bild wird bearbeitet...");
  if (!process::ClearLowBits(store::ImageDesc, static_cast<int>(n))) {
    char key = 1;
    MessageBox("Bits nullsetzen", store::LastErrorText, key, true, store::ImageChannel);
    return false;
  }
  return Changed();
}

bool InvertDialog() {
  CommandWindow window("Bild invertieren", 24, 2);
  WriteLine("Moment bitte...");
  if (!process::InvertImage(store::ImageDesc)) return Failed();
  return Changed();
}

bool ToGreyDialog() {
  CommandWindow window("Wandeln zu Graustufen", 40, 11);
  WriteLine("Diese Funktion dient zum Umwandeln");
  WriteLine("von Bitmaps mit einem Halbtonraster");
  WriteLine("oder farbigen Bitmaps in Bilder mit");
  WriteLine("256 Graustufen. Die Umwandlung zu 16");
  WriteLine("Graustufen erreichen Sie über die"_cp437);
  WriteLine("Funktion \"Farbreduktion\".");
  WriteLine("");
  store::ImageDescRecord& d = store::ImageDesc;
  if (d.BitsPerSample == 1) {
    WriteLine("Anzahl der Rasterlinien je Grauwert");
    int32_t n = 6;
    bool cancelled = false;
    InputLong("(mögl. Werte: 4, 6 und 8)"_cp437, n, cancelled);
    // A number other than 4, 6 or 8 ends the dialog without asking again. Up to here the image is
    // untouched; the pending correction is applied only once the input is accepted.
    if (cancelled || (n != 4 && n != 6 && n != 8)) return false;
    WriteLine("Bild wird bearbeitet...");
    process::ApplyPendingCorrection();
    if (!process::HalftoneToGrey(d, static_cast<int>(n))) return Failed();
    return Changed();
  }
  if (d.Photometric <= 1) {
    WriteLine("Bilddaten liegen bereits als");
    WriteLine("Graustufen vor.");
    PressAnyKey();
    return false;
  }
  WriteLine("Moment bitte...");
  // The grey levels are those of the colours the correction shows.
  process::ApplyPendingCorrection();
  if (!process::ColourToGrey(d)) return Failed();
  return Changed();
}

bool ToTrueColourDialog() {
  CommandWindow window("Konvertierung zu 24 Bit Truecolor", 40, 3);
  if (store::ImageDesc.Photometric == 2) {
    WriteLine("Daten sind bereits im 24 Bit Format.");
    PressAnyKey();
    return false;
  }
  WriteLine("Moment bitte...");
  process::ApplyPendingCorrection();
  if (!process::ToTrueColour(store::ImageDesc)) return Failed();
  // The colours written are the corrected ones; what is left of the
  // correction (a chrominance alone) goes.
  process::ResetCorrection();
  // Comes after the reset, and neither is reached when the conversion fails: the window then
  // closes with the correction state not reset here.
  process::SaveUnchangedPalette();
  return Changed();
}

bool EditPaletteDialog() {
  CommandWindow window("Palette editieren ", 32, 6);
  const store::ImageDescRecord& d = store::ImageDesc;
  if (d.Photometric != 3) {
    WriteLine("Nur mit Paletten-Farbbildern möglich."_cp437);
    PressAnyKey();
    return false;
  }
  WriteLine("Abbruch mit [Esc]");
  // Limits the index to the values a sample can take, and to 255 when MaxSampleValue is larger.
  const int highest = std::min<int>(d.MaxSampleValue, 255);
  int32_t index = std::min(LastPaletteIndex, highest);
  bool cancelled = false;
  // An index out of range is asked for again, with the rejected number still in the variable; only
  // a cancel leaves without a valid index.
  do {
    InputLong("Palettenindex", index, cancelled);
    if (cancelled) return false;
  } while (index > highest || index < 0);
  LastPaletteIndex = index;
  store::Rgb& entry = store::Palette[static_cast<size_t>(index)];
  static const PString labels[3] = {"Rot", "Grün"_cp437.Str(), "Blau"};
  // Pointers into the palette entry itself: each accepted component is stored at once, without a
  // copy that could be rolled back.
  uint8_t* components[3] = {&entry.r, &entry.g, &entry.b};
  bool changed = false;
  for (int c = 0; c < 3; ++c) {
    int32_t value = *components[c];
    do {
      InputLong(labels[c], value, cancelled);
      // Leaves only the inner loop; the second test below ends the loop over the components.
      if (cancelled) break;
    } while (value >= 256 || value < 0);
    if (cancelled) break;
    *components[c] = static_cast<uint8_t>(value);
    // Set for every confirmed component, even one with its old value. Esc at green therefore keeps
    // the red already entered, and the dialog still reports a change.
    changed = true;
  }
  if (!changed) return false;
  display::SetPaletteEntry(static_cast<uint16_t>(index), entry.r, entry.g, entry.b);
  return Changed();
}

}  // namespace ui
