// The terminal pictures of a full 1024 x 768 screen against libsixel, the
// library img2sixel is built on, in one run: a photo in 24-bit colour (what
// a true-colour VESA mode shows) and the same photo reduced to 256 colours
// by ImageMagick (an 8-bit SVGA mode). Ours: EncodePicture for sixel over
// 128 x 49 cells of 8 x 16 pixels (the picture keeps off the last row, so
// it is 1024 x 768 like libsixel's) and for half-blocks over 128 x 48 cells.
// libsixel in-process: sixel_dither_initialize (256 colours, its automatic
// choices, as img2sixel uses them) and sixel_encode on the same pixels; and
// img2sixel as a whole process on the frame's PNG file, start-up and PNG
// decoding included. The counter "bytes" gives each output's size.
#include <benchmark/benchmark.h>
#include <sixel/sixel.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/terminal_picture.h"

namespace {

namespace fs = std::filesystem;

struct Frames {
  fs::path dir = fs::temp_directory_path() / ("quoll-picture-bench-" + std::to_string(getpid()));
  machine::Frame photo, vga256;

  Frames() {
    fs::create_directories(dir);
    const std::string make = "/usr/bin/convert rose: -resize 1024x768! " + Path("photo") +
                             " && /usr/bin/convert " + Path("photo") + " -colors 256 " +
                             Path("vga256");
    if (std::system(make.c_str()) != 0 || !host::ReadPng(Path("photo"), photo) ||
        !host::ReadPng(Path("vga256"), vga256)) {
      std::abort();  // ImageMagick (imagemagick) is needed to make the frames
    }
  }
  ~Frames() { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / (name + ".png")).string(); }
  const machine::Frame& Get(int which) const { return which == 0 ? photo : vga256; }
};

const Frames& TheFrames() {
  static const Frames frames;
  return frames;
}

const char* Name(int which) { return which == 0 ? "photo" : "vga256"; }

void OurSixel(benchmark::State& state) {
  const machine::Frame& frame = TheFrames().Get(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out =
        host::EncodePicture(frame, host::PictureProtocol::kSixel, {128, 49, 8, 16});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(Name(static_cast<int>(state.range(0))));
}

void OurHalfBlocks(benchmark::State& state) {
  const machine::Frame& frame = TheFrames().Get(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out =
        host::EncodePicture(frame, host::PictureProtocol::kHalfBlocks, {128, 48, 8, 16});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(Name(static_cast<int>(state.range(0))));
}

int CountBytes(char* data, int size, void* priv) {
  *static_cast<size_t*>(priv) += static_cast<size_t>(size);
  benchmark::DoNotOptimize(data);
  return 0;
}

void LibsixelEncode(benchmark::State& state) {
  const machine::Frame& frame = TheFrames().Get(static_cast<int>(state.range(0)));
  std::vector<unsigned char> rgb;
  for (uint32_t p : frame.pixels) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  size_t bytes = 0;
  for (auto _ : state) {
    size_t written = 0;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, CountBytes, &written, nullptr)) ||
        SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr)) ||
        SIXEL_FAILED(sixel_dither_initialize(dither, rgb.data(), frame.width, frame.height,
                                             SIXEL_PIXELFORMAT_RGB888, SIXEL_LARGE_AUTO,
                                             SIXEL_REP_AUTO, SIXEL_QUALITY_AUTO)) ||
        SIXEL_FAILED(sixel_encode(rgb.data(), frame.width, frame.height, 3, dither, output))) {
      state.SkipWithError("libsixel failed");
    }
    sixel_dither_unref(dither);
    sixel_output_unref(output);
    bytes = written;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(Name(static_cast<int>(state.range(0))));
}

void Img2sixelProcess(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string out = (TheFrames().dir / "out.six").string();
  const std::string command = "/usr/bin/img2sixel -o " + out + " " + TheFrames().Path(Name(which));
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("img2sixel (libsixel-bin) failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
  state.SetLabel(Name(which));
}

BENCHMARK(OurSixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibsixelEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Img2sixelProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OurHalfBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
