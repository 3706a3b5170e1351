#include "driver/colour_commands.h"

#include "driver/load_and_view.h"
#include "driver/view_loop.h"
#include "ui/reduce_dialog.h"

namespace driver {
namespace {

// The loop enters the image's mode anew after "O": a palette image may take
// another mode than the RGB image did.
void ColourReduction(ViewState& state) {
  if (ui::ReduceDialog(ViewedImageName)) state.Redraw = true;
}

void SavePalette(ViewState&) { ui::SavePaletteDialog(ViewedImageName); }

}  // namespace

void InstallColourCommands() {
  ViewCommands[static_cast<size_t>(ViewCommand::kColourReduction)] = ColourReduction;
  ViewCommands[static_cast<size_t>(ViewCommand::kSavePalette)] = SavePalette;
}

}  // namespace driver
