#include "store/line_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace store {

int32_t StoreReserve = 0;
int32_t SwapLimit = std::numeric_limits<int32_t>::max();
PString SwapFileName;
bool Is386 = false;

namespace {

constexpr int64_t kPage = kStorePageSize;
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

enum PageKind : uint8_t { kAbsent = 0, kInHeap = 1, kInSwap = 2 };

struct PageEntry {
  uint8_t* block = nullptr;  // kInHeap
  int32_t swapOffset = 0;    // kInSwap
  PageKind kind = kAbsent;
};

struct LineStoreState {
  // One entry per page up to the highest one used, grown as the store grows
  // (at most kStorePageCount), so that a small heap is not spent on entries
  // for pages it can never hold.
  std::vector<PageEntry> table;
  bool started = false;
  int64_t position = 0;
  int64_t size = 0;
  int32_t highestPage = -1;  // the highest entry that may be present
  bool swapOpen = false;
  uint16_t swapHandle = 0;
  int64_t swapBase = 0;
  uint8_t* pageBuffer = nullptr;
  int32_t cachedPage = -1;
  bool dirty = false;
  machine::ExitChain::Id exitId = 0;
};

LineStoreState ls;

using machine::Pc;

[[noreturn]] void OutOfStoreMemory() {
  WriteLn("MemDisk: Zu wenig Speicher!"_cp437);
  Pc().Terminate(1);
}

[[noreturn]] void DiskHardwareError() {
  WriteLn("Hardwarefehler beim Zugriff auf Disk"_cp437);
  Pc().Terminate(1);
}

// One whole page between the page buffer and the swap file; anything short
// of 16384 bytes is a hardware fault.
void SwapTransfer(int32_t page, bool toDisk) {
  machine::DosServices& dos = Pc().Dos();
  const PageEntry& e = ls.table[page];
  auto seek = dos.Seek(ls.swapHandle, e.swapOffset, machine::SeekOrigin::kStart);
  if (!seek.Ok()) DiskHardwareError();
  auto moved = toDisk ? dos.Write(ls.swapHandle, ls.pageBuffer, kStorePageSize)
                      : dos.Read(ls.swapHandle, ls.pageBuffer, kStorePageSize);
  if (!moved.Ok() || moved.value != static_cast<uint32_t>(kStorePageSize)) DiskHardwareError();
}

void WriteBackBuffer() {
  if (ls.dirty && ls.cachedPage >= 0) {
    SwapTransfer(ls.cachedPage, true);
  }
  ls.dirty = false;
}

void BringIntoBuffer(int32_t page) {
  if (ls.cachedPage == page) return;
  WriteBackBuffer();
  ls.cachedPage = page;
  SwapTransfer(page, false);
}

// The drive letter of a DOS path ("C:\TEMP\X" -> 3), 0 = the current drive.
uint8_t DriveOf(const PString& path) {
  if (path.size() >= 2 && path[1] == ':') {
    char letter = UpCase(path[0]);
    if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A' + 1);
  }
  return 0;
}

void CloseAndDeleteSwap() {
  if (!ls.swapOpen) return;
  machine::DosServices& dos = Pc().Dos();
  dos.Close(ls.swapHandle);
  dos.Delete(SwapFileName);
  ls.swapOpen = false;
  ls.cachedPage = -1;
  ls.dirty = false;
}

bool OpenSwap(int32_t page) {
  if (SwapLimit <= 0) return false;
  machine::DosServices& dos = Pc().Dos();
  // Another program may have taken the name since it was chosen: then a
  // fresh one is chosen.
  // The file holds the user's image data: it is readable by the user alone.
  auto created = dos.CreatePrivate(SwapFileName);
  for (int attempt = 0; created.error == machine::kDosFileExists && attempt < 10; ++attempt) {
    MakeTempName(SwapFileName, 0);
    created = dos.CreatePrivate(SwapFileName);
  }
  if (!created.Ok()) return false;
  ls.swapHandle = created.value;
  ls.swapBase = page * kPage;
  ls.swapOpen = true;
  ls.cachedPage = -1;
  ls.dirty = false;
  return true;
}

// Makes page i available: a heap block when the heap less the reserve has a
// page, otherwise a page of the swap file.
bool EnsurePage(int32_t i) {
  if (i < 0 || i >= kStorePageCount) return false;
  if (static_cast<size_t>(i) >= ls.table.size()) ls.table.resize(static_cast<size_t>(i) + 1);
  PageEntry& e = ls.table[i];
  if (e.kind != kAbsent) return true;
  machine::Heap& heap = Pc().ProgramHeap();
  if (static_cast<int64_t>(heap.LargestFreeBlock()) - StoreReserve >= kPage) {
    if (auto* block = static_cast<uint8_t*>(heap.Allocate(kStorePageSize))) {
      e = {block, 0, kInHeap};
      ls.highestPage = std::max(ls.highestPage, i);
      return true;
    }
  }
  if (!ls.pageBuffer) return false;
  if (!ls.swapOpen) {
    if (!OpenSwap(i)) return false;
  } else {
    WriteBackBuffer();
  }
  int64_t offset = i * kPage - ls.swapBase;
  // A page below the one that opened the file has no place in it.
  if (offset < 0 || offset >= SwapLimit || offset + kPage > kMaxPosition + 1) return false;
  // The page's room is claimed on disk now, so that a disk that fills shows
  // here as a short count and not later as a failed page transfer.
  machine::DosServices& dos = Pc().Dos();
  std::memset(ls.pageBuffer, 0, kStorePageSize);
  if (!dos.Seek(ls.swapHandle, static_cast<int32_t>(offset), machine::SeekOrigin::kStart).Ok())
    return false;
  auto wrote = dos.Write(ls.swapHandle, ls.pageBuffer, kStorePageSize);
  if (!wrote.Ok() || wrote.value != static_cast<uint32_t>(kStorePageSize)) {
    // Whatever part of the page reached the disk is cut off again.
    dos.Seek(ls.swapHandle, static_cast<int32_t>(offset), machine::SeekOrigin::kStart);
    dos.Write(ls.swapHandle, ls.pageBuffer, 0);
    if (std::none_of(ls.table.begin(), ls.table.begin() + ls.highestPage + 1,
                     [](const PageEntry& p) { return p.kind == kInSwap; })) {
      CloseAndDeleteSwap();
    }
    return false;
  }
  ls.cachedPage = i;
  ls.dirty = false;
  e = {nullptr, static_cast<int32_t>(offset), kInSwap};
  ls.highestPage = std::max(ls.highestPage, i);
  return true;
}

void ReleasePage(int32_t i) {
  PageEntry& e = ls.table[i];
  if (e.kind == kInHeap) Pc().ProgramHeap().Free(e.block);
  if (ls.cachedPage == i) {
    ls.cachedPage = -1;
    ls.dirty = false;
  }
  e = {nullptr, 0, kAbsent};
}

void ClearTable() {
  ls.table.clear();
  ls.highestPage = -1;
}

}  // namespace

