// The dialogs the store and the renderer show while an image is on the
// graphics screen: the window of the store compaction and the message of a
// drawing without memory.
#pragma once

namespace ui {

// Points the store's and the renderer's hooks at the dialogs.
void InstallStoreDialogs();
// The dialog unit's start-up: pointer state cleared.
void DialogStartup();

}  // namespace ui
