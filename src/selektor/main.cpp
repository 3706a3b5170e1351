// selektor: the slide-show selector, run on the virtual PC like the viewer.
#include "host/launcher.h"
#include "selektor/selector_main.h"

int main(int argc, char** argv) {
  return host::Launch(argc, argv, host::ProgramKind::kSelektor, selektor::SelectorMain);
}
