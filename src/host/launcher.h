// Reads the host settings, builds the machine and its front end, turns the
// host's arguments into DOS paths and runs the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

// The viewer, the slide-show selector, and the command processor run on its
// own (for a batch file the selector wrote; no window, no key script).
enum class ProgramKind { kViewer, kSelektor, kCommandProcessor };

int Launch(int argc, char** argv, ProgramKind kind);
// The same with the program's main routine given (tests, other programs).
int Launch(int argc, char** argv, ProgramKind kind, const std::function<int()>& program);

// Whether a command-line argument names a host path rather than an option:
// an existing host path, or one with "/" after its first character ("/Q",
// "-W5" and "/NoScale" stay options).
bool IsHostPathArgument(const std::string& argument);

}  // namespace host
