// quoll: starts the virtual PC with the host front end chosen by the
// environment and runs the program on it.
#include "host/launcher.h"

int main(int argc, char** argv) { return host::Launch(argc, argv, host::ProgramKind::kViewer); }
