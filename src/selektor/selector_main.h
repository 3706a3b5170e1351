// The slide-show selector's main program: it checks that the SLIDE batch
// file started it, gathers the images and options, and writes the one-line
// batch file that starts the viewer on them.
#pragma once

#include "selektor/image_choice.h"
#include "selektor/selector_options.h"

namespace selektor {

// Returns the exit code: 0 when the batch file was written.
int SelectorMain();

bool CollectSelectorOptions(const SelectorFiles& files);
// The batch file's line (with its CR LF unless a comment ends it).
PString BatchLine(const SelectorOptions& options, const PString& viewer);

}  // namespace selektor
