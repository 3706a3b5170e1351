#include "driver/image_commands.h"

#include "driver/correction_commands.h"
#include "driver/load_and_view.h"
#include "driver/view_loop.h"
#include "print/halftone_raster.h"
#include "store/image_desc.h"
#include "ui/convert_dialogs.h"
#include "ui/filter_dialog.h"

namespace driver {
namespace {

void Set(ViewCommand command, ViewCommandProc proc) {
  ViewCommands[static_cast<size_t>(command)] = proc;
}

void Filter(ViewState& state) {
  ui::FilterDialog();
  state.Redraw = true;
}

void NoiseReduction(ViewState& state) {
  ui::ReduceNoiseDialog();
  state.Redraw = true;
}

// Pixels are inverted for true-colour and bilevel images; the other images
// invert through their correction curves.
void Invert(ViewState& state) {
  if (!TrueColourImage() && store::ImageDesc.BitsPerSample != 1) {
    InvertThroughCurves(state);
    return;
  }
  ui::InvertDialog();
  state.Redraw = true;
}

// The loop copies the working palette into the image's after the grey
// conversion; it gets the new grey ramp first.
void GreyLevels(ViewState& state) {
  if (ui::ToGreyDialog() && WorkingPalette) {
    for (int i = 0; i < 256; ++i) {
      WorkingPalette[3 * i] = store::Palette[static_cast<size_t>(i)].r;
      WorkingPalette[3 * i + 1] = store::Palette[static_cast<size_t>(i)].g;
      WorkingPalette[3 * i + 2] = store::Palette[static_cast<size_t>(i)].b;
    }
  }
  state.Redraw = true;
}

void TrueColour(ViewState& state) {
  ui::ToTrueColourDialog();
  state.Redraw = true;
}

// The view loop toggles the background and re-enters the image mode after
// it.
void Halftone(ViewState& state) {
  print::HalftoneDialog();
  state.Redraw = true;
}

void EditPalette(ViewState& state) {
  ui::EditPaletteDialog();
  state.Redraw = true;
}

}  // namespace

void InstallImageCommands() {
  Set(ViewCommand::kFilterL, Filter);
  Set(ViewCommand::kFilterM, Filter);
  Set(ViewCommand::kNoiseReduction, NoiseReduction);
  Set(ViewCommand::kInvert, Invert);
  Set(ViewCommand::kGreyLevels, GreyLevels);
  Set(ViewCommand::kTrueColour, TrueColour);
  Set(ViewCommand::kEditPalette, EditPalette);
  Set(ViewCommand::kHalftone, Halftone);
}

}  // namespace driver
