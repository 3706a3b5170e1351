// Puts the filter command into the view loop's command table (keys L and
// M, the "Fi<l>ter..." item).
#pragma once

namespace driver {

void InstallFilterCommands();

}  // namespace driver
