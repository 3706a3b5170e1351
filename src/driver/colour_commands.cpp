#include "driver/colour_commands.h"

#include "driver/load_and_view.h"
#include "driver/view_loop.h"
#include "formats/tiff_reader.h"
#include "process/colour_correction_apply.h"
#include "ui/reduce_dialog.h"

namespace driver {
namespace {

// The loop enters the image's mode anew after "O": a palette image may take
// another mode than the RGB image did.
void ColourReduction(ViewState& state) {
  if (ui::ReduceDialog(ViewedImageName)) state.Redraw = true;
}

void SavePalette(ViewState&) { ui::SavePaletteDialog(ViewedImageName); }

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
  process::RebuildGreyPaletteHook = RebuildGreyPalette;
}

}  // namespace driver
