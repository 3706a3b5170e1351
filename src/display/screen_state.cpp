/*
 * Defines the shared display globals; SlideShowFlag starts out pointing at SlideShow.
 */
#include "display/screen_state.h"

namespace display {

ScreenState Screen;
bool SlideShow = false;
const bool* SlideShowFlag = &SlideShow;

}  // namespace display
