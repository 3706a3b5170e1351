/*
 * Defines the function pointers through which the start-up and the image cycle call other modules;
 * the file selector and image-list routines are in place from the beginning, the others are null
 * until a module assigns them.
 */
#include "driver/module_hooks.h"

#include "driver/image_list.h"
#include "ui/file_selector.h"
#include "ui/file_selector_viewer.h"

namespace driver {

void (*DisplayCursorStartupHook)() = nullptr;
void (*FileSelectorStartupHook)() = ui::FileSelectorStartup;
void (*ColourCorrectionStartupHook)() = nullptr;
void (*DisplayStateStartupHook)() = nullptr;
void (*DialogColoursStartupHook)() = nullptr;
void (*FormatsStartupHook)() = nullptr;
void (*PrinterStartupHook)() = nullptr;
void (*InstallChannelChoiceHook)() = nullptr;
void (*ShowLogoHook)() = nullptr;
void (*DetectAdapterHook)() = nullptr;
void (*LoadConfigurationHook)() = nullptr;
void (*InstallModeSetWrapperHook)() = nullptr;
// Function addresses are constant initialisers, so these defaults are set before any start-up code
// runs and need no wiring step.
void (*OpenImageListHook)(const PString&) = OpenImageList;
void (*NextListEntryHook)(PString&) = NextListEntry;
bool (*ListAtEndHook)() = ListAtEnd;
void (*CloseImageListHook)(bool) = EndImageList;
PString (*FileSelectorHook)(const PString&) = ui::SelectImageFile;
void (*ImageInfoAndLoadHook)(const PString&, const PString&, const PString&) = nullptr;
bool (*LoadImageHook)(const PString&) = nullptr;
void (*ViewLoopHook)() = nullptr;
void (*LeaveSlideShowGraphicsHook)() = nullptr;

}  // namespace driver
