// The filter command on the graphics screen: the menu "Filterauswahl", the
// window of the chosen filter with its questions, and the filter run on the
// current image.
#pragma once

namespace ui {

// The choices remembered for the rest of the run.
struct FilterSettingsRecord {
  int index = 0;
  int matrixSize = 3;
  int threshold = 25;
};
extern FilterSettingsRecord FilterSettings;

// True when the image was filtered (ImageModified is then set).
bool FilterDialog();

}  // namespace ui
