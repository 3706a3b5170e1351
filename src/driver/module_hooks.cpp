#include "driver/module_hooks.h"

namespace driver {

void (*DisplayCursorStartupHook)() = nullptr;
void (*FileSelectorStartupHook)() = nullptr;
void (*ColourCorrectionStartupHook)() = nullptr;
void (*DisplayStateStartupHook)() = nullptr;
void (*DialogColoursStartupHook)() = nullptr;
void (*FormatsStartupHook)() = nullptr;
void (*PrinterStartupHook)() = nullptr;
void (*InstallChannelChoiceHook)() = nullptr;
void (*ShowLogoHook)() = nullptr;
void (*DetectAdapterHook)() = nullptr;
void (*LoadConfigurationHook)() = nullptr;
void (*OpenImageListHook)(const PString&) = nullptr;
void (*NextListEntryHook)(PString&) = nullptr;
bool (*ListAtEndHook)() = nullptr;
void (*CloseImageListHook)(bool) = nullptr;
PString (*FileSelectorHook)(const PString&) = nullptr;
void (*ImageInfoAndLoadHook)(const PString&, const PString&, const PString&) = nullptr;
bool (*LoadImageHook)(const PString&) = nullptr;
void (*ViewLoopHook)() = nullptr;
void (*LeaveSlideShowGraphicsHook)() = nullptr;

}  // namespace driver
