#include "display/screen_state.h"

namespace display {

ScreenState Screen;
bool SlideShow = false;

}  // namespace display
