// Code page 437, the PC's character set: the Unicode character each byte
// shows as, and back. Header-only and constexpr, so that German texts
// written in UTF-8 in the source become code page 437 bytes at compile time:
//   constexpr auto kText = "Zugriff verweigert"_cp437;  // std::string_view-like
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The glyph of each byte as the PC's screen shows it (0 shows as a blank).
inline constexpr char32_t kToUnicode[] =
    U"\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    U"abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof(kToUnicode) / sizeof(kToUnicode[0]) == 257, "256 characters");

// The byte for a Unicode character, or -1 when code page 437 has none.
// Control characters below 20h stand for themselves; a few look-alikes map
// to the byte that shows them (β and μ, as in German texts).
constexpr int FromUnicode(char32_t c) {
  if (c < 0x20) return static_cast<int>(c);
  if (c == U'β') return 0xE1;
  if (c == U'μ') return 0xE6;
  for (int b = 1; b < 256; ++b) {
    if (kToUnicode[b] == c) return b;
  }
  return -1;
}

// Decodes one UTF-8 character at s[i], advancing i; malformed bytes give
// U+FFFD and advance by one.
constexpr char32_t DecodeUtf8(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (n & 0x3F);
  }
  i += extra + 1;
  return c;
}

// UTF-8 text to code page 437; characters it lacks become '?'.
std::string FromUtf8(std::string_view utf8);
// Code page 437 bytes to UTF-8, each byte as the glyph the screen shows.
std::string ToUtf8(std::string_view bytes);
// The same for text sent to a terminal: CR, LF, tab, BEL, BS and ESC pass
// through as controls instead of glyphs.
std::string ToUtf8Text(std::string_view bytes);

template <size_t N>
struct Utf8Literal {
  char bytes[N];
  constexpr Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <size_t N>
struct Text {
  std::array<char, N + 1> bytes{};  // NUL-terminated
  size_t length = 0;
  constexpr operator std::string_view() const { return {bytes.data(), length}; }
  constexpr std::string_view View() const { return {bytes.data(), length}; }
  std::string Str() const { return std::string(bytes.data(), length); }
  constexpr size_t size() const { return length; }
  constexpr const char* data() const { return bytes.data(); }
};

template <Utf8Literal L>
constexpr auto Convert() {
  constexpr size_t n = sizeof(L.bytes) - 1;
  Text<n> t{};
  std::string_view s(L.bytes, n);
  size_t i = 0;
  while (i < n) {
    int b = FromUnicode(DecodeUtf8(s, i));
    if (b < 0) throw "character not in code page 437";  // a compile-time error
    t.bytes[t.length++] = static_cast<char>(b);
  }
  return t;
}

}  // namespace cp437

// "Grüße"_cp437: the text's code page 437 bytes, converted at compile time.
template <cp437::Utf8Literal L>
constexpr auto operator""_cp437() {
  return cp437::Convert<L>();
}
