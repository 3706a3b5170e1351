/*
 * Converts whole strings between UTF-8 and code page 437 at run time, using the table and the
 * single-character functions of the header.
 */
#include "machine/cp437.h"

namespace cp437 {

namespace {

// Writes one to four bytes by the size of the code point: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // DecodeUtf8 moves i on by at least one byte, so the loop ends on malformed input too, which
    // comes out as '?'.
    int b = FromUnicode(DecodeUtf8(utf8, i));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  // The unsigned type keeps bytes from 80h up from becoming negative indexes.
  for (unsigned char b : bytes) AppendUtf8(out, b == 0 ? U' ' : kToUnicode[b]);
  return out;
}

std::string ToUtf8Text(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    bool control = b == '\r' || b == '\n' || b == '\t' || b == 7 || b == 8 || b == 0x1B;
    // Must come before the table lookup, which would turn CR into a note sign.
    if (control) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, b == 0 ? U' ' : kToUnicode[b]);
    }
  }
  return out;
}

}  // namespace cp437
