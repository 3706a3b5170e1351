// Pairs source rows with destination rows while an image is streamed top to
// bottom and changes its height: enlarging repeats source rows, reducing
// skips them. The scale commands, the screen renderer and the printer raster
// walk their rows with it.
#pragma once

#include <cstdint>

namespace process {

struct RowStepper {
  int32_t oldHeight = 0;
  int32_t newHeight = 0;
  int32_t SrcMark = 0;
  int32_t DstMark = 0;
  bool enlarging = false;
  // The destination row of the last advance is complete (reducing: all its
  // source rows have been seen).
  bool RowDone = false;
  // Source rows gathered for the current destination row.
  uint16_t RowsGathered = 1;
};

void RowStepperInit(RowStepper& stepper, int32_t oldHeight, int32_t newHeight);

// One step. Enlarging: the destination row always advances and the source
// row follows, so destination row k shows source row floor(k * old / new).
// Otherwise the source row always advances and the destination row follows,
// so destination row k (counted from 0) shows source row ceil(k * old / new).
void RowStepperAdvance(RowStepper& stepper, int32_t& sourceRow, int32_t& destinationRow);

}  // namespace process
