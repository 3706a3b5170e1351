/*
 * Holds the name tables for printers, outputs and papers together with the one Settings object
 * whose printer, output and paper fields are positions in them. Reordering a table therefore
 * changes what a stored setting means.
 */
#include "print/printers.h"

namespace print {

// The order must match the case labels in PrinterDefFor. A missing entry would still compile and
// leave an empty name at the end.
const std::array<std::string_view, kPrinterCount> kPrinterNames = {
    "Kein Drucker",
    "PostScript",
    "PostScript (Color)",
    "HP-Laserjet II 150dpi",
    "HP-Laserjet II 300dpi",
    "HP-Laserjet IIP/III 150dpi",
    "HP-Laserjet IIP/III 300dpi",
    "HP-Laserjet IV 600dpi",
    "HP-Deskjet 500 150dpi",
    "HP-Deskjet 500 300dpi",
    "HP-Deskjet 500C 150dpi",
    "HP-Deskjet 500C 300dpi",
    "HP-Deskjet 550C 150dpi",
    "HP-Deskjet 550C 300dpi",
    "ANSI X3.64 kompat.",
    "Epson LQ850 LoRes",
    "Epson LQ850 HiRes",
    "Epson Stylus ESC/P2 180dpi",
    "Epson Stylus ESC/P2 360dpi",
    "IBM Propr. XL24 LoRes",
    "IBM Propr. XL24 HiRes",
    "MT 92 150dpi",
    "MT 92 300dpi",
    "Siemens DR 202",
    "Siemens PT88/89-11",
};

// "Datei" must stay first, because kOutputFile is 0.
const std::array<std::string_view, kOutputCount> kOutputNames = {"Datei", "LPT1", "LPT2",
                                                                 "LPT3",  "COM1", "COM2"};

const std::array<Paper, kPaperCount> kPapers = {{
    {"Executive (190.5x266.7 mm)", 190.5, 266.7},
    {"Letter (215.9x279.4 mm)", 215.9, 279.4},
    {"Legal (215.9x355.6 mm)", 215.9, 355.6},
    {"A4 (210x297 mm)", 210, 297},
    {"A3 (297x420 mm)", 297, 420},
    {"A2 (420x594 mm)", 420, 594},
    {"A1 (594x840 mm)", 594, 840},
    {"A0 (840x1180 mm)", 840, 1180},
}};

PrintSettings Settings;

// Only the upper bound needs a test, since the index is unsigned; index 3 is also the default in
// PrintSettings.
const Paper& CurrentPaper() { return kPapers[Settings.paper < kPaperCount ? Settings.paper : 3]; }

}  // namespace print