void StoreStartup() {
  // The program runs on a 32-bit processor; the block moves below use its
  // wide transfers.
  Is386 = true;
  ls = LineStoreState{};
  StoreReserve = 0;
  SwapLimit = std::numeric_limits<int32_t>::max();
  MakeTempName(SwapFileName, kStorePageSize);
  ls.started = true;
  ClearTable();
}

void StoreInit() {
  if (!ls.started) OutOfStoreMemory();
  if (ls.exitId || ls.swapOpen || ls.pageBuffer) StoreDone();
  ls.swapOpen = false;
  ls.position = 0;
  ls.size = 0;
  ls.cachedPage = -1;
  ls.dirty = false;
  ClearTable();
  if (SwapLimit > 0) {
    machine::Heap& heap = Pc().ProgramHeap();
    if (heap.LargestFreeBlock() >= static_cast<uint64_t>(kPage)) {
      ls.pageBuffer = static_cast<uint8_t*>(heap.Allocate(kStorePageSize));
    }
    if (!ls.pageBuffer) OutOfStoreMemory();
  }
  ls.exitId = Pc().Exits().Push([] { StoreDone(); });
}

void StoreDone() {
  machine::Machine* m = machine::Machine::CurrentOrNull();
  if (!m || !ls.started) return;
  CloseAndDeleteSwap();
  for (int32_t i = ls.highestPage; i >= 0; --i) ReleasePage(i);
  if (ls.pageBuffer) {
    m->ProgramHeap().Free(ls.pageBuffer);
    ls.pageBuffer = nullptr;
  }
  ClearTable();
  ls.position = 0;
  ls.size = 0;
  if (ls.exitId) {
    m->Exits().Remove(ls.exitId);
    ls.exitId = 0;
  }
}

void StoreWrite(const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  if (!ls.started) return;
  auto* from = static_cast<const uint8_t*>(buffer);
  // Nothing goes beyond the last position a 32-bit offset can name.
  int64_t left = std::min<int64_t>(count, kMaxPosition - ls.position);
  while (left > 0) {
    auto page = static_cast<int32_t>(ls.position / kPage);
    int64_t offset = ls.position % kPage;
    if (page >= kStorePageCount) break;
    auto n = static_cast<uint32_t>(std::min(kPage - offset, left));
    const bool absent =
        static_cast<size_t>(page) >= ls.table.size() || ls.table[page].kind == kAbsent;
    if (absent && !EnsurePage(page)) break;
    PageEntry& e = ls.table[page];
    if (e.kind == kInHeap) {
      FastMove(from, e.block + offset, n);
    } else {
      BringIntoBuffer(page);
      FastMove(from, ls.pageBuffer + offset, n);
      ls.dirty = true;
    }
    ls.position += n;
    ls.size = std::max(ls.size, ls.position);
    from += n;
    written += n;
    left -= n;
  }
}

