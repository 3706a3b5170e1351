// Reads the host settings, builds the machine and its front end, turns the
// host's arguments into DOS paths and runs the program.
#pragma once

namespace host {

enum class ProgramKind { kViewer, kSelektor };

int Launch(int argc, char** argv, ProgramKind kind);

}  // namespace host
