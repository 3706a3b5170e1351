// The world the reader fuzz targets share: one machine with a small heap
// and no swap file, the line store and an image channel, quiet hooks that
// answer every question yes. It is made once and lives across inputs, as
// the program's state lives from one image of a list to the next, so that
// whatever one input leaves behind meets the next.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"

namespace fuzzing {

inline void Quiet(std::string_view) {}
inline bool Yes(std::string_view) { return true; }
inline void NoProgress(int32_t, int32_t) {}
inline uint8_t AnyKey() { return 13; }

struct StoreWorld {
  std::filesystem::path dir;
  std::unique_ptr<machine::Machine> pc;
  std::unique_ptr<machine::MachineScope> scope;
  int channel = -1;

  explicit StoreWorld(int adapter = 0) {
    dir = std::filesystem::temp_directory_path() / ("quoll-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    machine::MachineConfig config;
    config.adapter = adapter;
    config.heapBytes = 8ull << 20;  // bounds the rows a claimed height can make
    config.drives['T'] = dir.string();
    config.currentHostDir = dir.string();
    config.programDir = dir.string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc = std::make_unique<machine::Machine>(config);
    scope = std::make_unique<machine::MachineScope>(*pc);
    store::KeyboardStartup();
    store::StoreStartup();
    store::SwapLimit = 0;
    store::ShowLineHook = Quiet;
    store::ShowTextHook = Quiet;
    store::AskHook = Yes;
    store::ProgressHook = NoProgress;
    store::AbortHook = store::NeverAbort;
    store::ReadKeyHook = AnyKey;
    store::AllocChannel(channel);
    store::PointChannelAtStore(channel);
    store::ImageChannel = channel;
  }

  // The input as a file of the machine's drive T:; returns its DOS name.
  std::string Put(const uint8_t* data, size_t size) {
    std::ofstream f(dir / "FUZZ.TIF", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return "T:\\FUZZ.TIF";
  }
};

}  // namespace fuzzing
