// The per-adapter routines the adapter table points at: bank switches,
// mode sets and the returns to text mode.
#pragma once

#include <cstdint>

#include "display/video_mode.h"

namespace display {

BankSwitchRoutine BankSwitchFor(BankSwitchKind kind);
SetModeRoutine SetModeFor(SetModeKind kind);
RestoreTextRoutine RestoreTextFor(RestoreTextKind kind);

}  // namespace display
