/*
 * Translates between host file names in UTF-8 and upper-case 8.3 names in code page 437 bytes, and
 * compares such names with wildcard patterns. A host name can take three routes to a short name:
 * ExactShortName when it already fits, MappedShortName when only a listed long extension is in the
 * way, and AliasBasisOf followed by MakeAlias, which gives an answer for every name. For matching,
 * ToFcb and PatternToFcb lay names and patterns out in the same eleven columns, and FcbMatches
 * compares them column by column. Nothing here keeps state between calls.
 */
#include "machine/dos_names.h"

#include <cstring>

#include "machine/cp437.h"

namespace machine::dosnames {

namespace {

// Letters of code page 437 that exist in both cases: lower, upper.
constexpr unsigned char kCasePairs[][2] = {
    {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
    {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

bool IsWildcard(unsigned char c) { return c == '*' || c == '?'; }

// Decodes a UTF-8 host name into code page 437 bytes; nullopt when it is
// not valid UTF-8 or holds a character code page 437 lacks (so that the
// name could not be recreated from the DOS side).
std::optional<std::string> HostToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = cp437::DecodeUtf8(utf8, i);
    int b = cp437::FromUnicode(c);
    // The character must map back to itself through the table, so a byte that merely approximates
    // it is refused, and so is byte 0.
    if (b <= 0 || cp437::kToUnicode[b] != c) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

// One host character as the alias shows it: its upper-case DOS byte, '_'
// for anything DOS cannot hold, nothing for spaces and dots.
void AppendAliasChar(std::string& out, char32_t c) {
  if (c == U' ' || c == U'.') return;
  int b = cp437::FromUnicode(c);
  bool ok = b > 0 && cp437::kToUnicode[b] == c && IsNameChar(static_cast<unsigned char>(b));
  out += ok ? static_cast<char>(ToUpper(static_cast<unsigned char>(b))) : '_';
}

// The limit counts characters put out, not read: dropped spaces and dots use up none of it, so "a
// b c d e" with limit 4 gives "ABCD".
std::string AliasPart(std::string_view utf8, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size() && out.size() < limit) AppendAliasChar(out, cp437::DecodeUtf8(utf8, i));
  return out;
}

// The DOS form of a well-known long extension, or empty.
std::string_view MappedExtension(std::string_view ext) {
  // The returned view points into these static literals, so it stays valid after the local
  // upper-case copy is gone.
  static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
      {"JPEG", "JPG"}, {"TIFF", "TIF"}, {"JFIF", "JFF"}};
  std::string upper = ToUpper(ext);
  for (auto& [longExt, shortExt] : kMap) {
    if (upper == longExt) return shortExt;
  }
  return {};
}

// A dot is not a name character, so a stem with an inner dot fails here too.
bool ValidShortStem(std::string_view s) {
  if (s.empty() || s.size() > 8) return false;
  for (unsigned char c : s) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

}  // namespace

bool IsNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of the string, hence the separate test that keeps byte
  // 0 out.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Bytes without a partner in the table fall through unchanged, so the function can be applied to
  // any byte.
  for (auto& p : kCasePairs) {
    if (c == p[0]) return p[1];
  }
  return c;
}

unsigned char ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  for (auto& p : kCasePairs) {
    if (c == p[1]) return p[0];
  }
  return c;
}

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
  return out;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return out;
}

// Both parts are checked at full length before they are cut, so an invalid character rejects the
// name even beyond the eighth position. "longname1.text" becomes "LONGNAME.TEX", and "ABC." loses
// its dot and becomes "ABC".
std::string NormalizeComponent(std::string_view name, bool allowWildcards) {
  size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (stem.empty() || ext.find('.') != std::string_view::npos) return {};
  for (std::string_view part : {stem, ext}) {
    for (unsigned char c : part) {
      if (!IsNameChar(c) && !(allowWildcards && IsWildcard(c))) return {};
    }
  }
  std::string out = ToUpper(stem.substr(0, 8));
  if (!ext.empty()) out += "." + ToUpper(ext.substr(0, 3));
  return out;
}

// Lengths are measured after conversion, so an accented letter that takes two bytes in UTF-8
// counts as one. Unlike NormalizeComponent this never cuts: a stem of nine characters, or a dot
// with nothing after it, gives nullopt.
std::optional<std::string> ExactShortName(std::string_view hostName) {
  auto bytes = HostToCp437(hostName);
  if (!bytes) return std::nullopt;
  size_t dot = bytes->find('.');
  std::string_view all(*bytes);
  std::string_view stem = all.substr(0, dot);
  if (!ValidShortStem(stem)) return std::nullopt;
  if (dot == std::string::npos) return ToUpper(stem);
  std::string_view ext = all.substr(dot + 1);
  if (ext.empty() || ext.size() > 3) return std::nullopt;
  for (unsigned char c : ext) {
    if (!IsNameChar(c)) return std::nullopt;
  }
  return ToUpper(all);
}

