// The selector's list: the line of each kind of entry, every sort key, and
// the capacity taken from the free memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/test_machine.h"
#include "ui/file_list.h"

namespace {

using testing_support::TestMachine;

// Packs date and time as DOS does: years since 1980, month and day in the high word, hour and
// minute in the low word, seconds left at zero. 1994-06-05 09:07 gives 14 << 9 | 6 << 5 | 5 = 7365
// above 9 << 11 | 7 << 5 = 18656. A later moment gives a larger number.
constexpr uint32_t Packed(int year, int month, int day, int hour, int minute) {
  return static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day) << 16 |
         static_cast<uint32_t>(hour << 11 | minute << 5);
}

// The flags choose the form of the line: 20h for a file, 10h for a directory, 08h for a drive,
// with 80h added when the entry is marked.
struct LineCase {
  uint8_t flags;
  uint32_t time;
  int32_t size;
  const char* name;
  const char* line;  // UTF-8
};

TEST(FileListLines, EveryKindOfEntryAndSizeFitsItsColumns) {
  TestMachine tm;
  const uint32_t t = Packed(1994, 6, 5, 9, 7);
  // Large sizes are cut, not rounded: 1234567 / 1024 = 1205.6 shows as 1205 K and 123456789 /
  // 1048576 = 117.7 as 117 M, while 999999 still fits the six digits. A leading dot, as in
  // .PROFILE, starts no extension.
  const LineCase cases[] = {
      {0x20, t, 123, "ALPHA.TIF", "ALPHA    TIF    123  5-06-94  9:07"},
      {0x20, t, 999999, "B.GIF", "B        GIF 999999  5-06-94  9:07"},
      {0x20, t, 1234567, "BIG.JPG", "BIG      JPG 1205 K  5-06-94  9:07"},
      {0x20, t, 123456789, "HUGE.PCX", "HUGE     PCX  117 M  5-06-94  9:07"},
      {0x20 | 0x80, Packed(2001, 12, 31, 23, 59), 5, "README",
       "README      √     5 31-12-01 23:59"},
      {0x10, t, 0, "BILDER", "BILDER       <DIR>   5-06-94  9:07"},
      {0x10, 0, 0, "..", "..           <DIR> "},
      {0x08, 0, 0, "C:", "C:           <DISK>               "},
      {0x20, t, 1, ".PROFILE", ".PROFILE          1  5-06-94  9:07"},
  };
  ui::FileList list;
  list.Reset();
  for (const LineCase& c : cases) {
    ASSERT_TRUE(list.Add(c.flags, c.time, c.size, c.name));
    EXPECT_EQ(cp437::ToUtf8(ui::ListLine(list.At(list.Count() - 1))), c.line) << c.name;
  }
  // Entry 4 is README, the marked one. Eight name columns, a blank and three for the extension put
  // the mark at index 12; this holds for the CP437 line, where each character is one byte.
  EXPECT_EQ(ui::ListLine(list.At(4))[12], '\xFB');  // the mark column
}

std::vector<std::string> Names(const ui::FileList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.emplace_back(list.At(i).Name());
  return names;
}

TEST(FileListSort, EachKeySortsDirectoriesAndFilesApartAndDrivesKeepTheirOrder) {
  TestMachine tm;
  struct Case {
    char key;
    std::vector<std::string> expected;
  };
  // Sizes rise, but times run from newest to oldest: C.BMP is two minutes later than B.GIF and so
  // comes first. U and the blank both leave the order of adding.
  const Case cases[] = {
      {'N', {"T:", "C:", "A", "Z", "A.TIF", "B.GIF", "C.BMP", "README"}},
      {'E', {"T:", "C:", "A", "Z", "README", "C.BMP", "B.GIF", "A.TIF"}},
      // Equal keys are swapped as the quicksort meets them.
      {'S', {"T:", "C:", "A", "Z", "README", "C.BMP", "A.TIF", "B.GIF"}},
      {'T', {"T:", "C:", "A", "Z", "C.BMP", "B.GIF", "A.TIF", "README"}},
      {'U', {"T:", "C:", "Z", "A", "B.GIF", "A.TIF", "README", "C.BMP"}},
      {' ', {"T:", "C:", "Z", "A", "B.GIF", "A.TIF", "README", "C.BMP"}},
  };
  for (const Case& c : cases) {
    ui::FileList list;
    list.Reset();
    list.Add(0x08, 0, 0, "T:");
    list.Add(0x08, 0, 0, "C:");
    // The two counts must match the order of adding: entries 0-1 are drives, 2-3 directories and
    // 4-7 files.
    list.drives = 2;
    list.Add(0x10, Packed(1990, 1, 1, 0, 0), 0, "Z");
    list.Add(0x10, Packed(1995, 1, 1, 0, 0), 0, "A");
    list.directories = 2;
    list.Add(0x20, Packed(1994, 1, 2, 0, 0), 300, "B.GIF");
    list.Add(0x20, Packed(1994, 1, 1, 12, 0), 200, "A.TIF");
    list.Add(0x20, Packed(1993, 1, 1, 0, 0), 10, "README");
    list.Add(0x20, Packed(1994, 1, 2, 0, 2), 20, "C.BMP");
    ui::SortList(list, c.key);
    EXPECT_EQ(Names(list), c.expected) << c.key;
  }
  EXPECT_FALSE(ui::ValidSortKey('X'));
}

