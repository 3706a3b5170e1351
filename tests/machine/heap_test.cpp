// A block the heap hands out again after it was written and freed must look
// exactly like a fresh one: zero-filled and accounted in full. A block freed
// twice is a fault, not a silent second free.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/fault.h"
#include "machine/heap.h"

namespace machine {
namespace {

constexpr size_t kPage = 16384;

bool AllZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(HeapReuseTest, BlocksAreZeroAfterEarlierBlocksWereWrittenAndFreed) {
  Heap heap(8 * kPage);
  for (size_t size : {kPage, kPage, 2 * kPage, kPage / 2, kPage}) {
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
      void* block = heap.Allocate(size);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(AllZero(block, size)) << "size " << size << " block " << i;
      std::memset(block, 0xA5, size);
      blocks.push_back(block);
    }
    for (void* block : blocks) heap.Free(block);
    EXPECT_EQ(heap.TotalFree(), 8 * kPage);
  }
}

TEST(HeapReuseTest, AccountingStaysExactAcrossRepeatedAllocateAndFree) {
  Heap heap(4 * kPage);
  for (int round = 0; round < 100; ++round) {
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(heap.Allocate(kPage));
    for (void* block : blocks) ASSERT_NE(block, nullptr);
    ASSERT_EQ(heap.TotalFree(), 0u);
    ASSERT_EQ(heap.Allocate(1), nullptr);
    for (void* block : blocks) heap.Free(block);
    ASSERT_EQ(heap.LargestFreeBlock(), 4 * kPage);
  }
}

TEST(HeapReuseTest, FreeingABlockTwiceOrAForeignBlockFaults) {
  Heap heap(1 << 20);
  void* block = heap.Allocate(kPage);
  ASSERT_NE(block, nullptr);
  heap.Free(block);
  EXPECT_THROW(heap.Free(block), MachineFault);
  int local = 0;
  EXPECT_THROW(heap.Free(&local), MachineFault);
  EXPECT_EQ(heap.TotalFree(), 1u << 20);
}

}  // namespace
}  // namespace machine
