// What the reader fuzz targets share: a machine with drive T: on a fresh
// host folder, a small heap (which bounds the rows a claimed height can
// make), the line store behind an image channel and quiet hooks that answer
// every question yes; and the input written to a file on T:.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machine/dos.h"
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

struct ReaderWorld {
  std::filesystem::path dir;
  std::unique_ptr<machine::Machine> pc;
  std::unique_ptr<machine::MachineScope> scope;
  int channel = -1;

  explicit ReaderWorld(const std::string& name) {
    dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    machine::MachineConfig config;
    config.heapBytes = 8ull << 20;
    config.drives['T'] = dir.string();
    config.currentHostDir = dir.string();
    config.programDir = dir.string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc = std::make_unique<machine::Machine>(config);
    scope = std::make_unique<machine::MachineScope>(*pc);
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
  }

  // Writes the input as T:\<fileName> and returns that DOS name.
  std::string Put(const char* fileName, const uint8_t* data, size_t size) const {
    std::ofstream f(dir / fileName, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return std::string("T:\\") + fileName;
  }
};

}  // namespace fuzzing
