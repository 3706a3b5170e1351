// Setting graphics modes and returning to text mode, per adapter, and the
// wrapper the configuration installs around them.
#pragma once

#include "display/video_mode.h"

namespace display {

bool SetModeBios(const VideoMode& mode);
bool SetModeTrident(const VideoMode& mode);
bool SetModeVideoSeven(const VideoMode& mode);
bool SetModeVesa(const VideoMode& mode);
bool SetModeSpeedStar24(const VideoMode& mode);
bool SetModeGenoa(const VideoMode& mode);
bool SetModeMegaEva(const VideoMode& mode);
bool SetModeW32(const VideoMode& mode);
bool SetModeTsengHiColor(const VideoMode& mode);

void RestoreTextBios();
void RestoreTextVideoSeven();

// The routines in use: the current adapter's, or their wrapped forms.
bool CallSetMode(const VideoMode& mode);
void CallRestoreText();
// Back to text mode even while a slide show holds graphics (the program ends).
void ForceRestoreText();

// Wraps the current adapter's routines: setting the mode already on screen
// is skipped, another mode first returns to text mode, and the return to
// text mode is held back while a slide show runs.
void InstallModeSetWrapper();
// Back to the current adapter's own routines (a new adapter was selected).
void UseAdapterRoutines();
bool ModeSetWrapperInstalled();

}  // namespace display
