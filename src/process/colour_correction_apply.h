// The colour correction made part of the image: the palette of grey and
// palette images through the correction, and the permanent application
// that rewrites the pixels of grey and RGB images.
#pragma once

#include <array>

#include "store/image_desc.h"

namespace process {

using PaletteArray = std::array<store::Rgb, 256>;

// The image's palette without the correction. A display palette that is not
// the corrected one last shown was set by another command (a new image, a
// reduction, an edit) and becomes the uncorrected palette.
const PaletteArray& UnchangedPalette();
// The current display palette becomes the uncorrected one.
void SaveUnchangedPalette();
// The uncorrected palette through the three channel tables, then the
// chrominance.
PaletteArray CorrectedPalette();
// Makes the corrected palette the display palette (store::Palette).
void ShowCorrectedPalette();

// Rebuilds the grey palette from the image's grey curve (the TIFF reader's
// default curve and grey palette); set by the driver.
extern void (*RebuildGreyPaletteHook)();

// Rewrites the image through the correction, in place: grey pixels become
// their corrected grey level, RGB pixels go through the tables of the
// masked channels and the chrominance, palette images keep the corrected
// palette. Then the correction is neutral again and the image modified.
// ProgressHook per block; false with LastErrorText when the store fails.
bool ApplyCorrectionToImage();
// Applies the correction when a channel's values differ from neutral (the
// chrominance alone does not count); true when the image was changed.
bool ApplyPendingCorrection();
// A channel's values differ from neutral.
bool CorrectionPending();

}  // namespace process
