// The viewer's use of the file selector: its image masks behind a
// directory, several files markable, sorted by name, in the right part of
// the screen (the key legend stays visible at the left), and its function
// keys for the file operations and the set-up dialog.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace ui {

using store::PString;

// The masks of the image files the viewer reads.
inline constexpr const char* kImageMasks =
    "*.TIF,*.PCX,*.BMP,*.DIB,*.RLE,*.GIF,*.PCD,*.JPG,*.JFF,*.TGA,*.EPS";

// The selector on spec (a directory followed by masks); its result.
PString SelectImageFile(const PString& spec);

// What the viewer's function keys in the selector call: F2 delete, F3
// copy, F4 rename or move (with the highlighted path or "@" + the list of
// marked files) and F6 the set-up dialog. Unset, a key does nothing.
extern void (*DeleteFilesHook)(const PString& name);
extern void (*CopyFilesHook)(const PString& name);
extern void (*MoveFilesHook)(const PString& name);
extern void (*SetupDialogHook)();

// The viewer's key handler of the selector.
void ViewerSelectorKeys(const PString& name, uint8_t& key, bool extended);

}  // namespace ui
