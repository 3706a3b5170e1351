/*
 * Slides the image bytes down to position 0 of the line store, block by block through one heap
 * buffer, then resets the bounds. A waiting key or a lack of memory leaves the image described
 * where it was.
 */
#include "store/compact_store.h"

#include <algorithm>

#include "machine/machine.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/services.h"

namespace store {

void (*CompactWindowOpenHook)() = nullptr;
void (*CompactWindowCloseHook)() = nullptr;

void CompactStore() {
  int32_t length = ImageEnd - ImageStart;
  // With ImageStart 50000 and length 40000 the target 0..39999 ends before the source begins, so a
  // copy broken off midway has overwritten none of the image.
  if (ImageStart <= 0 || length < 0 || ImageStart < length) return;
  if (KeyPressedHook()) return;
  machine::Heap& heap = machine::Machine::Current().ProgramHeap();
  if (heap.LargestFreeBlock() == 0) return;

  if (CompactWindowOpenHook) CompactWindowOpenHook();
  auto size = static_cast<uint32_t>(std::min<uint64_t>(heap.LargestFreeBlock(), 32768));
  void* buffer = nullptr;
  bool complete = false;
  if (TryGetMem(buffer, size)) {
    complete = true;
    for (int32_t done = 0; done < length; done += static_cast<int32_t>(size)) {
      ProgressHook(done, length);
      if (done < ImageStart && KeyPressedHook()) {
        complete = false;
        break;
      }
      uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(length - done));
      uint32_t got = 0, wrote = 0;
      // Reading and writing share one store position, so each needs its own seek.
      StoreSeek(ImageStart + done);
      StoreRead(buffer, n, got);
      StoreSeek(done);
      StoreWrite(buffer, got, wrote);
    }
    FreeMem(buffer);
  }
  if (complete) {
    ImageEnd = length;
    ImageStart = 0;
    StoreTruncate(ImageEnd);
  }
  if (CompactWindowCloseHook) CompactWindowCloseHook();
}

}  // namespace store
