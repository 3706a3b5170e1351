/*
 * Shows what an image file holds and then either goes on to load it or gives up. ShowImageInfo
 * opens the file to test access and measure it, lets the header part of the format fill ImageDesc,
 * and prints the fields through small text helpers. A key then decides between LoadAndViewHook and
 * releasing what the header part holds. During all this the shared store hooks point to
 * text-screen versions, and SavedHooks puts the former ones back. In quick start the lines are
 * discarded and the load follows at once.
 */
#include "formats/image_info.h"

#include <cstdio>

#include "formats/load_dispatch.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace formats {

LoadAndViewProc LoadAndViewHook = nullptr;

namespace {

using store::ImageDesc;
using store::IntToStr;
using store::PString;

void Discard(std::string_view) {}
// Goes through the hook, so quick start can silence it; text written with Write or WriteLn still
// appears.
void Line(const PString& text) { store::ShowLineHook(text); }

// Pads but never cuts: "640" at width 12 gets nine spaces, and a longer text comes back unchanged.
PString RightAligned(const PString& s, size_t width) {
  return s.size() >= width ? s : PString(width - s.size(), ' ') + s;
}

PString PowerOfTwo(uint32_t bits) {
  // Keeps the shift within the 64-bit type; 24 bits give 16777216.
  if (bits >= 63) return "?";
  return std::to_string(uint64_t{1} << bits);
}

PString KindText() {
  const auto& d = ImageDesc;
  // Bits of a whole pixel: three samples of 8 bits make 24. The grey case counts the levels of one
  // sample instead.
  const uint32_t bits = uint32_t{d.BitsPerSample} * d.SamplesPerPixel;
  switch (d.Photometric) {
    case 0:
    case 1:
      return "(" + PowerOfTwo(d.BitsPerSample) + " Graustufen)";
    case 2:
      return "TrueColor (RGB " + std::to_string(bits) + " Bit, " + PowerOfTwo(bits) + " Farben)";
    case 3:
      return "(Farbpalette mit " + PowerOfTwo(bits) + " Farben)";
    case 5:
      return "TrueColor (32 Bit CMYK-Daten, 16,7 Mio. Farben)";
    default:
      return "(unbekannt)";
  }
}

PString CompressionText() {
  const auto& d = ImageDesc;
  // The case values are the compression codes of TIFF.
  switch (d.Compression) {
    case 1:
      return "keine";
    case 2:
      return "CCITT Group 3 1-Dim.";
    case 3:
      return "Fax CCITT Gr.3";
    case 4:
      return "Fax CCITT Gr.4";
    case 5:
      return d.Predictor == 2 ? "LZW (Bilddaten horizontal differenziert)" : "LZW";
    case 6:
      return "JPEG";
    case 32773:
      return "Packbits/Runlength";
    default:
      return "unbekannt";
  }
}

// "...:  <size> Pixel (<num> Pixel pro [<den> ]Zoll) = <cm> cm"
PString SizeLine(const PString& label, int32_t pixels, int32_t num, int32_t den) {
  double cm = 0;
  // Resolution is num pixels per den inches, and 254 / 10 / 10 turns inches into centimetres: 600
  // pixels at 300/1 give 5.08. The cast comes first so that the product is formed in floating
  // point. A num of 0 leaves 0.00.
  if (num != 0) cm = static_cast<double>(pixels) * den * 254 / num / 10 / 10;
  char centimetres[32];
  std::snprintf(centimetres, sizeof centimetres, "%6.2f", cm);
  PString per = den != 1 ? IntToStr(den) + " " : "";
  return label + RightAligned(IntToStr(pixels), 12) + " Pixel (" + IntToStr(num) + " Pixel pro " +
         per + "Zoll) =" + centimetres + " cm";
}

// Copies the hooks when constructed and restores them when destroyed, so it must exist before the
// first hook is replaced. The destructor covers every return that follows.
struct SavedHooks {
  store::AskProc ask = store::AskHook;
  store::ProgressProc progress = store::ProgressHook;
  store::AbortProc abort = store::AbortHook;
  store::ShowTextProc text = store::ShowTextHook;
  store::ShowTextProc line = store::ShowLineHook;
  ~SavedHooks() {
    store::AskHook = ask;
    store::ProgressHook = progress;
    store::AbortHook = abort;
    store::ShowTextHook = text;
    store::ShowLineHook = line;
  }
};

void LoadAndView(const PString& name) {
  if (LoadAndViewHook != nullptr) LoadAndViewHook(name);
}

}  // namespace

