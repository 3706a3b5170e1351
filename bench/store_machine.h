// A machine for the benchmarks that read and write image files: a folder of
// its own shown as drive T: and used as TEMP, the store started with silent
// hooks, and a channel pointed at the store.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/line_store.h"

namespace bench {

class StoreMachine {
 public:
  explicit StoreMachine(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() /
             ("quoll-" + name + "-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~StoreMachine() { std::filesystem::remove_all(dir_); }
  StoreMachine(const StoreMachine&) = delete;
  StoreMachine& operator=(const StoreMachine&) = delete;

  // The host path of a file in the folder (T:\NAME on the machine).
  std::string Path(const std::string& file) const { return (dir_ / file).string(); }

  // Starts the machine; call once the files the benchmark needs are made.
  void Start(uint64_t heapBytes) {
    machine::MachineConfig config;
    config.heapBytes = heapBytes;
    config.drives['T'] = dir_.string();
    config.currentHostDir = dir_.string();
    config.programDir = dir_.string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
    store::StoreStartup();
    store::ShowLineHook = [](std::string_view) {};
    store::AskHook = [](std::string_view) { return true; };
    store::ProgressHook = [](int32_t, int32_t) {};
    store::AbortHook = store::NeverAbort;
    store::AllocChannel(channel_);
    store::PointChannelAtStore(channel_);
  }

  int Channel() const { return channel_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
  int channel_ = -1;
};

}  // namespace bench
