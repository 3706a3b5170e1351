// A configuration of the plain VGA with every built-in mode and a chosen
// printer on a port (0 = print file), written where quoll looks for it:
// what the printing runs from the shell and the printing benchmarks start
// the real program with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "config/config_record.h"
#include "display/adapters.h"

namespace testing_support {

inline void WritePrinterConfiguration(const std::filesystem::path& file, uint8_t printer,
                                      uint8_t port) {
  config::ConfigRecord r;
  r.version = "5.49";
  r.adapter = display::kVgaStandard;
  uint16_t count = 0;
  const display::VideoMode* modes = display::BuiltInModes(display::kVgaStandard, &count);
  for (uint16_t i = 0; i < count && i < r.modeWords.size(); ++i)
    r.modeWords[i] = static_cast<uint16_t>(modes[i].modeNumber |
                                           (modes[i].blueFirst ? config::kBlueFirstBit : 0));
  r.printer = printer;
  r.port = port;
  const config::ConfigBytes bytes = config::EncodeConfigRecord(r);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
