// The TIFF reader's header and data passes on an arbitrary file, with the
// line store behind the image channel. Every question is answered yes, so
// that multi-image chains, CMYK and damaged LZW strips are all followed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/tiff_reader.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"

namespace {

void Quiet(std::string_view) {}
bool Yes(std::string_view) { return true; }
void NoProgress(int32_t, int32_t) {}
uint8_t AnyKey() { return 13; }

struct World {
  std::filesystem::path dir;
  std::unique_ptr<machine::Machine> pc;
  std::unique_ptr<machine::MachineScope> scope;
  int channel = -1;
  World() {
    dir = std::filesystem::temp_directory_path() / ("quoll-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    machine::MachineConfig config;
    config.heapBytes = 8ull << 20;  // bounds the rows a claimed height can make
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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  {
    std::ofstream f(world.dir / "FUZZ.TIF", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  store::StoreInit();
  if (formats::ReadTiffHeader("T:\\FUZZ.TIF") && store::ImageDesc.Width <= 16384) {
    formats::ReadTiffImage("T:\\FUZZ.TIF", world.channel);
  }
  store::StoreDone();
  return 0;
}
