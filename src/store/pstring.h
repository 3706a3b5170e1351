// The program's strings: code page 437 bytes, as the screen, the files and
// the DOS calls use them.
#pragma once

#include <string>

namespace store {

using PString = std::string;

}  // namespace store
