// The 14 text glyphs the viewer redefines in the VGA font (box lines with
// rounded corners and the rounded pieces of the block-letter name). The old
// glyphs are kept in a 238-byte heap block and written back on the way out.
#pragma once

#include <array>
#include <cstdint>

namespace driver {

struct GlyphEntry {
  uint8_t code;
  std::array<uint8_t, 16> rows;  // top row first, leftmost pixel in bit 7
};

constexpr int kRedefinedGlyphCount = 14;
extern const std::array<GlyphEntry, kRedefinedGlyphCount> kRedefinedGlyphs;

// Saves the glyphs now in the font, writes the new ones and chains the exit
// routine that restores them. Fatal "Zu wenig Speicher." without 238 bytes.
void RedefineTextGlyphs();
// Writes the new glyphs again (the banner does before it draws).
void WriteRedefinedGlyphs();

// Reads or writes one glyph's 16 rows in font plane 2.
void ReadFontGlyph(uint8_t code, uint8_t* rows);
void WriteFontGlyph(uint8_t code, const uint8_t* rows);

}  // namespace driver
