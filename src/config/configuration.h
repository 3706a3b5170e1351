// The configuration in effect: the settings read from the configuration
// file at start-up (or their defaults), and the rules that decide whether
// the set-up dialog must run.
#pragma once

#include <array>
#include <cstdint>

#include "config/config_record.h"

namespace config {

// The version this program writes into the file.
inline constexpr auto kProgramVersion = "5.49";

// Printer, port, paper, margins and the two file names (the printing units
// read them); the adapter and its mode words live in the adapter table.
struct PrinterSetup {
  uint8_t printer = 0;
  uint8_t port = 1;   // LPT1
  uint8_t paper = 3;  // A4
  std::array<ui::Real48, 4> margins{};
  PString prePrintFile;
  PString postPrintFile;
};
extern PrinterSetup Printer;

// Set when no configuration file could be read at start-up.
extern bool FirstStart;

// The current adapter's own mode numbers, saved before the configuration
// changed any row (row i of its mode table).
extern std::array<uint16_t, kModeWordCount> BuiltInModeNumbers;

// Saves the adapter's built-in mode numbers from its table as it is now.
void RememberBuiltInModes(uint8_t adapter);
// The default mode words of the current adapter: every row with its built-in
// number and blue-first flag, the 640x350 rows disabled.
std::array<uint16_t, kModeWordCount> DefaultModeWords();
// Writes mode words into the current adapter's mode table.
void ApplyModeWords(const std::array<uint16_t, kModeWordCount>& words);
// The current adapter's table as mode words (0 beyond its rows).
std::array<uint16_t, kModeWordCount> CurrentModeWords();

// Printer indices from older versions: printers were inserted into the table
// in 5.13 (behind index 6) and in 5.32 (two behind index 16).
uint8_t MigratePrinterIndex(const PString& version, uint8_t printer);

enum class ConfigOutcome {
  kApplied,       // the file was valid and is in effect
  kDialogNeeded,  // outdated, unreadable or for other hardware
  kFirstStart,    // no file: defaults, first start
};
// Computes the defaults for the adapter in use, reads the file and applies
// it with the rules for older versions and changed hardware (which writes
// "Grafikhardware geändert. " and waits for a key).
ConfigOutcome ApplyConfiguration(const PString& fileName);

// The record of the settings in effect, with this program's version.
ConfigRecord CurrentRecord();

}  // namespace config
