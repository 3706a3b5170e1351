/*
 * Shows the start-up logo by writing the built-in TIFF to a file beside the swap file, reading it
 * back into a store channel and drawing it in graphics mode. ShowLogo silences the text and
 * progress hooks and opens the store for this, then puts the hooks back, closes the store and
 * deletes the file. If the file cannot be written or read, or no channel is free, the logo is
 * skipped without a message; if graphics mode cannot be entered, the program ends.
 */
#include "driver/start_logo.h"

#include "display/adapters.h"
#include "display/draw_state.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/render_image.h"
#include "display/render_view.h"
#include "display/text_draw.h"
#include "formats/logo_image.h"
#include "formats/tiff_reader.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace driver {
namespace {

constexpr std::string_view kTitle = "QUOLL Pro";
constexpr std::string_view kVersion = "   5.49";
constexpr std::string_view kYears = "1990-1994";

void Silent(std::string_view) {}
void NoProgress(int32_t, int32_t) {}

// The logo file's name: the swap file's with the extension "TIF".
store::PString LogoFileName() {
  store::PString name = store::SwapFileName;
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('\\');
  // A dot counts as the start of an extension just when it follows the last backslash:
  // "C:\TMP.DIR\SWAP" becomes "C:\TMP.DIR\SWAP.TIF" and keeps its directory.
  if (dot != store::PString::npos && (slash == store::PString::npos || dot > slash)) {
    name.resize(dot);
  }
  return name + ".TIF";
}

bool WriteLogoFile(const store::PString& name) {
  auto& dos = machine::Machine::Current().Dos();
  auto created = dos.Create(name);
  if (!created.Ok()) return false;
  auto written =
      dos.Write(created.value, formats::kLogoTiff, static_cast<uint32_t>(formats::kLogoTiffSize));
  dos.Close(created.value);
  // On a full disk DOS can report success with fewer bytes written, so the count is compared as
  // well and a partial file is deleted.
  if (!written.Ok() || written.value != formats::kLogoTiffSize) {
    dos.Delete(name);
    return false;
  }
  return true;
}

// Edition, version and years in the right part of the drawn logo.
void DrawLogoTexts(const display::ImageView& view) {
  // The three texts share this x and stand 18 pixels apart. A 640 by 480 destination at 0,0 gives
  // x 628 and y 436, 454 and 472.
  const int right = view.DestX + view.DestWidth - 12;
  const int bottom = view.DestY + view.DestHeight - 8;
  display::SetRgbColour({255, 255, 255});
  display::SetTextJustify(2, 0);
  display::SetTextStyle(9, 0, 1);
  display::OutTextXY(right, bottom - 36, kTitle.substr(kTitle.find(' ') + 1));
  display::SetTextStyle(0, 0, 1);
  display::OutTextXY(right, bottom - 18, kVersion);
  display::OutTextXY(right, bottom, kYears);
  display::SetTextJustify(0, 2);
}

}  // namespace

void ShowLogo() {
  const store::PString name = LogoFileName();
  if (!WriteLogoFile(name)) return;
  store::ShowTextProc savedText = store::ShowTextHook, savedLine = store::ShowLineHook;
  store::ProgressProc savedProgress = store::ProgressHook;
  store::ShowTextHook = Silent;
  store::ShowLineHook = Silent;
  store::ProgressHook = NoProgress;  // no progress bar under the logo
  store::StoreInit();
  int channel = -1;
  if (store::AllocChannel(channel)) {
    store::PointChannelAtStore(channel);
    if (formats::ReadTiffHeader(name) && formats::ReadTiffImage(name, channel)) {
      const auto& d = store::ImageDesc;
      // Bits for a whole pixel, so three samples of 8 bits ask for a 24-bit mode.
      const uint16_t bits = static_cast<uint16_t>(d.BitsPerSample * d.SamplesPerPixel);
      display::CurrentMode = display::ChooseVideoMode(static_cast<uint16_t>(d.Width),
                                                      static_cast<uint16_t>(d.Height), bits);
      if (!display::EnterGraphics(bits)) {
        store::WriteLn("VGA-kompatible Grafikkarte erforderlich.");
        machine::Machine::Current().Terminate(1);
      }
      display::ImageView view;
      display::WholeImageView(view);
      display::FitDestination(view);
      display::DrawImageView(view, false);
      // Needs the destination rectangle from FitDestination and has to follow the image, which
      // would otherwise cover the texts.
      DrawLogoTexts(view);
      store::WaitMs(1000);
      // PaletteLast is an index, so the count is one more: 255 means 256 entries.
      display::FadeOutPalette(store::Palette.data(), static_cast<uint16_t>(store::PaletteLast + 1));
      display::LeaveGraphics();
    }
    // Reached after a failed read too, and while the store is still open.
    store::FreeChannel(channel);
  }
  store::StoreDone();
  store::ShowTextHook = savedText;
  store::ShowLineHook = savedLine;
  store::ProgressHook = savedProgress;
  machine::Machine::Current().Dos().Delete(name);
}

}  // namespace driver
