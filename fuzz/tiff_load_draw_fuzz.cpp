// Loads an arbitrary file with the TIFF reader and draws what it accepted:
// the whole image on a VESA 24-bit, an 8-bit and a 4-bit screen. Whatever
// the reader takes must be drawable and must fill exactly the rows its
// descriptor claims; a mismatch between the two (the renderer's bit-depth
// fault, a short store) is a crash here.
#include <cstdlib>

#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/render_image.h"
#include "display/render_view.h"
#include "display/screen_state.h"
#include "display/vesa.h"
#include "formats/tiff_reader.h"
#include "reader_fuzz_world.h"

namespace {

// The reader's world on a VESA board, with the display's tables fresh.
struct DrawWorld : fuzz_support::ReaderWorld {
  DrawWorld() : ReaderWorld(display::kVesaAdapter) {
    display::ResetAdapterTables();
    display::ForgetVesaStack();
    display::Screen = display::ScreenState{};
    display::Graphics = display::GraphicsSetup{};
    display::DetectAdapter(false);
  }
};

// The smallest mode of the adapter with this depth.
const display::VideoMode* SmallestMode(int depth) {
  const display::AdapterDef& def = display::CurrentAdapter.def;
  const display::VideoMode* best = nullptr;
  for (int i = 0; i < def.modeCount; ++i) {
    const display::VideoMode& m = def.modeTable[i];
    if (m.modeNumber == 0 || m.Depth() != depth) continue;
    if (best == nullptr || m.width * m.height < best->width * best->height) best = &m;
  }
  return best;
}

void Draw(int depth) {
  const display::VideoMode* mode = SmallestMode(depth);
  if (mode == nullptr) std::abort();  // the VESA adapter has all three
  const auto& d = store::ImageDesc;
  const int bits = d.BitsPerSample * d.SamplesPerPixel;
  display::CurrentMode = *mode;
  if (!display::EnterGraphics(static_cast<uint16_t>(bits == 2 ? 4 : bits))) return;
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  display::DrawImageView(view, false);
  display::LeaveGraphics();
}

// The loaded image fills exactly the rows its descriptor claims, then is
// drawn on each screen depth.
void CheckAndDraw() {
  const auto& d = store::ImageDesc;
  const int64_t bytes = int64_t{store::ImageEnd} - store::ImageStart;
  if (bytes != int64_t{d.Height} * d.BytesPerRow * d.Planes || d.Planes != 1) std::abort();
  for (int depth : {24, 8, 4}) Draw(depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DrawWorld world;
  world.Run(data, size, "FUZZ.TIF", formats::ReadTiffHeader, formats::ReadTiffImage, CheckAndDraw);
  return 0;
}
