// The slide command: the selector started with its marker and the user's
// arguments, and when it ends with 0 the batch file it wrote run through
// the command processor, which starts the viewer on the images.
#pragma once

#include <functional>

namespace host {

int RunSlide(int argc, char** argv, const std::function<int()>& selektorMain);

}  // namespace host
