// Puts the geometric commands (rotation, mirroring, scaling, resampling,
// cutting) into the view loop's command table and its orientation step.
#pragma once

namespace driver {

void InstallTransformCommands();

}  // namespace driver
