// Moves the current image to the front of the line store when the hole in
// front of it (left by a command that appended a new image) is at least as
// large as the image, and gives the room back.
#pragma once

namespace store {

void CompactStore();

// The "Speichermanagement" window of the graphics dialogs, set by their
// module; without it the copy runs without a window.
extern void (*CompactWindowOpenHook)();
extern void (*CompactWindowCloseHook)();

}  // namespace store
