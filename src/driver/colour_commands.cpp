#include "driver/colour_commands.h"

#include "driver/correction_commands.h"
#include "driver/load_and_view.h"
#include "driver/view_loop.h"
#include "formats/tiff_reader.h"
#include "process/colour_correction_apply.h"
#include "ui/correction_dialog.h"
#include "ui/correction_files.h"
#include "ui/quick_correction.h"
#include "ui/reduce_dialog.h"

namespace driver {
namespace {

// The loop enters the image's mode anew after "O": a palette image may take
// another mode than the RGB image did.
void ColourReduction(ViewState& state) {
  if (ui::ReduceDialog(ViewedImageName)) state.Redraw = true;
}

void SavePalette(ViewState&) { ui::SavePaletteDialog(ViewedImageName); }

// True-colour images: the correction keys open the dialog; an applied
// correction changed the pixels (and set ImageModified).
void CorrectionDialog(ViewState& state) {
  if (ui::CorrectionDialog(ViewedImageName)) state.Redraw = true;
}

// Grey and palette images show a loaded correction at once through their
// palette; on true-colour images it waits for the dialog (or a command that
// applies a pending correction) to make it part of the image.
void LoadCorrectionTable(ViewState& state) {
  if (!ui::LoadCorrectionDialog(ViewedImageName) || TrueColourImage()) return;
  if (ui::QuickCorrectPalette()) state.Redraw = true;
}

void SaveCorrectionTable(ViewState&) { ui::SaveCorrectionDialog(ViewedImageName); }

// A grey image whose correction became part of its pixels gets the grey
// palette its curve gives.
void RebuildGreyPalette() {
  formats::DefaultGrayCurve();
  formats::BuildGrayPalette();
}

}  // namespace

void InstallColourCommands() {
  ViewCommands[static_cast<size_t>(ViewCommand::kColourReduction)] = ColourReduction;
  ViewCommands[static_cast<size_t>(ViewCommand::kSavePalette)] = SavePalette;
  ViewCommands[static_cast<size_t>(ViewCommand::kColourCorrectionDialog)] = CorrectionDialog;
  ViewCommands[static_cast<size_t>(ViewCommand::kLoadCorrectionTable)] = LoadCorrectionTable;
  ViewCommands[static_cast<size_t>(ViewCommand::kSaveCorrectionTable)] = SaveCorrectionTable;
  process::RebuildGreyPaletteHook = RebuildGreyPalette;
  InstallCorrectionCommands();
}

}  // namespace driver
