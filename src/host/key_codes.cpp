#include "host/key_codes.h"

#include <array>
#include <cctype>
#include <string>

#include "machine/cp437.h"

namespace host {

namespace {

// Keys that type no character of their own, or a control character, with
// the BIOS word for each modifier (0: the BIOS has none).
struct SpecialKey {
  std::string_view name;
  uint8_t scan;
  BiosKey plain, shift, ctrl, alt;
};

constexpr SpecialKey kSpecialKeys[] = {
    {"Esc", 0x01, 0x011B, 0x011B, 0x011B, 0x0100},
    {"Backspace", 0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", 0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Enter", 0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"Space", 0x39, 0x3920, 0x3920, 0x3920, 0x3920},
    {"F1", 0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", 0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", 0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", 0x40, 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", 0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", 0x44, 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x57, 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", 0x58, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The cursor block. Shift with these keys gives the plain code (the
    // program reads the shift state from the BIOS flags).
    {"Home", 0x47, 0x4700, 0x4700, 0x7700, 0x9700},
    {"Up", 0x48, 0x4800, 0x4800, 0x8D00, 0x9800},
    {"PgUp", 0x49, 0x4900, 0x4900, 0x8400, 0x9900},
    {"Left", 0x4B, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", 0x4D, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"End", 0x4F, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"Down", 0x50, 0x5000, 0x5000, 0x9100, 0xA000},
    {"PgDn", 0x51, 0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins", 0x52, 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", 0x53, 0x5300, 0x5300, 0x9300, 0xA300},
};

// Where the German keyboard has each character: the UTF-8 characters of
// every key, unshifted, shifted and with AltGr.
struct KeyChars {
  uint8_t scan;
  std::string_view chars;
};

constexpr KeyChars kGermanLayout[] = {
    {0x29, "^°"},  {0x02, "1!"},  {0x03, "2\"²"}, {0x04, "3§"},  {0x05, "4$"},  {0x06, "5%"},
    {0x07, "6&"},  {0x08, "7/{"}, {0x09, "8(["},  {0x0A, "9)]"}, {0x0B, "0=}"}, {0x0C, "ß?\\"},
    {0x0D, "`"},   {0x10, "qQ@"}, {0x11, "wW"},   {0x12, "eE"},  {0x13, "rR"},  {0x14, "tT"},
    {0x15, "zZ"},  {0x16, "uU"},  {0x17, "iI"},   {0x18, "oO"},  {0x19, "pP"},  {0x1A, "üÜ"},
    {0x1B, "+*~"}, {0x1E, "aA"},  {0x1F, "sS"},   {0x20, "dD"},  {0x21, "fF"},  {0x22, "gG"},
    {0x23, "hH"},  {0x24, "jJ"},  {0x25, "kK"},   {0x26, "lL"},  {0x27, "öÖ"},  {0x28, "äÄ"},
    {0x2B, "#'"},  {0x56, "<>|"}, {0x2C, "yY"},   {0x2D, "xX"},  {0x2E, "cC"},  {0x2F, "vV"},
    {0x30, "bB"},  {0x31, "nN"},  {0x32, "mMµ"},  {0x33, ",;"},  {0x34, ".:"},  {0x35, "-_"},
    {0x39, " "},
};

// Scan code of each code page 437 character on the German keyboard, 0 for none.
const std::array<uint8_t, 256>& GermanScans() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (const KeyChars& k : kGermanLayout) {
      size_t i = 0;
      while (i < k.chars.size()) {
        int b = cp437::FromUnicode(cp437::DecodeUtf8(k.chars, i));
        if (b > 0 && t[b] == 0) t[b] = k.scan;
      }
    }
    return t;
  }();
  return table;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

BiosKey ForModifier(const SpecialKey& k, Modifier m) {
  switch (m) {
    case Modifier::kShift:
      return k.shift;
    case Modifier::kCtrl:
      return k.ctrl;
    case Modifier::kAlt:
      return k.alt;
    default:
      return k.plain;
  }
}

// Alt with the digit row gives 78h-83h (1 ... 0, then the two keys after 0).
std::optional<BiosKey> AltDigitRow(uint8_t scan) {
  if (scan >= 0x02 && scan <= 0x0D) return MakeKey(static_cast<uint8_t>(scan - 0x02 + 0x78), 0);
  return std::nullopt;
}

// Alt with the two keys right of 0 by the character they carry on the
// German layout (ß, ´) and on the US layout (-, =).
constexpr std::pair<std::string_view, uint8_t> kAltDigitRowEnd[] = {
    {"ß", 0x0C}, {"-", 0x0C}, {"´", 0x0D}, {"=", 0x0D}};

}  // namespace

std::optional<BiosKey> NamedKey(std::string_view name) {
  Modifier modifier = Modifier::kNone;
  constexpr std::pair<std::string_view, Modifier> kPrefixes[] = {
      {"Shift-", Modifier::kShift}, {"Ctrl-", Modifier::kCtrl}, {"Alt-", Modifier::kAlt}};
  for (const auto& [prefix, m] : kPrefixes) {
    if (name.size() > prefix.size() && EqualNoCase(name.substr(0, prefix.size()), prefix)) {
      modifier = m;
      name.remove_prefix(prefix.size());
      break;
    }
  }
  for (const SpecialKey& k : kSpecialKeys) {
    if (EqualNoCase(name, k.name)) {
      BiosKey key = ForModifier(k, modifier);
      if (key == 0) return std::nullopt;
      return key;
    }
  }
  if (modifier == Modifier::kAlt) {
    for (const auto& [character, scan] : kAltDigitRowEnd)
      if (name == character) return AltDigitRow(scan);
  }
  if (name.size() != 1 || modifier == Modifier::kNone) return std::nullopt;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (c >= 'a' && c <= 'z') {
    uint8_t scan = GermanScans()[static_cast<uint8_t>(c)];
    switch (modifier) {
      case Modifier::kShift:
        return MakeKey(scan, static_cast<uint8_t>(c - 'a' + 'A'));
      case Modifier::kCtrl:
        return MakeKey(scan, static_cast<uint8_t>(c - 'a' + 1));
      default:
        return MakeKey(scan, 0);
    }
  }
  if (c >= '0' && c <= '9' && modifier == Modifier::kAlt) {
    return AltDigitRow(GermanScans()[static_cast<uint8_t>(c)]);
  }
  return std::nullopt;
}

BiosKey CharacterKey(uint8_t cp437Character) {
  return MakeKey(GermanScans()[cp437Character], cp437Character);
}

std::optional<BiosKey> KeyForScan(uint8_t scan, Modifier modifier, char letter) {
  for (const SpecialKey& k : kSpecialKeys) {
    if (k.scan == scan) {
      BiosKey key = ForModifier(k, modifier);
      if (key == 0) return std::nullopt;
      return key;
    }
  }
  // The keypad's other keys: grey minus, plus and star.
  if (modifier == Modifier::kAlt) {
    if (auto digit = AltDigitRow(scan)) return digit;
    if (scan == 0x4A) return MakeKey(0x4A, 0);
    if (scan == 0x4E) return MakeKey(0x4E, 0);
    if (scan == 0x37) return MakeKey(0x37, 0);
    // Alt with any other key of the main block: the key's scan code alone.
    if ((scan >= 0x10 && scan <= 0x35) || scan == 0x56) return MakeKey(scan, 0);
    return std::nullopt;
  }
  if (modifier == Modifier::kCtrl) {
    if (letter >= 'a' && letter <= 'z')
      return MakeKey(scan, static_cast<uint8_t>(letter - 'a' + 1));
    switch (scan) {
      case 0x1A:
        return MakeKey(scan, 0x1B);  // Ctrl-[ on the US layout
      case 0x1B:
        return MakeKey(scan, 0x1D);
      case 0x2B:
        return MakeKey(scan, 0x1C);
      case 0x0C:
        return MakeKey(scan, 0x1F);
      case 0x03:
        return MakeKey(scan, 0x00);  // Ctrl-2 gives NUL
      case 0x07:
        return MakeKey(scan, 0x1E);
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace host
