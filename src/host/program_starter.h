// How a program on the virtual PC starts another one: the program directory
// shows QUOLL.EXE and SELEKTOR.EXE as links to the host programs beside the
// running one, and DOS exec of such a file runs that host program as a
// process of its own, in the directory the DOS program is in, and waits.
#pragma once

#include <string>

#include "machine/machine_config.h"

namespace host {

// Makes the program directory hold quoll.exe and selektor.exe, linked to
// the host programs that stand beside the running one (where they exist).
void LinkProgramFiles(const std::string& programDir);

// The starter DOS exec uses. The started program gets the environment of
// this one with QUOLL_HOME set to the program directory; it gets no key
// script, unless QUOLL_CHILD_KEYS holds one for it.
machine::MachineConfig::ProgramStarter HostProgramStarter(const std::string& programDir);

}  // namespace host
