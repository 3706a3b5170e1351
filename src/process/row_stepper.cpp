/*
 * Pairs rows with integer marks instead of divisions: SrcMark grows by newHeight per source row,
 * DstMark by oldHeight per destination row, and comparing them decides whether the following row
 * moves too.
 */
#include "process/row_stepper.h"

namespace process {

void RowStepperInit(RowStepper& stepper, int32_t oldHeight, int32_t newHeight) {
  stepper.oldHeight = oldHeight;
  stepper.newHeight = newHeight;
  stepper.SrcMark = 0;
  stepper.DstMark = 0;
  stepper.RowsGathered = 1;
  stepper.RowDone = false;
  stepper.enlarging = newHeight > oldHeight;
  if (stepper.enlarging) {
    stepper.SrcMark = newHeight;
  } else {
    stepper.DstMark = oldHeight;
  }
}

void RowStepperAdvance(RowStepper& stepper, int32_t& sourceRow, int32_t& destinationRow) {
  if (stepper.enlarging) {
    ++destinationRow;
    stepper.DstMark += stepper.oldHeight;
    stepper.RowDone = true;
    stepper.RowsGathered = 1;
    if (stepper.DstMark >= stepper.SrcMark) {
      ++sourceRow;
      stepper.SrcMark += stepper.newHeight;
    }
    return;
  }
  ++sourceRow;
  stepper.SrcMark += stepper.newHeight;
  ++stepper.RowsGathered;
  // One destination step suffices, as newHeight is at most oldHeight here. From 4 rows to 2,
  // SrcMark reaches DstMark = 4 at source row 2, which starts destination row 1.
  if (stepper.SrcMark >= stepper.DstMark) {
    ++destinationRow;
    stepper.DstMark += stepper.oldHeight;
    stepper.RowDone = true;
  } else {
    stepper.RowDone = false;
  }
}

}  // namespace process
