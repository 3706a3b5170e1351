// Mirroring the current image left-right and top-bottom and turning it by
// 180°, in place in the line store. Each touches every row once.
#pragma once

#include "store/image_desc.h"

namespace process {

// Each row reversed where it lies.
bool MirrorRows(store::ImageDescRecord& d);
// The rows in reverse order: blocks from the top and the bottom exchanged
// through the work buffer, the middle row of an odd height kept.
bool FlipRows(store::ImageDescRecord& d);
// The flip with every row also reversed.
bool Rotate180(store::ImageDescRecord& d);

// The image is one the geometric commands take (1-, 4-, 8-bit single
// samples or 8-bit RGB); otherwise "Bilddatenformat nicht unterstützt".
bool GeometryLayoutAccepted(const store::ImageDescRecord& d);

}  // namespace process
