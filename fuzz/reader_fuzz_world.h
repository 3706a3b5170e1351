// A machine for fuzzing an image reader: a drive T: in a temporary host
// folder, a small heap (so that a claimed size cannot make rows without
// end), no swap file, quiet hooks that answer every question with yes. It
// is made once and lives across inputs, as the program's state lives from
// one image of a list to the next, so that whatever one input leaves
// behind meets the next.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/pstring.h"

namespace fuzz_support {

class ReaderWorld {
 public:
  using HeaderPart = bool (*)(const store::PString&);
  using DataPart = bool (*)(const store::PString&, int);

  // The adapter of the machine (plain VGA unless a target draws) and its
  // heap, which bounds the rows a claimed size can make.
  explicit ReaderWorld(int adapter = 0, uint64_t heapBytes = 8ull << 20) {
    dir_ = std::filesystem::temp_directory_path() / ("quoll-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    machine::MachineConfig config;
    config.adapter = adapter;
    config.heapBytes = heapBytes;
    config.drives['T'] = dir_.string();
    config.currentHostDir = dir_.string();
    config.programDir = dir_.string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
    store::KeyboardStartup();
    store::StoreStartup();
    store::SwapLimit = 0;
    store::ShowLineHook = Quiet;
    store::ShowTextHook = Quiet;
    store::AskHook = Yes;
    store::ProgressHook = NoProgress;
    store::AbortHook = store::NeverAbort;
    store::ReadKeyHook = AnyKey;
    store::AllocChannel(channel_);
    store::PointChannelAtStore(channel_);
    store::ImageChannel = channel_;
  }

  // Writes the input as the file and runs both passes, the data pass only
  // when the header pass succeeded and the width is one loading accepts;
  // whenLoaded (if any) sees the image in the store after both succeeded.
  void Run(const uint8_t* data, size_t size, const std::string& name, HeaderPart header,
           DataPart image, const std::function<void()>& whenLoaded = {}) {
    WriteInput(dir_ / name, data, size);
    const store::PString dosName = "T:\\" + name;
    store::StoreInit();
    if (header(dosName) && store::ImageDesc.Width <= 16384 && image(dosName, channel_) &&
        whenLoaded) {
      whenLoaded();
    }
    store::StoreDone();
  }

 private:
  // The input overwrites the file in place and the rest is cut off after:
  // a file truncated to zero first is flushed to disk when it is closed
  // (ext4), which costs more than most inputs take to read.
  static void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    size_t done = 0;
    while (fd >= 0 && done < size) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd < 0 || done < size || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      // The reader would see some other file: no result would mean anything.
      std::perror(path.c_str());
      std::abort();
    }
    close(fd);
  }

  static void Quiet(std::string_view) {}
  static bool Yes(std::string_view) { return true; }
  static void NoProgress(int32_t, int32_t) {}
  static uint8_t AnyKey() { return 13; }

  std::filesystem::path dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
  int channel_ = -1;
};

}  // namespace fuzz_support
