// DOS find first / find next over a host directory. A search takes a
// snapshot of the matching entries when it starts; the find record's
// reserved bytes carry the drive, the 11-character pattern, the attribute
// mask, the position and the number of the search in this table, so that
// any number of searches can run side by side.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos.h"

namespace machine {

class DosFileSystem;

class DosFinder {
 public:
  // Searches kept at once; starting one more forgets the oldest.
  static constexpr size_t kMaxSearches = 256;

  explicit DosFinder(DosFileSystem& fs) : fs_(fs) {}

  uint16_t FindFirst(std::string_view pattern, uint8_t attributes, FindRecord& record);
  uint16_t FindNext(FindRecord& record);

 private:
  struct Found {
    std::string name;  // 8.3
    uint8_t attribute;
    uint32_t stamp;  // date << 16 | time
    uint32_t size;
  };
  static void Fill(const Found& found, FindRecord& record);

  DosFileSystem& fs_;
  std::map<uint32_t, std::vector<Found>> searches_;
  uint32_t nextId_ = 1;
};

}  // namespace machine
