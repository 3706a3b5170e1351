// The configuration file: one little-endian record of 454 bytes holding the
// adapter, its mode words, the printer, port, paper, margins and the names
// of the files sent before and after each print job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/pstring.h"
#include "ui/real48.h"

namespace config {

using store::PString;

inline constexpr size_t kConfigRecordSize = 454;
inline constexpr int kModeWordCount = 128;
inline constexpr size_t kVersionLength = 5;
inline constexpr size_t kFileNameLength = 79;
// Bit 15 of a mode word: 24-bit mode stored blue first; bits 0-14 the mode
// number, 0 for a disabled mode.
inline constexpr uint16_t kBlueFirstBit = 0x8000;
inline constexpr uint16_t kModeNumberMask = 0x7FFF;

inline constexpr uint8_t kPortCount = 6;   // Datei, LPT1-3, COM1-2
inline constexpr uint8_t kPaperCount = 8;  // Executive ... A0

enum MarginIndex { kMarginLeft, kMarginRight, kMarginTop, kMarginBottom };

struct ConfigRecord {
  PString version;  // the version that wrote the file, at most 5 characters
  uint8_t adapter = 0;
  std::array<uint16_t, kModeWordCount> modeWords{};
  uint8_t printer = 0;
  uint8_t port = 1;
  uint8_t paper = 3;
  std::array<ui::Real48, 4> margins{};
  PString prePrintFile;  // full paths, empty for none, at most 79 characters
  PString postPrintFile;

  friend bool operator==(const ConfigRecord&, const ConfigRecord&) = default;
};

using ConfigBytes = std::array<uint8_t, kConfigRecordSize>;

// Strings longer than their field are cut; the reserved bytes are zero.
ConfigBytes EncodeConfigRecord(const ConfigRecord& record);
// False when the bytes are no record this program wrote: a string length
// beyond its field, or an index beyond its table (adapter, port, paper).
bool DecodeConfigRecord(const ConfigBytes& bytes, ConfigRecord& record);

// The configuration file's full DOS name: ConfigDir + the program file's
// name + ".CFG".
PString ConfigFileName();

enum class ReadResult { kRead, kMissing, kUnreadable };
// kMissing when the file does not open; kUnreadable when it opens but is not
// exactly one valid record (short, long or foreign).
ReadResult ReadConfigFile(const PString& fileName, ConfigRecord& record);
// Writes the record under a temporary name in the same directory and puts it
// in place only once it was written and closed without error, so a failure
// keeps the old file. False with LastErrorText (the DOS error) on failure.
bool WriteConfigFile(const PString& fileName, const ConfigRecord& record);

}  // namespace config
