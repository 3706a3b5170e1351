// The list of the file selector: drives, directories and the files that
// match the masks, each entry a heap block of exactly its name length + 10
// bytes (attribute, packed time, size, name), read through the DOS calls,
// sorted and turned into the window's lines.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/pstring.h"

namespace ui {

using store::PString;

constexpr uint8_t kEntryDrive = 0x08;
constexpr uint8_t kEntryDirectory = 0x10;
constexpr uint8_t kEntryMarked = 0x80;

// The entries' upper bound, whatever the memory.
constexpr int32_t kMaxListEntries = 16380;

// One listed item. The bytes are the tail of the DOS find record from the
// attribute on: attribute (bit 7 = marked), time and date (date << 16 |
// time), signed size, then the name with its length byte.
class DirEntry {
 public:
  explicit DirEntry(uint8_t* bytes) : bytes_(bytes) {}
  uint8_t Flags() const { return bytes_[0]; }
  void SetFlags(uint8_t flags) { bytes_[0] = flags; }
  uint32_t Time() const;
  int32_t Size() const;
  std::string_view Name() const;
  bool IsDrive() const { return (Flags() & kEntryDrive) != 0; }
  bool IsDirectory() const { return (Flags() & kEntryDirectory) != 0; }
  bool Marked() const { return (Flags() & kEntryMarked) != 0; }
  uint8_t* Bytes() const { return bytes_; }

 private:
  uint8_t* bytes_;
};

class FileList {
 public:
  FileList() = default;
  ~FileList() { Clear(); }
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // Frees the entries and sets the capacity from the free memory:
  // min(free div 28 - 1024, 16380), never below 0.
  void Reset();
  void Clear();

  // False when the list is at its capacity or the heap has no room.
  bool Add(uint8_t flags, uint32_t time, int32_t size, std::string_view name);

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  int32_t Capacity() const { return capacity_; }
  bool Full() const { return Count() >= capacity_ || heapExhausted_; }
  DirEntry At(int32_t i) const { return DirEntry(entries_[static_cast<size_t>(i)]); }
  void Swap(int32_t i, int32_t j) {
    std::swap(entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(j)]);
  }

  int32_t drives = 0;
  int32_t directories = 0;

 private:
  std::vector<uint8_t*> entries_;
  int32_t capacity_ = 0;
  bool heapExhausted_ = false;
};

// The drives that exist, as "A:" ... "Z:" entries: from the network shell's
// drive table (int 21h EF01h) when it answers, else by selecting each drive
// and reading the current drive back.
void ReadDrives(FileList& list);
// The subdirectories of directory (ending with "\"); "." and ".." are put
// in front when a non-root directory does not report them first.
void ReadDirectories(FileList& list, const PString& directory, bool hidden);
// The files of directory matching each mask in turn (a file matching two
// masks is listed twice).
void ReadFiles(FileList& list, const PString& directory, const std::vector<PString>& masks,
               bool hidden);

// Sort keys: N name, E extension, S size, T date (newest first); U and
// blank leave the order. Drives keep their order; directories and files are
// sorted separately.
bool ValidSortKey(char key);
void SortList(FileList& list, char key);

// The window line of an entry (34 characters): name, extension, mark,
// size or <DIR>/<DISK>, date and time.
PString ListLine(const DirEntry& entry);

}  // namespace ui
