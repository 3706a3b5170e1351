// The command "Drucken": size, position and copies of the image on the
// paper, the print file's name, and the job handed to the printer's driver.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace print {

// changed: the image was altered for printing (a pending colour
// correction applied).
void PrintDialog(const store::PString& imageFileName, bool& changed);

// One job as the dialog fixes it: position in paper coordinates (the
// image's top-left corner from the paper's bottom-left corner).
struct PrintJob {
  store::PString title, output;
  double widthMm = 0, heightMm = 0, xMm = 0, yMm = 0, rotation = 0;
  uint16_t copies = 1;
};

// Hands the current image to the driver of the configured printer; false
// with LastErrorText.
bool DispatchPrint(const PrintJob& job);

}  // namespace print
