// The printer list, the paper table and the printer settings of the run
// (printer, output, paper and margins, which the configuration may fill;
// the dialog's last values).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "store/pstring.h"

namespace print {

using store::PString;

inline constexpr int kPrinterCount = 25;
// Names shown in the dialog title and the configuration; index 0 is "no
// printer".
extern const std::array<std::string_view, kPrinterCount> kPrinterNames;

inline constexpr int kOutputCount = 6;
extern const std::array<std::string_view, kOutputCount> kOutputNames;
inline constexpr uint8_t kOutputFile = 0;

struct Paper {
  std::string_view name;
  double width, height;  // mm
};
inline constexpr int kPaperCount = 8;
extern const std::array<Paper, kPaperCount> kPapers;

struct PrintSettings {
  uint8_t printer = 0;
  uint8_t output = 1;
  uint16_t paper = 3;
  double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  double rotation = 0;
  double stretch = 1.0;
  double imageWidth = 0, imageHeight = 0;
  double offsetX = 0, offsetY = 0;
  uint16_t copies = 1;
  PString fileDirectory = "?", fileName = "?", fileExtension = "?";
};

extern PrintSettings Settings;

// The paper of the settings (A4 when the index lies outside the table).
const Paper& CurrentPaper();

}  // namespace print