TestMachine WithHeap(uint64_t bytes) {
  testing_support::TestMachineOptions options;
  options.heapBytes = bytes;
  return TestMachine(options);
}

TEST(FileListCapacity, FreeMemoryDecidesTheCapacityAndTheUpperBoundHolds) {
  {
    // The expected capacities fit free bytes / 28 - 1024, never below zero: 28 * 1027 leaves 3
    // entries, 28 * 1000 none.
    TestMachine tm = WithHeap(28 * (1024 + 3));
    ui::FileList list;
    list.Reset();
    EXPECT_EQ(list.Capacity(), 3);
    for (const char* n : {"A", "B", "C"}) EXPECT_TRUE(list.Add(0x20, 0, 0, n));
    EXPECT_FALSE(list.Add(0x20, 0, 0, "D"));
    EXPECT_TRUE(list.Full());
  }
  {
    TestMachine tm = WithHeap(28 * 1000);
    ui::FileList list;
    list.Reset();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_FALSE(list.Add(0x20, 0, 0, "A"));
  }
  TestMachine tm = WithHeap(1ull << 30);
  ui::FileList list;
  list.Reset();
  EXPECT_EQ(list.Capacity(), ui::kMaxListEntries);
  // Each entry takes exactly its name length + 10 bytes of the heap.
  uint64_t before = tm.Pc().ProgramHeap().TotalFree();
  // The free total was read after Reset, so the difference is this entry alone: 12 characters + 10
  // = 22 bytes.
  list.Add(0x20, 0, 0, "HOLIDA~1.JPG");
  EXPECT_EQ(before - tm.Pc().ProgramHeap().TotalFree(), 22u);
  list.Clear();
  EXPECT_EQ(tm.Pc().ProgramHeap().TotalFree(), before);
}

// A network shell that answers int 21h EF01h gives the drives from its
// table; without it each drive is selected and read back.
TEST(FileListDrives, TheNetworkShellsTableOrSelectingEachDrive) {
  TestMachine tm;
  machine::Machine& m = tm.Pc();
  ui::FileList plain;
  plain.Reset();
  ui::ReadDrives(plain);
  std::vector<std::string> found = Names(plain);
  EXPECT_EQ(found, (std::vector<std::string>{"C:", "Q:", "T:"}));
  EXPECT_EQ(m.Dos().CurrentDrive(), 'T' - 'A');  // the current drive is back

  // The linear address of 5000h:0010h, the same place the handler below returns in ES:SI. All 32
  // bytes are cleared first, since a nonzero byte at index d reports drive 'A' + d.
  constexpr uint32_t kTable = 0x5000 * 16 + 0x10;
  for (int d = 0; d < 32; ++d) m.Mem().Write8(kTable + d, 0);
  m.Mem().Write8(kTable + 0, 1);   // A:
  m.Mem().Write8(kTable + 25, 2);  // Z:
  // The old vector is kept for two uses: the handler passes every other call on to it, and the
  // test puts it back at the end.
  machine::InterruptVector dos = m.Interrupts().Get(0x21);
  m.Interrupts().Set(0x21, [dos](machine::Registers& r) {
    if (r.ax == 0xEF01) {
      r.ax = 0;
      r.es = 0x5000;
      r.si = 0x10;
      return;
    }
    (*dos)(r);
  });
  ui::FileList shell;
  shell.Reset();
  ui::ReadDrives(shell);
  // C:, Q: and T: still exist on this machine but are not listed, which shows that the table
  // replaces the selecting of drives and is not merged with it.
  EXPECT_EQ(Names(shell), (std::vector<std::string>{"A:", "Z:"}));
  EXPECT_EQ(shell.drives, 2);
  m.Interrupts().Set(0x21, dos);
}

}  // namespace
