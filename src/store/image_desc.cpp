/*
 * Defines the current image's globals; a reset replaces the description only, not palette or
 * bounds.
 */
#include "store/image_desc.h"

namespace store {

ImageDescRecord ImageDesc;
std::array<Rgb, 256> Palette{};
uint16_t PaletteLast = 255;
int32_t ImageStart = 0;
int32_t ImageEnd = 0;
bool ImageModified = false;
PString LastErrorText;

void ResetImageDesc() { ImageDesc = ImageDescRecord{}; }

}  // namespace store
