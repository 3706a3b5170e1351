// The JPEG reader's header and data parts on an arbitrary file, with the
// line store behind the image channel.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/jpeg_reader.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/line_store.h"

namespace {

void Quiet(std::string_view) {}
void NoProgress(int32_t, int32_t) {}

struct World {
  std::filesystem::path dir;
  std::unique_ptr<machine::Machine> pc;
  std::unique_ptr<machine::MachineScope> scope;
  int channel = -1;
  World() {
    dir = std::filesystem::temp_directory_path() / ("quoll-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    machine::MachineConfig config;
    config.heapBytes = 16ull << 20;  // bounds the rows a claimed height can make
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
    store::ProgressHook = NoProgress;
    store::AbortHook = store::NeverAbort;
    store::AllocChannel(channel);
    store::PointChannelAtStore(channel);
    store::StoreInit();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  {
    std::ofstream f(world.dir / "FUZZ.JPG", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The store is emptied by truncation: StoreInit and StoreDone walk the
  // whole page table, which would cost more than most inputs.
  if (formats::ReadJpegHeader("T:\\FUZZ.JPG"))
    formats::ReadJpegImage("T:\\FUZZ.JPG", world.channel);
  store::StoreTruncate(0);
  store::StoreSeek(0);
  return 0;
}
