/*
 * Both filter keys share one handler, which opens the dialog and then requests a redraw whatever
 * the dialog did.
 */
#include "driver/filter_commands.h"

#include "driver/view_loop.h"
#include "ui/filter_dialog.h"

namespace driver {
namespace {

void Filter(ViewState& state) {
  ui::FilterDialog();
  state.Redraw = true;
}

}  // namespace

void InstallFilterCommands() {
  ViewCommands[static_cast<size_t>(ViewCommand::kFilterL)] = Filter;
  ViewCommands[static_cast<size_t>(ViewCommand::kFilterM)] = Filter;
}

}  // namespace driver
