// The program's heap as the DPMI run time offers it. Its size is a machine
// setting (QUOLL_HEAP), so that a small heap can drive the program into its
// swap file exactly as a small PC would. Blocks are host memory; the heap
// only accounts for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace machine {

class Heap {
 public:
  explicit Heap(uint64_t capacityBytes) : capacity_(capacityBytes) {}
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Null when fewer than sizeBytes are free. Blocks are zero-filled.
  void* Allocate(size_t sizeBytes);
  void Free(void* block);

  uint64_t TotalFree() const { return capacity_ - used_; }
  // The heap does not fragment in this model: the largest block is all that
  // is free.
  uint64_t LargestFreeBlock() const { return TotalFree(); }
  uint64_t Capacity() const { return capacity_; }
  void SetCapacity(uint64_t capacityBytes) { capacity_ = capacityBytes; }

  // A quarter of physical memory, at least 16 MB.
  static uint64_t DefaultCapacity();

 private:
  uint64_t capacity_;
  uint64_t used_ = 0;
  std::unordered_map<void*, size_t> blocks_;
};

}  // namespace machine
