// What the save dialog decides, without drawing anything: the choices
// remembered between saves, the tables of formats, compressions, strip
// sizes and byte orders with the texts the dialog shows, which entries an
// image allows, the proposed file name, the questions that apply, and the
// TIFF save run with the choices made. The graphics-mode dialog draws these
// and asks the user.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/cp437.h"
#include "store/pstring.h"

namespace formats {

struct SaveChoicesRecord {
  int format = 0;       // index into kSaveFormats
  int compression = 4;  // index into kSaveCompressions (LZW)
  int stripSize = 1;    // index into kStripSizes (16384)
  bool horizontalDifferencing = true;
  int byteOrder = 0;             // 0 Intel, 1 Motorola
  store::PString SaveDirectory;  // at most 67 characters; empty: the image's
};
extern SaveChoicesRecord SaveChoices;

namespace save_text {
inline constexpr auto kTitle = "Speichern"_cp437;
inline constexpr auto kEscHint = "Abbruch mit [Esc]"_cp437;
inline constexpr auto kFormatPrompt = "Dateiformat:"_cp437;
inline constexpr auto kFormatEcho = "Dateiformat"_cp437;
inline constexpr auto kCompressionPrompt = "Kompressionsart:"_cp437;
inline constexpr auto kCompressionEcho = "Kompressionsart"_cp437;
inline constexpr auto kStripPrompt = "Blockgröße (KBytes):"_cp437;
inline constexpr auto kStripEcho = "Blockgröße"_cp437;
inline constexpr auto kDifferencingShown = "Horizontale Differenzierung: "_cp437;
inline constexpr auto kDifferencingQuestion = "Horizontale Differenzierung"_cp437;
inline constexpr auto kYes = "Ja"_cp437;
inline constexpr auto kNo = "Nein"_cp437;
inline constexpr auto kOrderPrompt = "Zahlenformat:"_cp437;
inline constexpr auto kOrderEcho = "Zahlenformat"_cp437;
inline constexpr auto kPackbitsTitle = "Kompatibilitäts-Warnung"_cp437;
inline constexpr auto kPackbitsLine1 = "Nach TIFF-Definition ist Packbits-Kompression"_cp437;
inline constexpr auto kPackbitsLine2 = "nur für schwarz/weiß-Bilder vorgesehen!"_cp437;
inline constexpr auto kSaving = " -> Bild wird gespeichert..."_cp437;
inline constexpr auto kSaveFailed = "Fehler beim Speichern"_cp437;
inline constexpr auto kOverwrite = "Vorhandene Datei überschreiben"_cp437;
inline constexpr auto kTiff = "<T>IFF"_cp437;
inline constexpr auto kPcx = "<P>CX"_cp437;
inline constexpr auto kBmp = "<B>MP"_cp437;
inline constexpr auto kGif = "<G>IF"_cp437;
inline constexpr auto kUncompressed = "<U>nkompr."_cp437;
inline constexpr auto kPackbits = "<P>ackbits"_cp437;
inline constexpr auto kFax3 = "Fax Gr. <3>"_cp437;
inline constexpr auto kFax4 = "Fax Gr. <4>"_cp437;
inline constexpr auto kLzw = "<L>ZW"_cp437;
inline constexpr auto kStrip8 = "<8>"_cp437;
inline constexpr auto kStrip16 = "<1>6"_cp437;
inline constexpr auto kStrip32 = "<3>2"_cp437;
inline constexpr auto kIntel = "<I>ntel (z.B. IBM PC)"_cp437;
inline constexpr auto kMotorola = "<M>otorola (z.B. Mac)"_cp437;
}  // namespace save_text

struct SaveFormat {
  std::string_view choiceText;
  std::string_view extension;
  std::array<bool, 5> availableForPhotometric;  // Photometric 0..4
};
inline constexpr std::array<SaveFormat, 4> kSaveFormats = {{
    {save_text::kTiff, "TIF", {true, true, true, true, true}},
    {save_text::kPcx, "PCX", {true, true, true, true, true}},
    {save_text::kBmp, "BMP", {true, true, true, true, true}},
    {save_text::kGif, "GIF", {true, true, false, true, true}},
}};

struct SaveCompression {
  std::string_view choiceText;
  uint16_t code;
  bool colour;   // Photometric 2 and 3
  bool bilevel;  // Photometric 0 and 1 with 1 bit a sample
  bool grey;     // Photometric 0 and 1 with more bits
};
inline constexpr std::array<SaveCompression, 5> kSaveCompressions = {{
    {save_text::kUncompressed, 1, true, true, true},
    {save_text::kPackbits, 32773, true, true, true},
    {save_text::kFax3, 3, false, true, false},
    {save_text::kFax4, 4, false, true, false},
    {save_text::kLzw, 5, true, false, true},
}};

struct StripSize {
  std::string_view choiceText;
  uint16_t bytes;
};
inline constexpr std::array<StripSize, 3> kStripSizes = {{
    {save_text::kStrip8, 8192},
    {save_text::kStrip16, 16384},
    {save_text::kStrip32, 32768},
}};

inline constexpr std::array<std::string_view, 2> kByteOrders = {save_text::kIntel,
                                                                save_text::kMotorola};

bool FormatAvailable(int format, uint16_t photometric);
bool CompressionAvailable(int compression, uint16_t photometric, uint16_t bitsPerSample);
// The entry the choice dialog preselects: the remembered one when the image
// allows it, else the first it allows.
int PreselectedFormat(uint16_t photometric);
int PreselectedCompression(uint16_t photometric, uint16_t bitsPerSample);

// The name the dialog proposes: SaveDirectory (or, when it is empty, the
// image's directory, which then becomes SaveDirectory), the image's name,
// the format's extension; at most 79 characters.
store::PString ProposedSaveName(const store::PString& imageName, int format);
// SaveDirectory := the directory of the name the user chose.
void RememberSaveDirectory(const store::PString& chosenName);

// The compatibility warning for Packbits on images of more than one bit.
bool PackbitsWarningApplies(int compression, uint16_t bitsPerSample);
// The strip size and differencing questions follow an LZW choice; the
// differencing question only for 8-bit samples of Photometric 0 to 2.
bool StripSizeQuestionApplies(int compression);
bool DifferencingQuestionApplies(int compression, uint16_t bitsPerSample, uint16_t photometric);

// Saves the current image as TIFF with SaveChoices: Compression and (when
// the question applied) Predictor are set from them, then WriteTiff with the
// chosen strip size and byte order. Success clears ImageModified; failure
// leaves LastErrorText for the "Fehler beim Speichern" box.
bool SaveTiffWithChoices(const store::PString& fileName, int channel);

}  // namespace formats
