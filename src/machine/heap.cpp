/*
 * Charges each block's requested size against a capacity and remembers it by address, so that Free
 * can give back exactly that amount.
 */
#include "machine/heap.h"

#include <unistd.h>

#include <cstdlib>

#include "machine/fault.h"

namespace machine {

Heap::~Heap() {
  for (auto& [block, size] : blocks_) std::free(block);
}

void* Heap::Allocate(size_t sizeBytes) {
  if (used_ > capacity_ || sizeBytes > capacity_ - used_) return nullptr;
  // A request for 0 bytes still gets a block with its own address, but is charged nothing.
  void* block = std::calloc(1, sizeBytes == 0 ? 1 : sizeBytes);
  if (!block) return nullptr;  // the host itself is out of memory
  blocks_[block] = sizeBytes;
  used_ += sizeBytes;
  return block;
}

void Heap::Free(void* block) {
  if (!block) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) throw MachineFault("free of a block the heap did not give");
  used_ -= it->second;
  blocks_.erase(it);
  std::free(block);
}

uint64_t Heap::DefaultCapacity() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // If sysconf cannot tell, physical becomes 0 and the minimum applies.
  uint64_t physical = (pages > 0 && pageSize > 0) ? static_cast<uint64_t>(pages) * pageSize : 0;
  uint64_t share = physical / 4;
  constexpr uint64_t kMinimum = 16ull << 20;
  return share < kMinimum ? kMinimum : share;
}

}  // namespace machine
