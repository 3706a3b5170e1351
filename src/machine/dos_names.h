// DOS 8.3 names: which characters DOS allows, upper and lower case in code
// page 437, the short name a host name shows as (its own name in upper case
// when it fits, else an alias such as "HOLI4F2A.JPG"), and DOS's wildcard
// matching on the blank-padded 11-character form of a name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace machine::dosnames {

// A byte DOS accepts in a file name (letters, digits, the punctuation DOS
// allows, and every byte from 80h up).
bool IsNameChar(unsigned char c);

// Upper and lower case of one code page 437 byte (ASCII letters and the
// accented letters that have both cases in code page 437).
unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// The name a program wrote, as DOS stores it: upper case, the stem cut to 8
// and the extension to 3 characters. Empty when it is not a valid name
// (invalid characters, more than one dot, empty stem). With allowWildcards
// '*' and '?' are accepted (for search patterns).
std::string NormalizeComponent(std::string_view name, bool allowWildcards = false);

// The 8.3 name in upper case when the host name (UTF-8) fits exactly: valid
// UTF-8 whose characters all exist in code page 437, valid DOS characters,
// a stem of 1-8 and an extension of 0-3 characters and at most one dot.
std::optional<std::string> ExactShortName(std::string_view hostName);

// The short name with a well-known long extension replaced by its DOS form
// (".jpeg" -> ".JPG", ".tiff" -> ".TIF", ".jfif" -> ".JFF") when the stem fits.
std::optional<std::string> MappedShortName(std::string_view hostName);

// The parts an alias is built from: up to 4 characters of the stem and up to
// 3 of the extension, invalid characters as '_', spaces and inner dots
// dropped, leading dots skipped.
struct AliasBasis {
  std::string stem;
  std::string extension;  // without the dot; may be empty
};
AliasBasis AliasBasisOf(std::string_view hostName);
// "STEMhhhh.EXT": the stem and four hex digits of a hash of the whole host
// name, so that an alias depends on its own name alone and adding or
// removing other files never changes it. `probe` > 0 gives the further
// candidates for the rare name whose alias is already taken.
std::string MakeAlias(const AliasBasis& basis, std::string_view hostName, unsigned probe = 0);

// The 11-character blank-padded form DOS compares ("README  TXT").
using FcbName = std::array<char, 11>;
FcbName ToFcb(std::string_view shortName);
// A search pattern in that form: '*' fills the rest of its field with '?';
// a missing extension stays blank, so "*" finds only names without one.
FcbName PatternToFcb(std::string_view normalizedPattern);
// '?' matches any character, including the padding blank.
bool FcbMatches(const FcbName& pattern, const FcbName& name);
bool HasWildcards(std::string_view s);

// The DOS device a name stands for ("NUL", "LPT1", also with an extension
// as in "NUL.TXT"); empty when it is no device.
std::string DeviceName(std::string_view normalizedName);

}  // namespace machine::dosnames
