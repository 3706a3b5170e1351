// slide: makes a slide show in one command, as the SLIDE batch file does on
// DOS: the selector, then the viewer on what was chosen.
#include "host/slide.h"
#include "selektor/selector_main.h"

int main(int argc, char** argv) { return host::RunSlide(argc, argv, selektor::SelectorMain); }
