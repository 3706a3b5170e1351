// The start-ups of the run time's services that every program on the
// machine runs first: keyboard, mouse emulation, text screen and windows,
// exchange channels and host hooks, the error text, the directories.
#pragma once

namespace store {

void ServiceStartups();

}  // namespace store
