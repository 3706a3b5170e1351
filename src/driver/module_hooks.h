// Steps of the start-up and of the image cycle that other modules carry
// out: the logo, the adapter detection, the configuration, image lists,
// the file selector, the image information and load pass, the view loop
// and the start-ups of the display, dialog, format and printer units. Each
// module sets its pointer when it is built in; an unset pointer means the
// step does nothing.
#pragma once

#include "store/pstring.h"

namespace driver {

using store::PString;

// Unit start-ups, called in the start-up order.
extern void (*DisplayCursorStartupHook)();
extern void (*FileSelectorStartupHook)();
extern void (*ColourCorrectionStartupHook)();
extern void (*DisplayStateStartupHook)();
extern void (*DialogColoursStartupHook)();
extern void (*FormatsStartupHook)();
extern void (*PrinterStartupHook)();

// Main body.
extern void (*InstallChannelChoiceHook)();  // the colour-channel choice
extern void (*ShowLogoHook)();
extern void (*DetectAdapterHook)();
extern void (*LoadConfigurationHook)();
// Wraps the adapter's set-mode and restore-text routines once the
// configuration has chosen the adapter (keeps graphics between slide-show
// images).
extern void (*InstallModeSetWrapperHook)();

// Image lists: open the list named after the "@" (sets ListMode), fetch
// the next entry, tell whether the list is used up, close it (deleting a
// list the file selector wrote).
extern void (*OpenImageListHook)(const PString& listName);
extern void (*NextListEntryHook)(PString& entry);
extern bool (*ListAtEndHook)();
extern void (*CloseImageListHook)(bool deleteIt);

// The text-mode file selector on a mask ("C:\BILDER\*.TIF,*.PCX,...") in
// the window from column 45 to 80; its result (empty after Esc).
extern PString (*FileSelectorHook)(const PString& mask);
// Image information and load of one file; calls LoadAndView once the kind
// of the file is known.
extern void (*ImageInfoAndLoadHook)(const PString& directory, const PString& name,
                                    const PString& extension);
// Loads the file into the line store through the image channel; false with
// LastErrorText on failure.
extern bool (*LoadImageHook)(const PString& fileName);
// The view loop of one image.
extern void (*ViewLoopHook)();
// Leaves the graphics mode the display kept between slide-show images.
extern void (*LeaveSlideShowGraphicsHook)();

}  // namespace driver
