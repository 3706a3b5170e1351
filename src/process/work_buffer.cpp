#include "process/work_buffer.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store/services.h"

namespace process {
namespace {

// One block stays addressable with 32-bit sizes.
constexpr uint64_t kLargestBlock = 1ull << 30;
// Heap left free when the reserve is lent.
constexpr int64_t kMargin = 32768;

}  // namespace

WorkBuffer::~WorkBuffer() { Release(); }

bool WorkBuffer::Take(uint64_t minimum, uint64_t wanted) {
  Release();
  if (minimum > kLargestBlock) {
    store::LastErrorText = "Nicht genügend Speicher"_cp437.Str();
    return false;
  }
  const int64_t free =
      static_cast<int64_t>(machine::Machine::Current().ProgramHeap().LargestFreeBlock());
  // Half of what lies above the reserve leaves the other half to the new
  // image's pages. When the image fills the heap, the reserve itself is lent
  // for the command (less a margin): it is back before anything else runs.
  const int64_t half = std::max<int64_t>(free - store::StoreReserve, 0) / 2;
  const int64_t lent = std::min<int64_t>(store::StoreReserve, free - kMargin);
  const uint64_t spare = static_cast<uint64_t>(std::max<int64_t>({half, lent, 0}));
  const uint64_t size = std::min(std::max(minimum, std::min(wanted, spare)), kLargestBlock);
  void* block = nullptr;
  if (!store::TryGetMem(block, static_cast<uint32_t>(size))) return false;
  data_ = static_cast<uint8_t*>(block);
  size_ = static_cast<uint32_t>(size);
  return true;
}

void WorkBuffer::Release() {
  if (data_) store::FreeMem(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace process
