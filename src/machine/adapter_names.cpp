/*
 * Turns what a user may write for an adapter, a number or a short name, into the adapter number.
 * AdapterByName tries the whole text as a decimal number first and searches the table of names
 * only when that fails.
 */
#include "machine/adapter_names.h"

#include <cctype>
#include <charconv>

namespace machine {

// Each row's position must equal its number, and short names must be in lower case, since the
// search lowers only the text it is given.
const AdapterName kAdapterNames[kAdapterCount] = {
    {0, "vga", "VGA Standard"},
    {1, "et3000", "Tseng ET3000"},
    {2, "et4000", "Tseng ET4000"},
    {3, "video7", "Video Seven"},
    {4, "ati", "ATI"},
    {5, "trident8800", "Trident 8800"},
    {6, "trident8900", "Trident 8900"},
    {7, "paradise", "Paradise"},
    {8, "oak", "OAK"},
    {9, "vesa", "VESA kompatibel"},
    {10, "speedstar24", "SpeedStar 24"},
    {11, "speedstar24x", "Speedstar 24X"},
    {12, "et4000hicolor", "ET4000 HiColor"},
    {13, "genoa", "Genoa 7900/24"},
    {14, "megaeva", "MegaEva 1024S"},
    {15, "atixl", "ATI VGA Won XL"},
    {16, "w32", "Dynamite W32/i"},
};

std::optional<int> AdapterByName(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int number = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Digits must fill the whole text: "9" gives 9 and "17" none, while "9x" goes on to the names.
  if (ec == std::errc() && end == text.data() + text.size()) {
    if (number >= 0 && number < kAdapterCount) return number;
    return std::nullopt;
  }
  for (const AdapterName& a : kAdapterNames) {
    if (a.shortName.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(text[i])) == a.shortName[i];
    }
    if (same) return a.number;
  }
  return std::nullopt;
}

}  // namespace machine
