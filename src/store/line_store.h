// The line store: one paged byte store that holds the rows of the current
// image. Pages of 16384 bytes live in heap memory; when the heap (less
// StoreReserve) runs short, further pages go to one temporary swap file, of
// which one page at a time is held in memory.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace store {

constexpr int32_t kStorePageSize = 16384;
// Positions reach 2^31 - 1, so 131072 pages cover them.
constexpr int32_t kStorePageCount = 131072;

// Heap bytes that page allocation leaves free: 0 at start-up, 262144 while
// an image is viewed.
extern int32_t StoreReserve;
// Largest number of bytes in the swap file; 0 means no swap file.
extern int32_t SwapLimit;
// Full DOS path of the swap file, chosen at start-up.
extern PString SwapFileName;
// The processor is a 386 or later (32-bit block moves).
extern bool Is386;

// Unit start-up: processor test, swap name (a test file of 16384 zero bytes
// is written and deleted), an empty page table that grows with the store.
void StoreStartup();

// Empties the store and registers an exit routine that calls StoreDone.
// Fatal "MemDisk: Zu wenig Speicher!" when the page buffer cannot be had.
void StoreInit();
// Closes and deletes the swap file, frees every page and the page buffer.
void StoreDone();

void StoreWrite(const void* buffer, uint32_t count, uint32_t& written);
void StoreRead(void* buffer, uint32_t count, uint32_t& got);
void StoreSeek(int32_t position);
// The bytes from position on where they lie in heap memory, for a reader
// that takes them in place: available is how many follow there (up to the
// end of the page or of the store). Null where position lies at or beyond
// the end or its page is in the swap file. The position does not move; the
// pointer is good until the store is next written, truncated or done.
const uint8_t* StorePeek(int32_t position, uint32_t& available);
int32_t StorePos();
int32_t StoreSize();
void StoreTruncate(int32_t newSize);
// Heap and swap room in bytes, each a multiple of 16384.
void StoreMemInfo(int64_t& heapBytes, int64_t& diskBytes);

// What the store holds now, for the memory screen and for tests.
struct StoreCounts {
  int heapPages = 0;
  int swapPages = 0;
  bool swapOpen = false;
};
StoreCounts StoreContents();

// Block moves and fills; overlapping moves are safe in either direction.
void FastMove(const void* source, void* destination, uint32_t count);
void FastFill(void* destination, uint32_t count, uint8_t value);

}  // namespace store
