/*
 * Drives a paged byte store on a simulated machine and checks what it holds, where it holds it and
 * what it leaves on disk. The fixture runs StoreStartup, a test then calls StoreInit and may
 * shrink the heap, and pages that find no heap room go to a swap file in the machine's directory.
 * WritePattern and ExpectPattern share one position-dependent byte pattern, so data can be checked
 * from any offset without keeping a copy. Fatal ends run inside TestMachine::Run, which hands back
 * the exit code.
 */
#include "store/line_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "store/channels.h"
#include "store/compact_store.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/test_machine.h"
#include "store/text_screen.h"

namespace {

using testing_support::TestMachine;
constexpr int32_t kPage = store::kStorePageSize;

// position * 7 alone repeats after 256 bytes, so every 16384-byte page would look the same. The
// second term shifts the pattern by 13 per page: byte 0 of page 0 is 0, byte 0 of page 1 is 13. A
// page fetched from the wrong place therefore fails the comparison.
uint8_t PatternByte(int64_t position) {
  return static_cast<uint8_t>(position * 7 + (position >> 14) * 13);
}

std::vector<uint8_t> Pattern(int64_t from, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = PatternByte(from + static_cast<int64_t>(i));
  return bytes;
}

class LineStoreTest : public ::testing::Test {
 protected:
  // StoreInit is left to the tests, because SwapLimit and StoreReserve are set before it and the
  // heap is limited after it.
  void SetUp() override { store::StoreStartup(); }
  // Some tests have already called StoreDone themselves, so it must bear being called twice.
  void TearDown() override { store::StoreDone(); }

  // Leaves room for exactly `pages` store pages in the heap from now on.
  void LimitHeapToPages(int pages) {
    machine::Heap& heap = m_.Pc().ProgramHeap();
    // Call this after StoreInit: its page buffer then counts as used and takes nothing from the
    // pages granted here. StoreReserve is added on top because the store leaves that much of the
    // heap free.
    uint64_t used = heap.Capacity() - heap.TotalFree();
    heap.SetCapacity(used + static_cast<uint64_t>(pages) * kPage +
                     static_cast<uint64_t>(store::StoreReserve));
  }

  // Writes the pattern from the current position in rows of `row` bytes;
  // returns how many bytes went in.
  int64_t WritePattern(int64_t count, uint32_t row = 12000) {
    int64_t done = 0;
    while (done < count) {
      // The pattern follows the store's own position, so a second call continues the first one's
      // bytes.
      int64_t from = store::StorePos();
      auto n = static_cast<uint32_t>(std::min<int64_t>(row, count - done));
      std::vector<uint8_t> bytes = Pattern(from, n);
      uint32_t written = 0;
      store::StoreWrite(bytes.data(), n, written);
      done += written;
      // A short count means that no further page could be had; another round would add nothing.
      if (written < n) break;
    }
    return done;
  }

  // Reads [from, from + count) and compares it with the pattern.
  void ExpectPattern(int64_t from, int64_t count, uint32_t row = 10000) {
    // Moves the store's position and leaves it at from + count. Reading rows of 10000 against
    // written rows of 12000 makes the transfers meet the page boundaries at different points.
    store::StoreSeek(static_cast<int32_t>(from));
    for (int64_t done = 0; done < count;) {
      auto n = static_cast<uint32_t>(std::min<int64_t>(row, count - done));
      std::vector<uint8_t> bytes(n);
      uint32_t got = 0;
      store::StoreRead(bytes.data(), n, got);
      // An assertion that fails here leaves this helper but not the test that called it.
      ASSERT_EQ(got, n) << "at " << from + done;
      ASSERT_EQ(bytes, Pattern(from + done, n)) << "at " << from + done;
      done += n;
    }
  }

  std::vector<std::string> TempFiles() const { return m_.Dir().Files(); }