void StoreRead(void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (!ls.started || ls.position >= ls.size) return;
  auto* to = static_cast<uint8_t*>(buffer);
  int64_t left = std::min<int64_t>(count, ls.size - ls.position);
  while (left > 0) {
    auto page = static_cast<int32_t>(ls.position / kPage);
    int64_t offset = ls.position % kPage;
    auto n = static_cast<uint32_t>(std::min(kPage - offset, left));
    const PageEntry e = static_cast<size_t>(page) < ls.table.size() ? ls.table[page] : PageEntry{};
    if (e.kind == kInHeap) {
      FastMove(e.block + offset, to, n);
    } else if (e.kind == kInSwap) {
      BringIntoBuffer(page);
      FastMove(ls.pageBuffer + offset, to, n);
    }
    ls.position += n;
    to += n;
    got += n;
    left -= n;
  }
}

const uint8_t* StorePeek(int32_t position, uint32_t& available) {
  available = 0;
  if (!ls.started || position < 0 || position >= ls.size) return nullptr;
  const auto page = static_cast<int32_t>(position / kPage);
  if (static_cast<size_t>(page) >= ls.table.size() || ls.table[page].kind != kInHeap)
    return nullptr;
  const int64_t offset = position % kPage;
  available = static_cast<uint32_t>(std::min(kPage - offset, ls.size - position));
  return ls.table[page].block + offset;
}

void StoreSeek(int32_t position) {
  if (!ls.started) return;
  int64_t p = std::max<int32_t>(position, 0);
  ls.position = p;
  if (p <= ls.size) return;
  auto first = static_cast<int32_t>(ls.size / kPage);
  auto last = static_cast<int32_t>(std::min<int64_t>(p / kPage, kStorePageCount - 1));
  int64_t reached = ls.size;
  for (int32_t i = first; i <= last; ++i) {
    if (!EnsurePage(i)) break;
    reached = (i + 1) * kPage;
  }
  ls.size = std::min(std::max(reached, ls.size), p);
}

int32_t StorePos() { return static_cast<int32_t>(ls.position); }
int32_t StoreSize() { return static_cast<int32_t>(ls.size); }

void StoreTruncate(int32_t newSize) {
  if (!ls.started) return;
  int64_t n = std::clamp<int64_t>(newSize, 0, ls.size);
  for (int32_t i = ls.highestPage; i >= static_cast<int32_t>(n / kPage) + 1; --i) ReleasePage(i);
  ls.highestPage = std::min<int32_t>(ls.highestPage, static_cast<int32_t>(n / kPage));
  if (ls.swapOpen && std::none_of(ls.table.begin(), ls.table.begin() + ls.highestPage + 1,
                                  [](const PageEntry& p) { return p.kind == kInSwap; })) {
    CloseAndDeleteSwap();
  }
  ls.size = n;
  ls.position = std::min(ls.position, n);
}

void StoreMemInfo(int64_t& heapBytes, int64_t& diskBytes) {
  machine::Machine& m = Pc();
  int64_t heapFree = static_cast<int64_t>(m.ProgramHeap().TotalFree()) - StoreReserve;
  heapBytes = std::max<int64_t>(heapFree, 0) / kPage * kPage;
  int64_t diskFree = 0;
  auto space = m.Dos().FreeSpace(DriveOf(m.Dos().GetEnv("TEMP")));
  if (space.Ok()) diskFree = static_cast<int64_t>(space.value.FreeBytes()) / kPage * kPage;
  int64_t room = SwapLimit / kPage * kPage;
  if (ls.swapOpen) room += ls.swapBase - ls.size;
  diskBytes = std::max<int64_t>(std::min(diskFree, room), 0);
}

StoreCounts StoreContents() {
  StoreCounts c;
  c.swapOpen = ls.swapOpen;
  if (!ls.started) return c;
  for (int32_t i = 0; i <= ls.highestPage; ++i) {
    if (ls.table[i].kind == kInHeap) ++c.heapPages;
    if (ls.table[i].kind == kInSwap) ++c.swapPages;
  }
  return c;
}

void FastMove(const void* source, void* destination, uint32_t count) {
  // memmove picks the direction for overlapping blocks and moves in the
  // widest words the processor has.
  if (count) std::memmove(destination, source, count);
}

void FastFill(void* destination, uint32_t count, uint8_t value) {
  if (count) std::memset(destination, value, count);
}

}  // namespace store
