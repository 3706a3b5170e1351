/*
 * Lets the user pick one of nine filters, asks for the parameters it needs and runs it on the
 * image described by the global store::ImageDesc. FilterDialog owns the menu and the window, and
 * RunFilter does the work inside that window. A failure comes back as false with its reason in
 * store::LastErrorText, which is written before the window closes.
 */
#include "ui/filter_dialog.h"

#include <array>
#include <string>

#include "machine/cp437.h"
#include "process/filters.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/menu.h"
#include "ui/text_output.h"

namespace ui {

FilterSettingsRecord FilterSettings;

namespace {

constexpr int kFilterCount = 9;

const std::array<PString, kFilterCount>& FilterNames() {
  static const std::array<PString, kFilterCount> names = {"<M>ittelwert",
                                                          "<G>lätten"_cp437.Str(),
                                                          "<S>chärfen"_cp437.Str(),
                                                          "S<c>härfen (mehr)"_cp437.Str(),
                                                          "Sc<h>ärfen (stark)"_cp437.Str(),
                                                          "<V>erwischen",
                                                          "V<e>rwischen (mehr)",
                                                          "Ve<r>wischen (stark)",
                                                          "<P>rägung"_cp437.Str()};
  return names;
}

// An integer field asked again until its value lies in low ... high; false
// after Esc.
bool AskInRange(std::string_view prompt, int low, int high, int& value) {
  for (;;) {
    // Each round starts again from value, so a rejected entry is dropped and value changes only
    // once a number is in range.
    int32_t v = value;
    bool cancelled = false;
    InputLong(prompt, v, cancelled);
    if (cancelled) return false;
    if (v >= low && v <= high) {
      value = static_cast<int>(v);
      return true;
    }
  }
}

// The questions and the filter inside the open window.
bool RunFilter(int index) {
  store::ImageDescRecord& d = store::ImageDesc;
  process::FilterImage image{
      store::ImageChannel, store::ImageStart, store::ImageEnd,  d.Width, d.Height,
      d.BytesPerRow,       d.BitsPerSample,   d.SamplesPerPixel};
  bool done;
  // Entries 0 and 1 work with a pixel matrix; entries 2 to 8 use kernels 0 to 6, so the order of
  // FilterNames must match that of kFilterKernels.
  if (index <= 1) {
    int& n = FilterSettings.matrixSize;
    // The answers go straight into FilterSettings, so a new matrix size stays even if the
    // threshold question is then cancelled.
    if (!AskInRange("Dimension der Pixelmatrix (2..8)", 2, 8, n) ||
        (index == 1 && !AskInRange("Schwellwert (0..255)", 0, 255, FilterSettings.threshold))) {
      store::LastErrorText = "Abbruch";
      return false;
    }
    done = index == 0 ? process::MeanFilter(image, n)
                      : process::SmoothFilter(image, n, FilterSettings.threshold);
  } else {
    done = process::ConvolveFilter(image, process::kFilterKernels[static_cast<size_t>(index - 2)]);
  }
  if (!done) return false;
  store::ImageStart = image.start;
  // The product is formed in 64 bits before narrowing. With start 1000, 480 rows of 640 bytes end
  // at 308200.
  store::ImageEnd = static_cast<int32_t>(image.start + int64_t{d.Height} * d.BytesPerRow);
  return true;
}

}  // namespace

bool FilterDialog() {
  char key = 1;
  if (store::ImageDesc.Photometric > 2) {
    MessageBox("", "Nur für Graustufen-/TrueColor-Bilder"_cp437, key, true, store::ImageChannel);
    return false;
  }
  std::array<uint8_t, kFilterCount> enabled;
  enabled.fill(1);
  int selection = FilterSettings.index;
  if (!ChoiceDialog("Filterauswahl", "", true, kFilterCount, enabled.data(), FilterNames().data(),
                    22, selection, store::ImageChannel))
    return false;
  // Stored before the filter runs, so a cancelled filter is still the preselected entry next time;
  // Esc in the menu keeps the old one.
  FilterSettings.index = selection;
  DialogSave save;
  OpenDialog(save, ItemDisplayText(FilterNames()[static_cast<size_t>(selection)]), 40, 4, true,
             store::ImageChannel);
  UseDialogColour(DialogColour::kText);
  const bool done = RunFilter(selection);
  if (!done) {
    WriteLine(store::LastErrorText);
    PressAnyKey();
  }
  CloseDialog(save);
  process::SeekImageEnd();
  if (!done) return false;
  store::ImageModified = true;
  return true;
}

}  // namespace ui