void ShowImageInfo(const PString& fileName) {
  using store::Write;
  using store::WriteLn;
  const PString name = NormaliseImageName(fileName);
  auto& dos = machine::Machine::Current().Dos();
  auto opened = dos.Open(name, machine::kOpenRead);
  // This exit comes before any hook is changed. In list mode it doesn't wait for a key.
  if (!opened.Ok()) {
    Write("Zugriff auf " + name + " nicht möglich! "_cp437.Str());
    if (!LoadFlags.listMode) store::PressKeyText();
    return;
  }
  SavedHooks saved;
  // These stay in force through LoadAndView as well, since saved lives until the function returns.
  store::AskHook = store::TextAsk;
  store::ProgressHook = store::TextProgress;
  store::AbortHook = store::LoadAbortCheck;
  if (LoadFlags.quickStart) {
    store::ShowTextHook = Discard;
    store::ShowLineHook = Discard;
  }
  Line("Bildinformationen zu " + name);
  PString rule;
  // 21 is the length of "Bildinformationen zu ", so the rule is as long as the heading.
  for (size_t i = 0; i < name.size() + 21; ++i) rule += "─"_cp437.Str();
  Line(rule);
  Line("");

  auto size = dos.Seek(opened.value, 0, machine::SeekOrigin::kEnd);
  // Rounds to the nearest KByte: 1500 bytes show as 1, 1536 as 2. A failed seek counts as size 0.
  const int64_t kBytes = ((size.Ok() ? int64_t{size.value} : 0) + 512) / 1024;
  dos.Close(opened.value);

  const ImageFormat format = InfoPassFormat(FileExtension(name));
  FormatHeaderProc header = HeaderPartOf(format);
  store::LastErrorText.clear();
  bool ok = false;
  // A format without a header part takes the same error exit as a header that fails, with its own
  // text.
  if (header == nullptr) {
    store::LastErrorText = "Format in dieser Version nicht unterstützt"_cp437.Str();
  } else {
    ok = header(name);
  }
  if (!ok) {
    WriteLn();
    WriteLn(store::LastErrorText);
    store::PressKeyText();
    return;
  }

  auto& d = ImageDesc;
  // If only one direction has a resolution, the other takes it over. When both are 0 they stay so,
  // and SizeLine prints 0.00 cm.
  if (d.XResNum == 0) d.XResNum = d.YResNum;
  if (d.YResNum == 0) d.YResNum = d.XResNum;
  WriteLn();
  if (LoadFlags.quickStart) {
    LoadAndView(name);
    return;
  }

  if (!d.Artist.empty()) Line("Artist: " + d.Artist);
  if (!d.Software.empty()) Line("Software: " + d.Software);
  if (!d.Description.empty()) Line("Bildbeschreibung: " + d.Description);
  Line("Photometrische Interpretation: " + IntToStr(d.Photometric) + " " + KindText());
  if (d.PlanarConfig == 2) Line("Bildebenen: " + IntToStr(d.SamplesPerPixel));
  Line("Kompression: " + CompressionText());
  Line(SizeLine("Bildbreite:  ", d.Width, d.XResNum, d.XResDen));
  Line(SizeLine("Bildhöhe:    "_cp437.Str(), d.Height, d.YResNum, d.YResDen));
  // Computed in 64 bits, since the product can pass 32. 480 rows of 1920 bytes in one plane give
  // 900 KBytes.
  const int64_t raw = (int64_t{d.Height} * d.Planes * d.BytesPerRow + 512) / 1024;
  Line("Dateigröße: "_cp437.Str() + std::to_string(kBytes) +
       " KBytes, unkomprimiert: " + std::to_string(raw) + " KBytes");
  Line("");

  if (store::MouseActive()) {
    WriteLn("Bedienungshinweise:");
    WriteLn("───────────────────"_cp437);
    WriteLn("Statt der Enter-Taste (Bestätigen) können Sie auch die linke Maustaste,"_cp437);
    WriteLn("statt der Esc-Taste (Abbruch) können Sie die rechte Maustaste nutzen."_cp437);
    WriteLn("Mausbewegungen entsprechen den Cursortasten.");
    WriteLn("Das Hauptmenü erscheint durch Drücken von Enter bzw. der linken Maustaste."_cp437);
    WriteLn();
  }
  Write("Abbruch mit [Esc] oder weiter mit beliebiger Taste...");
  uint8_t key = store::ReadKeyHook();
  // Without this read the second code would be left for the next reader. An extended key leaves
  // key at 0 and so counts as going on.
  if (key == 0) store::ReadKeyHook();  // the scan code of an extended key
  store::GotoXY(1, store::WhereY());
  if (key == 27) {
    // No load follows after Esc, so the format's state from the header pass is released here, if
    // the format has a release part.
    if (FormatReleaseProc release = ReleasePartOf(format)) release();
    store::ClrScr();
    return;
  }
  LoadAndView(name);
}

}  // namespace formats
