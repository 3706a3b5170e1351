// The video adapters the machine can have, by number (0-16) and short name,
// in the order of the adapter table the program's set-up dialog shows.
#pragma once

#include <optional>
#include <string_view>

namespace machine {

constexpr int kAdapterCount = 17;
constexpr int kAdapterVesa = 9;

struct AdapterName {
  int number;
  std::string_view shortName;  // what QUOLL_ADAPTER accepts
  std::string_view title;      // the adapter's name in the table
};

// Indexed by adapter number.
extern const AdapterName kAdapterNames[kAdapterCount];

// The adapter's number for a short name (case-insensitive) or a number
// 0-16 written in decimal; none for anything else.
std::optional<int> AdapterByName(std::string_view text);

}  // namespace machine
