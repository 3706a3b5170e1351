/*
 * Fills the view loop's command table with handlers that open the transform dialogs and then tell
 * the loop how to show the result. Rotation and mirroring just ask for a redraw, while scaling,
 * resampling and cutting go through a shared step that looks at whether the dialog changed the
 * image. Installation also hands out two hooks, one for turning the image upright and one for
 * asking about macro recording.
 */
#include "driver/transform_commands.h"

#include "display/render_image.h"
#include "driver/macros.h"
#include "driver/view_loop.h"
#include "process/orient.h"
#include "store/image_desc.h"
#include "ui/transform_dialogs.h"

namespace driver {
namespace {

void Set(ViewCommand command, ViewCommandProc proc) {
  ViewCommands[static_cast<size_t>(command)] = proc;
}

// The loop re-enters the mode itself after the quarter turns.
void Rotate90(ViewState& state) {
  ui::RotateDialog(1);
  state.Redraw = true;
}
void Rotate180(ViewState& state) {
  ui::RotateDialog(2);
  state.Redraw = true;
}
void Rotate270(ViewState& state) {
  ui::RotateDialog(3);
  state.Redraw = true;
}
void MirrorLeftRight(ViewState& state) {
  ui::MirrorDialog(0);
  state.Redraw = true;
}
void MirrorTopBottom(ViewState& state) {
  ui::MirrorDialog(1);
  state.Redraw = true;
}

// A new size may want another mode; the view starts again at the top left.
void AfterResize(ViewState& state, bool changed) {
  // ReenterImageMode resets the view and sets Redraw itself, so only the unchanged case has to ask
  // for the redraw here.
  if (changed) {
    ReenterImageMode(state);
  } else {
    state.Redraw = true;
  }
}

void Scale(ViewState& state) { AfterResize(state, ui::ScaleDialog(false)); }
void Resample(ViewState& state) { AfterResize(state, ui::ScaleDialog(true)); }
void Cut(ViewState& state) { AfterResize(state, ui::CutDialog(state.view)); }

void OrientImage() { process::OrientUpright(store::ImageDesc); }

}  // namespace

void InstallTransformCommands() {
  Set(ViewCommand::kRotate90, Rotate90);
  Set(ViewCommand::kRotate180, Rotate180);
  Set(ViewCommand::kRotate270, Rotate270);
  Set(ViewCommand::kMirrorLeftRight, MirrorLeftRight);
  Set(ViewCommand::kMirrorTopBottom, MirrorTopBottom);
  Set(ViewCommand::kScale, Scale);
  Set(ViewCommand::kResample, Resample);
  Set(ViewCommand::kCut, Cut);
  OrientImageHook = OrientImage;
  ui::MacroRecordingHook = MacroRecording;
}

}  // namespace driver