std::optional<std::string> MappedShortName(std::string_view hostName) {
  // The last dot splits the name, so "a.b.jpeg" leaves the stem "a.b", which ValidShortStem
  // refuses; "photo.jpeg" becomes "PHOTO.JPG".
  size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view mapped = MappedExtension(hostName.substr(dot + 1));
  if (mapped.empty()) return std::nullopt;
  auto stem = HostToCp437(hostName.substr(0, dot));
  if (!stem || !ValidShortStem(*stem)) return std::nullopt;
  return ToUpper(*stem) + "." + std::string(mapped);
}

AliasBasis AliasBasisOf(std::string_view hostName) {
  // Skipping leading dots keeps ".profile" from being read as an empty stem with an extension; it
  // yields the stem "PROF" and no extension.
  size_t first = hostName.find_first_not_of('.');
  std::string_view rest =
      first == std::string_view::npos ? std::string_view{} : hostName.substr(first);
  size_t dot = rest.rfind('.');
  AliasBasis basis;
  if (dot == std::string_view::npos) {
    basis.stem = AliasPart(rest, 4);
  } else {
    basis.stem = AliasPart(rest.substr(0, dot), 4);
    std::string_view ext = rest.substr(dot + 1);
    std::string_view mapped = MappedExtension(ext);
    basis.extension = mapped.empty() ? AliasPart(ext, 3) : std::string(mapped);
  }
  // Names made only of dots or spaces leave nothing, and an alias still needs a visible stem.
  if (basis.stem.empty()) basis.stem = "_";
  return basis;
}

std::string MakeAlias(const AliasBasis& basis, std::string_view hostName, unsigned probe) {
  // FNV-1a over the name's bytes, then the probe number.
  uint32_t hash = 2166136261u;
  auto mix = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : hostName) mix(static_cast<uint8_t>(c));
  // Probe 0 mixes in no byte at all, so the first candidate depends on the name alone; each later
  // probe changes the hash input.
  for (unsigned p = probe; p != 0; p >>= 8) mix(static_cast<uint8_t>(p));
  // Folding the upper half into the lower lets all 32 bits influence the four digits.
  const uint32_t folded = (hash ^ (hash >> 16)) & 0xFFFF;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Four stem characters plus four digits fill the eight allowed, e.g. "HOLI" and 0x4F2A give
  // "HOLI4F2A".
  std::string alias = basis.stem.substr(0, 4);
  for (int shift = 12; shift >= 0; shift -= 4) alias += kHex[(folded >> shift) & 0xF];
  if (!basis.extension.empty()) alias += "." + basis.extension;
  return alias;
}

FcbName ToFcb(std::string_view shortName) {
  FcbName fcb;
  fcb.fill(' ');
  // The directory entries "." and ".." would otherwise be split at their first dot and end up with
  // a blank stem.
  if (shortName == "." || shortName == "..") {
    for (size_t i = 0; i < shortName.size(); ++i) fcb[i] = '.';
    return fcb;
  }
  size_t dot = shortName.find('.');
  std::string_view stem = shortName.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : shortName.substr(dot + 1);
  for (size_t i = 0; i < stem.size() && i < 8; ++i) fcb[i] = stem[i];
  for (size_t i = 0; i < ext.size() && i < 3; ++i) fcb[8 + i] = ext[i];
  return fcb;
}

FcbName PatternToFcb(std::string_view pattern) {
  FcbName fcb;
  fcb.fill(' ');
  size_t dot = pattern.find('.');
  std::string_view stem = pattern.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  auto fill = [&fcb](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t k = i; k < width; ++k) fcb[at + k] = '?';
        return;
      }
      fcb[at + i] = part[i];
    }
  };
  fill(stem, 0, 8);
  fill(ext, 8, 3);
  return fcb;
}

bool FcbMatches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string DeviceName(std::string_view normalizedName) {
  static constexpr std::string_view kDevices[] = {"CON",  "NUL",  "PRN",  "AUX", "LPT1",
                                                  "LPT2", "LPT3", "COM1", "COM2"};
  // Only the part before the first dot counts, and it must be in upper case to equal an entry of
  // the list.
  std::string_view stem = normalizedName.substr(0, normalizedName.find('.'));
  for (std::string_view d : kDevices) {
    if (stem == d) return std::string(d);
  }
  return {};
}

}  // namespace machine::dosnames