  TestMachine m_;
};

TEST_F(LineStoreTest, SmallImageLivesInOneHeapPageWithoutSwapFile) {
  store::StoreInit();
  EXPECT_EQ(WritePattern(12000), 12000);
  EXPECT_EQ(store::StorePos(), 12000);
  EXPECT_EQ(store::StoreSize(), 12000);
  store::StoreCounts c = store::StoreContents();
  EXPECT_EQ(c.heapPages, 1);
  EXPECT_EQ(c.swapPages, 0);
  EXPECT_FALSE(c.swapOpen);
  ExpectPattern(0, 12000);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

TEST_F(LineStoreTest, WriteAcrossPageBoundaryFillsBothPages) {
  store::StoreInit();
  // Page 0 ends at 16384, so the next 1000 bytes split into 384 for page 0 and 616 for page 1.
  ASSERT_EQ(WritePattern(16000, 16000), 16000);
  std::vector<uint8_t> bytes = Pattern(16000, 1000);
  uint32_t written = 0;
  store::StoreWrite(bytes.data(), 1000, written);
  EXPECT_EQ(written, 1000u);
  EXPECT_EQ(store::StorePos(), 17000);
  EXPECT_EQ(store::StoreSize(), 17000);
  EXPECT_EQ(store::StoreContents().heapPages, 2);
  ExpectPattern(15900, 1100, 1100);
}

TEST_F(LineStoreTest, SeekBeyondSizeMakesThePagesAvailable) {
  store::StoreInit();
  store::StoreSeek(2 * kPage + 100);
  EXPECT_EQ(store::StoreSize(), 2 * kPage + 100);
  EXPECT_EQ(store::StoreContents().heapPages, 3);
  // Rewriting inside the grown range keeps the size.
  store::StoreSeek(kPage - 10);
  // Ten bytes end page 0 and ten begin page 1.
  ASSERT_EQ(WritePattern(20), 20);
  EXPECT_EQ(store::StoreSize(), 2 * kPage + 100);
  ExpectPattern(kPage - 10, 20);
}

TEST_F(LineStoreTest, WithoutSwapAnExhaustedHeapGivesAShortCountAndKeepsTheData) {
  store::SwapLimit = 0;
  store::StoreInit();
  LimitHeapToPages(3);
  // Three pages are 49152 bytes: four rows of 12000 fit, the fifth gets 1152 bytes in, and that
  // short count ends the loop.
  EXPECT_EQ(WritePattern(5 * kPage), 3 * kPage);
  EXPECT_EQ(store::StoreSize(), 3 * kPage);
  EXPECT_FALSE(store::StoreContents().swapOpen);
  ExpectPattern(0, 3 * kPage);

  // A seek beyond what can be made available grows the size only as far as
  // pages exist, and a read there transfers nothing.
  store::StoreSeek(10 * kPage);
  EXPECT_EQ(store::StoreSize(), 3 * kPage);
  EXPECT_EQ(store::StorePos(), 10 * kPage);
  uint8_t byte = 0;
  // The 99 shows that the read itself sets the count to 0.
  uint32_t got = 99;
  store::StoreRead(&byte, 1, got);
  EXPECT_EQ(got, 0u);
  store::StoreSeek(3 * kPage);
  store::StoreRead(&byte, 1, got);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

TEST_F(LineStoreTest, SmallHeapSwapsToOnePrivateFileAndEveryByteReadsBack) {
  store::StoreInit();
  LimitHeapToPages(4);
  // 21 pages, the last with 5000 bytes: 4 stay in the heap and 17 go to the swap file, which has
  // its full length although that last page is partly filled.
  constexpr int64_t kTotal = 20 * kPage + 5000;
  ASSERT_EQ(WritePattern(kTotal), kTotal);
  store::StoreCounts c = store::StoreContents();
  EXPECT_EQ(c.heapPages, 4);
  EXPECT_EQ(c.swapPages, 17);
  EXPECT_TRUE(c.swapOpen);

  std::vector<std::string> files = TempFiles();
  ASSERT_EQ(files.size(), 2u);
  // The program's own file "prog" comes first in the listing, the swap file second.
  std::filesystem::path swap = m_.Dir().Path() / files[1];
  EXPECT_EQ(files[1].size(), 12u);
  EXPECT_EQ(files[1][0], '~');
  // Swap offsets count from the page that opened the file.
  EXPECT_EQ(std::filesystem::file_size(swap), 17u * kPage);
  struct stat st {};
  ASSERT_EQ(stat(swap.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the swap file must be readable by its user alone";

  ExpectPattern(0, kTotal);
  // Random access: rewrite a stretch across the last heap page and the
  // first swap pages, read back in another order.
  store::StoreSeek(4 * kPage - 3000);
  std::vector<uint8_t> ones(40000, 0xA5);
  uint32_t written = 0;
  store::StoreWrite(ones.data(), 40000, written);
  ASSERT_EQ(written, 40000u);
  // Reading pages 10 and 11 in between pushes the rewritten page out of the page buffer, so the
  // next read must get it from the file.
  ExpectPattern(10 * kPage, 2 * kPage);
  store::StoreSeek(4 * kPage - 3000);
  std::vector<uint8_t> back(40000);
  uint32_t got = 0;
  store::StoreRead(back.data(), 40000, got);
  EXPECT_EQ(back, ones);
  ExpectPattern(0, 4 * kPage - 3000);
  ExpectPattern(4 * kPage - 3000 + 40000, kTotal - (4 * kPage - 3000 + 40000));

  // Called here rather than left to TearDown so that the directory can be checked afterwards.
  store::StoreDone();
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

// Peeking gives the bytes in place up to the end of their heap page or of
// the store, nothing for a swapped page or beyond the end, and leaves the
// position where it was.
TEST_F(LineStoreTest, PeekShowsHeapBytesInPlaceUpToThePageOrTheEnd) {
  store::StoreInit();
  // Pages 0 and 1 are in the heap, pages 2 and 3 in the swap file.
  LimitHeapToPages(2);
  constexpr int64_t kTotal = 3 * kPage + 100;
  ASSERT_EQ(WritePattern(kTotal), kTotal);
  store::StoreSeek(77);
  struct Case {
    int32_t position;
    uint32_t available;  // 0: none
  };
  for (const Case c :
       {Case{0, kPage}, Case{kPage - 5, 5}, Case{kPage + 9, kPage - 9}, Case{2 * kPage, 0},
        Case{3 * kPage + 50, 0}, Case{int32_t{kTotal}, 0}, Case{-1, 0}}) {
    // A nonzero start value proves that a refused peek sets the count to 0.
    uint32_t available = 12345;
    const uint8_t* bytes = store::StorePeek(c.position, available);
    EXPECT_EQ(available, c.available) << c.position;
    ASSERT_EQ(bytes != nullptr, c.available > 0) << c.position;
    if (bytes) {
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + available), Pattern(c.position, available))
          << c.position;
    }
  }
  EXPECT_EQ(store::StorePos(), 77);
  store::StoreTruncate(kPage + 10);
  uint32_t available = 0;
  EXPECT_NE(store::StorePeek(kPage, available), nullptr);
  EXPECT_EQ(available, 10u) << "the end of the store ends the bytes";
}

TEST_F(LineStoreTest, TruncateBelowTheSwapPagesDeletesTheFileAndALaterSwapPageMakesANewOne) {
  store::StoreInit();
  LimitHeapToPages(3);
  ASSERT_EQ(WritePattern(8 * kPage), 8 * kPage);
  ASSERT_EQ(TempFiles().size(), 2u);

  // The new end lies in page 2, the last of the three heap pages, so no swap page is left and the
  // file can go.
  store::StoreTruncate(2 * kPage + 7);
  EXPECT_EQ(store::StoreSize(), 2 * kPage + 7);
  EXPECT_EQ(store::StorePos(), 2 * kPage + 7);
  EXPECT_FALSE(store::StoreContents().swapOpen);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});

  // Truncation moved the position to the new end, so these bytes bring the store back to exactly 8
  // pages.
  ASSERT_EQ(WritePattern(6 * kPage - 7), 6 * kPage - 7);
  EXPECT_TRUE(store::StoreContents().swapOpen);
  EXPECT_EQ(TempFiles().size(), 2u);
  ExpectPattern(0, 8 * kPage);
}

TEST_F(LineStoreTest, TruncateInsideTheSwapPagesKeepsTheFile) {
  store::StoreInit();
  LimitHeapToPages(2);
  ASSERT_EQ(WritePattern(6 * kPage), 6 * kPage);
  // One byte beyond three pages still needs page 3, so swap pages 2 and 3 both stay.
  store::StoreTruncate(3 * kPage + 1);
  EXPECT_TRUE(store::StoreContents().swapOpen);
  EXPECT_EQ(store::StoreContents().swapPages, 2);
  ExpectPattern(0, 3 * kPage + 1);
}

// A disk that fills while the store swaps: a file-size limit makes the
// host refuse to grow the swap file beyond three pages.
TEST_F(LineStoreTest, DiskFullWhileSwappingGivesAShortCountAndLeavesNothingBehind) {
  store::StoreInit();
  LimitHeapToPages(2);
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Exceeding the limit raises SIGXFSZ, which would kill the test process. Ignored, it lets the
  // write fail with an error the store can handle.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // Lowering the soft limit alone lets an unprivileged process raise it again afterwards.
  limit.rlim_cur = 3 * kPage;
  setrlimit(RLIMIT_FSIZE, &limit);

  int64_t written = WritePattern(10 * kPage);

  // The limit holds for the whole process, so it is lifted before the checks.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  // Two heap pages plus the three the file may hold.
  EXPECT_EQ(written, 5 * kPage);
  EXPECT_EQ(store::StoreSize(), 5 * kPage);
  ExpectPattern(0, 5 * kPage);
  store::StoreDone();
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

TEST_F(LineStoreTest, AFatalEndDeletesTheSwapFile) {
  int code = m_.Run([this] {
    store::StoreInit();
    LimitHeapToPages(1);
    WritePattern(3 * kPage);
    ASSERT_TRUE(store::StoreContents().swapOpen);
    machine::Machine::Current().Terminate(1);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

TEST_F(LineStoreTest, MemInfoReportsWholePagesOfHeapAndSwapRoom) {
  store::StoreReserve = 262144;
  store::StoreInit();
  machine::Heap& heap = m_.Pc().ProgramHeap();
  // Free room is the reserve, ten pages and 123 bytes; the 123 do not make a page and are not
  // reported.
  heap.SetCapacity(heap.Capacity() - heap.TotalFree() + 262144 + 10 * kPage + 123);
  int64_t heapBytes = 0, diskBytes = 0;
  store::StoreMemInfo(heapBytes, diskBytes);
  EXPECT_EQ(heapBytes, 10 * kPage);
  EXPECT_GT(diskBytes, 0);
  EXPECT_EQ(diskBytes % kPage, 0);
  // The largest whole-page figure a signed 32-bit count can hold: 131071 pages, or 2147467264
  // bytes.
  EXPECT_LE(diskBytes, int64_t{2147483647} / kPage * kPage);

  store::StoreDone();
  store::SwapLimit = 0;
  store::StoreInit();
  store::StoreMemInfo(heapBytes, diskBytes);
  EXPECT_EQ(diskBytes, 0);
}

TEST(FastMove, OverlappingMovesKeepTheSourceBytesInBothDirections) {
  std::vector<uint8_t> up(100), down(100);
  for (int i = 0; i < 100; ++i) up[i] = down[i] = static_cast<uint8_t>(i);
  // The source comes first, unlike in memmove. Moving up by 3 has to start from the end: a forward
  // copy would overwrite byte 3 with 0 before reading it and then carry that 0 on to byte 6.
  store::FastMove(up.data(), up.data() + 3, 90);
  store::FastMove(down.data() + 3, down.data(), 90);
  for (int i = 0; i < 90; ++i) {
    EXPECT_EQ(up[i + 3], i);
    EXPECT_EQ(down[i], i + 3);
  }
  // Takes the count before the value; 37 bytes from index 1 end at index 37.
  store::FastFill(up.data() + 1, 37, 0xEE);
  EXPECT_EQ(up[0], 0);
  EXPECT_EQ(up[1], 0xEE);
  EXPECT_EQ(up[37], 0xEE);
  EXPECT_NE(up[38], 0xEE);
}

}  // namespace

namespace {

TEST_F(LineStoreTest, AShortSwapTransferIsAFatalHardwareError) {
  int code = m_.Run([this] {
    store::StoreInit();
    LimitHeapToPages(1);
    ASSERT_EQ(WritePattern(4 * kPage), 4 * kPage);
    // This also leaves an unchanged page in the buffer. Were page 3 still waiting to be written,
    // the read below would first write it back, lengthen the emptied file and find zeros for page
    // 2 instead of a short transfer.
    ExpectPattern(kPage, kPage);  // the written page goes out, page 1 comes in
    std::vector<std::string> files = TempFiles();
    ASSERT_EQ(files.size(), 2u);
    // The disk loses the file's contents under the store.
    std::filesystem::resize_file(m_.Dir().Path() / files[1], 0);
    uint8_t byte = 0;
    uint32_t got = 0;
    store::StoreSeek(2 * kPage);
    store::StoreRead(&byte, 1, got);
    ADD_FAILURE() << "the read went on";
  });
  EXPECT_EQ(code, 1);
  std::vector<std::string> lines = m_.Pc().Adapter().TextLines();
  EXPECT_EQ(lines[0].substr(0, 36), "Hardwarefehler beim Zugriff auf Disk");
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"prog"});
}

// Needs its own small machine, and has to see the heap before StoreStartup, which the fixture
// would already have run.
TEST(LineStoreStartup, ThePageTableTakesNoHeapAndNoRoomForThePageBufferIsFatal) {
  TestMachine m(testing_support::TestMachineOptions{.heapBytes = 24 << 10});
  store::TextScreenStartup();
  const uint64_t before = m.Pc().ProgramHeap().TotalFree();
  EXPECT_EQ(m.Run([] { store::StoreStartup(); }), 0);
  EXPECT_EQ(m.Pc().ProgramHeap().TotalFree(), before);
  // With 12 KB of the 24 KB taken the 16384-byte page buffer finds no room.
  void* hog = m.Pc().ProgramHeap().Allocate(12 << 10);
  ASSERT_NE(hog, nullptr);
  EXPECT_EQ(m.Run([] { store::StoreInit(); }), 1);
  EXPECT_EQ(m.Pc().Adapter().TextLines()[0].substr(0, 27), "MemDisk: Zu wenig Speicher!");
}

}  // namespace
