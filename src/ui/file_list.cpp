/*
 * Collects drives, subdirectories and files into a FileList through DOS calls, sorts them and
 * formats an entry as a display line. A listing is built in order: Reset sets the capacity, then
 * ReadDrives, ReadDirectories and ReadFiles append their sections, and SortList runs last. The
 * drives and directories counters are the section borders SortList relies on, so appending in
 * another order would mix the sections. Entries live as packed blocks on the program heap; sorting
 * swaps the pointers to them and moves no bytes.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine/dos.h"
#include "machine/machine.h"

namespace ui {

namespace {

// An estimate per entry for the capacity, not a block size: the largest block Add asks for is 22
// bytes, for a 12-character name.
constexpr uint32_t kBytesPerEntry = 28;
constexpr int32_t kReservedEntries = 1024;
constexpr size_t kNameAt = 9;  // the length byte; the name follows

using machine::Pc;

// Put together byte by byte, because the fields start at the odd offsets 1 and 5 of a block and
// are little-endian.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// With the date in the high word, one unsigned comparison orders by date first and by time within
// a day.
uint32_t PackedTime(const machine::FindRecord& r) {
  return static_cast<uint32_t>(r.date) << 16 | r.time;
}

// Adds every entry that DOS finds for pattern and keep() accepts.
template <class Keep>
void AddFound(FileList& list, const PString& pattern, uint8_t attributes, Keep keep) {
  machine::DosServices& dos = Pc().Dos();
  machine::FindRecord record;
  // Any code but kDosOk ends the loop, so an error in the search looks the same as its end.
  for (uint16_t e = dos.FindFirst(pattern, attributes, record); e == machine::kDosOk;
       e = dos.FindNext(record)) {
    if (!keep(record)) continue;
    // strnlen allows for a name that fills its array without a terminator. A refused Add ends the
    // search, since the list would refuse the rest too.
    if (!list.Add(record.attribute, PackedTime(record), static_cast<int32_t>(record.size),
                  std::string_view(record.name, strnlen(record.name, sizeof record.name))))
      return;
  }
}

// The extension sort key: the extension, then the part before the dot; a
// name without a dot, or starting with one, sorts first as "   " + name.
PString ExtensionKey(std::string_view name) {
  // "README.TXT" gives "TXTREADME" and "MAKEFILE" gives "   MAKEFILE"; a blank sorts below letters
  // and digits.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0) return "   " + PString(name);
  return PString(name.substr(dot + 1, 3)) + PString(name.substr(0, dot));
}

// Equal entries must give false: QuickSort's inner scans stop at an entry equal to the pivot, and
// would run past the range otherwise.
bool Less(const DirEntry& a, const DirEntry& b, char key) {
  switch (key) {
    case 'N':
      return a.Name() < b.Name();
    case 'E':
      return ExtensionKey(a.Name()) < ExtensionKey(b.Name());
    case 'S':
      return a.Size() < b.Size();
    case 'T':
      return a.Time() > b.Time();
    default:
      return false;
  }
}

// Quicksort on [lo, hi] around the middle entry.
void QuickSort(FileList& list, int32_t lo, int32_t hi, char key) {
  int32_t i = lo, j = hi;
  // The pivot's bytes stay where they are while pointers are swapped.
  DirEntry pivot = list.At(lo + (hi - lo) / 2);
  while (i <= j) {
    while (Less(list.At(i), pivot, key)) ++i;
    while (Less(pivot, list.At(j), key)) --j;
    // Equal indices are swapped too, so that both move on and the loop ends.
    if (i <= j) {
      list.Swap(i, j);
      ++i;
      --j;
    }
  }
  if (lo < j) QuickSort(list, lo, j, key);
  if (i < hi) QuickSort(list, i, hi, key);
}

// value right-aligned in width columns; false when it does not fit.
bool FitRight(PString& out, int64_t value, int width) {
  char buffer[24];
  // snprintf returns the length it needed: 12345 in 4 columns gives 5, so nothing is appended and
  // the caller can try a larger unit.
  int n = std::snprintf(buffer, sizeof buffer, "%*lld", width, static_cast<long long>(value));
  if (n > width) return false;
  out += buffer;
  return true;
}

}  // namespace

uint32_t DirEntry::Time() const { return Get32(bytes_ + 1); }
int32_t DirEntry::Size() const { return static_cast<int32_t>(Get32(bytes_ + 5)); }
std::string_view DirEntry::Name() const {
  return std::string_view(reinterpret_cast<const char*>(bytes_ + kNameAt + 1), bytes_[kNameAt]);
}

// Views from DirEntry::Name and DirEntry objects point into these blocks and must not be used
// afterwards.
void FileList::Clear() {
  for (uint8_t* e : entries_) Pc().ProgramHeap().Free(e);
  entries_.clear();
  drives = directories = 0;
  heapExhausted_ = false;
}

void FileList::Reset() {
  // Comes before the measurement, so that the memory of the old entries counts as free.
  Clear();
  // With 300000 bytes free this is 10714 - 1024 = 9690 entries; at 28672 bytes or less the
  // capacity is 0 and the list is full from the start.
  int64_t fromMemory =
      static_cast<int64_t>(Pc().ProgramHeap().TotalFree() / kBytesPerEntry) - kReservedEntries;
  capacity_ = static_cast<int32_t>(std::clamp<int64_t>(fromMemory, 0, kMaxListEntries));
}

bool FileList::Add(uint8_t flags, uint32_t time, int32_t size, std::string_view name) {
  if (Full()) return false;
  name = name.substr(0, 12);
  // The 10 bytes are attribute, 4 of time, 4 of size and the length byte, so "README.TXT" takes
  // 20.
  auto* bytes = static_cast<uint8_t*>(Pc().ProgramHeap().Allocate(name.size() + 10));
  if (!bytes) {
    // Stays set until Clear, so Full() keeps later readers from trying a smaller name.
    heapExhausted_ = true;
    return false;
  }
  bytes[0] = flags;
  Put32(bytes + 1, time);
  Put32(bytes + 5, static_cast<uint32_t>(size));
  bytes[kNameAt] = static_cast<uint8_t>(name.size());
  std::memcpy(bytes + kNameAt + 1, name.data(), name.size());
  entries_.push_back(bytes);
  return true;
}

void ReadDrives(FileList& list) {
  machine::Machine& m = Pc();
  std::vector<bool> exists(26, false);
  machine::Registers r;
  r.ax = 0xEF01;
  // SI and ES are preset to values that a real table address would replace; if they come back
  // unchanged, the call was not answered.
  r.si = 0xFFFF;
  r.es = 0;
  m.Intr(0x21, r);
  if (r.ax == 0 && r.es != 0 && r.si != 0xFFFF) {
    // Segment times 16 plus offset is the linear address of the table, one byte per drive letter.
    uint32_t table = static_cast<uint32_t>(r.es) * 16 + r.si;
    for (int d = 0; d < 26; ++d) exists[static_cast<size_t>(d)] = m.Mem().Read8(table + d) != 0;
  } else {
    machine::Registers q;
    q.SetAH(0x19);
    m.Intr(0x21, q);
    uint8_t current = q.AL();
    q = {};
    q.SetAH(0x0E);
    // Selecting the drive that is current already changes nothing, but returns the number of drive
    // letters in AL.
    q.SetDL(current);
    m.Intr(0x21, q);
    int last = std::min<int>(q.AL(), 26);
    for (int d = 0; d < last; ++d) {
      q = {};
      q.SetAH(0x0E);
      q.SetDL(static_cast<uint8_t>(d));
      m.Intr(0x21, q);
      q = {};
      q.SetAH(0x19);
      m.Intr(0x21, q);
      // DOS ignores the selection of a drive it does not have, so the current drive then differs
      // from d.
      exists[static_cast<size_t>(d)] = q.AL() == d;
    }
    // The probing has moved the current drive; this puts the caller's back.
    q = {};
    q.SetAH(0x0E);
    q.SetDL(current);
    m.Intr(0x21, q);
  }
  for (int d = 0; d < 26; ++d) {
    if (!exists[static_cast<size_t>(d)]) continue;
    char name[3] = {static_cast<char>('A' + d), ':', 0};
    if (!list.Add(kEntryDrive, 0, 0, name)) break;
    ++list.drives;
  }
}

void ReadDirectories(FileList& list, const PString& directory, bool hidden) {
  // 16 asks for directories; 22 adds hidden (2) and system (4).
  uint8_t attributes = hidden ? 22 : 16;
  bool root = directory.size() <= 3;
  bool first = true;
  AddFound(list, directory + "*.*", attributes, [&](const machine::FindRecord& r) {
    // Decided on the first entry found, so that the dots are stored before it. When that entry is
    // "." itself, it is stored like the others.
    if (first && !root && std::strcmp(r.name, ".") != 0) {
      for (const char* dot : {".", ".."}) {
        if (list.Add(kEntryDirectory, 0, 0, dot)) ++list.directories;
      }
    }
    first = false;
    // A DOS search for directories also returns ordinary files, which are dropped here.
    if ((r.attribute & kEntryDirectory) == 0) return false;
    ++list.directories;
    return true;
  });
}

void ReadFiles(FileList& list, const PString& directory, const std::vector<PString>& masks,
               bool hidden) {
  // 33 is read-only (1) plus archive (32); 39 adds hidden (2) and system (4).
  uint8_t attributes = hidden ? 39 : 33;
  for (const PString& mask : masks) {
    if (list.Full()) return;
    AddFound(list, directory + mask, attributes, [&](const machine::FindRecord& r) {
      // A file without attributes has no bit to match and is let through separately.
      return r.attribute == 0 || (r.attribute & attributes) != 0;
    });
  }
}

bool ValidSortKey(char key) {
  return key == 'N' || key == 'E' || key == 'S' || key == 'T' || key == 'U' || key == ' ';
}

void SortList(FileList& list, char key) {
  if (key != 'N' && key != 'E' && key != 'S' && key != 'T') return;
  // With 3 drives and 5 directories, the directories are entries 3 to 7 and the files start at 8.
  int32_t dirsEnd = list.drives + list.directories;
  if (list.directories > 1) QuickSort(list, list.drives, dirsEnd - 1, key);
  if (list.Count() - dirsEnd > 1) QuickSort(list, dirsEnd, list.Count() - 1, key);
}

PString ListLine(const DirEntry& entry) {
  std::string_view name = entry.Name();
  size_t dot = name.find('.');
  std::string_view base = name, extension;
  // A dot in front is no separator, so that "." and ".." stay whole in the name column.
  if (dot != std::string_view::npos && dot > 0) {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  base = base.substr(0, 8);
  extension = extension.substr(0, 3);
  PString line(base);
  line.resize(9, ' ');
  line += extension;
  line.resize(12, ' ');
  line += entry.Marked() ? '\xFB' : ' ';
  if (entry.IsDirectory()) {
    line += "<DIR> ";
  } else if (entry.IsDrive()) {
    line += "<DISK>" + PString(15, ' ');
  } else if (uint32_t size = static_cast<uint32_t>(entry.Size()); !FitRight(line, size, 6)) {
    // Shown unsigned, so that a file beyond 2 GB does not show a negative size.
    if (!FitRight(line, size / 1024, 4)) {
      // Reached from 10000 K on. The largest 32-bit size is 4095 M, so four columns suffice.
      FitRight(line, size / 1048576, 4);
      line += " M";
    } else {
      line += " K";
    }
  }
  uint32_t t = entry.Time();
  // Drives and the added dot entries have time 0 and show no date.
  if (t != 0) {
    unsigned date = t >> 16, time = t & 0xFFFF;
    char buffer[32];
    // Day is bits 0 to 4, month 5 to 8, years since 1980 from 9. Date 2821h with time 6000h gives
    // "  1-01-00 12:00".
    std::snprintf(buffer, sizeof buffer, "%3u-%02u-%02u%3u:%02u", date & 31, (date >> 5) & 15,
                  (1980 + (date >> 9)) % 100, time >> 11, (time >> 5) & 63);
    line += buffer;
  }
  return line;
}

}  // namespace ui
