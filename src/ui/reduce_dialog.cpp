/*
 * Runs the dialogs that reduce an RGB image to a palette and that save the current palette to a
 * file. ReduceDialog checks the image, opens the window and leaves the questions and the
 * conversion to RunReduce. The answers are kept in process::ReduceSettings, which supplies the
 * presets the next time. Esc ends the questions at any point without converting, but answers
 * already stored there stay.
 */
#include "ui/reduce_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "machine/cp437.h"
#include "process/colour_correction_apply.h"
#include "process/colour_reduce.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/menu.h"
#include "ui/text_output.h"

namespace ui {
namespace {

using process::ReduceSettings;
using store::PString;

constexpr char kAnyKey = 1;

void ShowMessage(std::string_view title, std::string_view text) {
  char key = kAnyKey;
  MessageBox(title, text, key, true, store::ImageChannel);
}

// The image file's drive, directory and name with ".PAL".
PString WithPalExtension(const PString& fileName) {
  PString directory, name, extension;
  store::SplitPath(fileName, directory, name, extension);
  return directory + name + ".PAL";
}

// The search starts at the last colon or backslash, so a dot in a directory name doesn't count:
// "C:\A.B\MAP" becomes "C:\A.B\MAP.PAL", while "MAP.COL" stays as it is.
void AddPalWhenNoDot(PString& name) {
  const size_t cut = name.find_last_of(":\\");
  if (name.find('.', cut == PString::npos ? 0 : cut) == PString::npos) name += ".PAL";
}

// A vertical menu under a prompt; the choice is echoed as "prompt: text".
template <size_t n>
bool ChooseEchoed(std::string_view prompt, const std::array<std::string_view, n>& texts,
                  int& selection) {
  std::array<PString, n> items;
  std::array<uint8_t, n> enabled;
  enabled.fill(1);
  int width = 0;
  for (size_t i = 0; i < n; ++i) {
    items[i] = PString(texts[i]);
    // Measured without the hot letter marks. For kDiffusions the longest text has 20 characters,
    // which makes the width 22.
    width = std::max<int>(width, static_cast<int>(ItemDisplayText(items[i]).size()) + 2);
  }
  if (!ChoiceDialog("", prompt, true, static_cast<int>(n), enabled.data(), items.data(), width,
                    selection, store::ImageChannel))
    return false;
  WriteLine(PString(prompt) + ": " + ItemDisplayText(items[selection]));
  return true;
}

// Colour count and start index for the adaptive and external methods;
// false after Esc.
bool AskCountAndStart() {
  WriteLine("Hinweis: Bei Farbanzahl <= 240 (Startfarbe wählbar)"_cp437);
  WriteLine("erfolgt Hinzunahme einer Systempalette."_cp437);
  for (;;) {
    bool cancelled = false;
    // The presets are cut to the valid range, since the stored values need not fit this question.
    // A rejected entry starts the loop again from the stored settings, not from what was typed.
    uint16_t count = std::min<uint16_t>(ReduceSettings.colourCount, 256);
    InputWord("Farbanzahl (max. 256)", count, cancelled);
    if (cancelled) return false;
    if (count < 1 || count > 256) continue;
    // The colours must end within the 256 palette entries: with a count of 200 the highest start
    // index is 56.
    uint16_t start = std::min<uint16_t>(ReduceSettings.startIndex, 256 - count);
    if (count < 256) {
      InputWord("Palettenindex der ersten Farbe", start, cancelled);
      if (cancelled) return false;
    } else {
      // With all 256 entries in use only index 0 is possible, so there is nothing to ask.
      start = 0;
    }
    // An entry such as count 200 and start 60 would reach 260, so both questions are asked again.
    if (start + count > 256) continue;
    ReduceSettings.colourCount = count;
    ReduceSettings.startIndex = start;
    return true;
  }
}

inline constexpr auto kPopularity = "<P>opularität"_cp437;
// The index of an entry is cast to process::PaletteMethod and stored in ReduceSettings, so the
// order here must follow that enumeration.
constexpr std::array<std::string_view, 8> kMethods = {"<3>-3-2",
                                                      "<E>xtern",
                                                      kPopularity,
                                                      "<M>edian Cut",
                                                      "16 Farben (<S>ystem)",
                                                      "16 Farben (<W>indows)",
                                                      "16 Farben (<A>daptiv)",
                                                      "16 <G>raustufen"};
// Indexed by process::Diffusion in the same way.
constexpr std::array<std::string_view, 4> kDiffusions = {
    "<K>eine", "<F>loyd-Steinberg", "<M>odif. Floyd-Steinb.", "<Z>ick Zack Floyd-St."};

// Sets changed as soon as a pending correction has been applied, even if ReduceImage fails
// afterwards, because the image then already differs. Leaving at a question doesn't touch it.
void RunReduce(bool& changed) {
  int method = ReduceSettings.method;
  if (!ChooseEchoed("Palettenermittlung", kMethods, method)) return;
  const auto code = static_cast<process::PaletteMethod>(method);
  if (code == process::PaletteMethod::kExternal || code == process::PaletteMethod::kPopularity ||
      code == process::PaletteMethod::kMedianCut) {
    if (!AskCountAndStart()) return;
  }
  if (code == process::PaletteMethod::kExternal) {
    PString name = ReduceSettings.paletteFile;
    if (!AskFileName(name, false, store::ImageChannel)) return;
    AddPalWhenNoDot(name);
    ReduceSettings.paletteFile = name;
  }
  int diffusion = ReduceSettings.diffusion;
  if (!ChooseEchoed("Fehlerdiffusion", kDiffusions, diffusion)) return;
  // Method and diffusion are stored only once both have been chosen, unlike the colour count,
  // start index and palette file, which are stored when answered.
  ReduceSettings.method = static_cast<uint8_t>(method);
  ReduceSettings.diffusion = static_cast<uint8_t>(diffusion);
  WriteLine("Bild wird konvertiert...");
  // The palette is chosen for the colours the correction shows.
  if (process::ApplyPendingCorrection()) changed = true;
  if (process::ReduceImage(code, static_cast<process::Diffusion>(diffusion),
                           ReduceSettings.startIndex, ReduceSettings.colourCount,
                           ReduceSettings.paletteFile)) {
    changed = true;
  } else {
    ShowMessage("Farbreduktion", store::LastErrorText);
  }
}

}  // namespace

bool ReduceDialog(const PString& imageFileName) {
  const store::ImageDescRecord& d = store::ImageDesc;
  // Passes only images with at least three samples per pixel and photometric value 2, which is RGB
  // in TIFF terms.
  if (d.SamplesPerPixel <= 2 || d.Photometric != 2) {
    ShowMessage("", "Funktion ist nur mit 24 Bit-RGB\r\nBildern möglich!"_cp437);
    return false;
  }
  // Only an empty setting takes its name from the image, so a palette file chosen earlier is
  // offered again for the next image.
  if (ReduceSettings.paletteFile.empty())
    ReduceSettings.paletteFile = WithPalExtension(imageFileName);
  bool changed = false;
  DialogSave save;
  OpenDialog(save, "Farbreduktion", 44, 12, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  // The questions live in a function of their own so that each early return still reaches
  // CloseDialog.
  RunReduce(changed);
  CloseDialog(save);
  return changed;
}

// Works on images with a single sample per pixel and writes store::Palette. A write error is
// reported while the dialog is still open, and Esc at the file name writes nothing.
void SavePaletteDialog(const PString& imageFileName) {
  if (store::ImageDesc.SamplesPerPixel >= 2) {
    ShowMessage("", "Nur für Graustufen/Palettenbilder."_cp437);
    return;
  }
  DialogSave save;
  OpenDialog(save, "Palette speichern", 44, 6, true, store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  PString name = WithPalExtension(imageFileName);
  if (AskFileName(name, true, store::ImageChannel)) {
    AddPalWhenNoDot(name);
    if (!process::WritePaletteFile(name, store::Palette))
      ShowMessage("Palette speichern", store::LastErrorText);
  }
  CloseDialog(save);
}

}  // namespace ui
