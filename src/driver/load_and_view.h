// The frame around viewing one image: the line store and the image
// channel are set up, the file is loaded, the view loop runs, and all of it
// is released again.
#pragma once

#include "store/pstring.h"

namespace driver {

// The program's title, written as the Software text of images it saves.
inline constexpr const char* kProgramTitle = "QUOLL Pro";
inline constexpr const char* kProgramVersion = "5.49";

// The 768-byte working palette while an image is viewed.
extern uint8_t* WorkingPalette;

// The name of the image being viewed (what the save dialog proposes).
extern store::PString ViewedImageName;

void LoadAndView(const store::PString& name);

}  // namespace driver
