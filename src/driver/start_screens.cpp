#include "driver/start_screens.h"

#include <string>

#include "driver/options.h"
#include "driver/text_glyphs.h"
#include "machine/cp437.h"
#include "store/line_store.h"
#include "store/mouse_keys.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace driver {

namespace {

// The banner: a 38-column box around the name in block letters (4 text
// rows) with the edition word and the version at the right. The letter
// pieces are redefined glyphs: ╧ ╨ full blocks rounded at the top, ╤ ╥
// upper halves rounded below, ╘ ╙ the rounded ends of a bar, ╒ the Q's
// tail, ╛ a dot; the box lines have rounded corners.
constexpr auto kBannerTop = "┌────────────────────────────────────┐"_cp437;
constexpr auto kBannerRow1 = "│  ╧▀▀╨ █  █ ╧▀▀╨ █    █             │"_cp437;
constexpr auto kBannerRow2 = "│  █  █ █  █ █  █ █    █       PRO   │"_cp437;
constexpr auto kBannerRow3 = "│  █  █ █  █ █  █ █    █       ╘▀╙   │"_cp437;
constexpr auto kBannerRow4 = "│  ╤▀▀╒ ╤▀▀╥ ╤▀▀╥ ╤▀▀╙ ╤▀▀╙  ╛ 5.49  │"_cp437;
constexpr auto kBannerBottom = "└────────────────────────────────────┘"_cp437;
static_assert(kBannerTop.size() == 38 && kBannerRow1.size() == 38 && kBannerRow2.size() == 38 &&
              kBannerRow3.size() == 38 && kBannerRow4.size() == 38 && kBannerBottom.size() == 38);

PString RightAligned(int64_t value, size_t width) {
  PString s = std::to_string(value);
  return s.size() >= width ? s : PString(width - s.size(), ' ') + s;
}

void KeyWithText(std::string_view key, std::string_view text) {
  store::TextAttr = 0x4F;
  store::Write(key);
  store::TextAttr = 0x07;
  store::Write(PString(" ") + PString(text));
}

}  // namespace

void ShowBanner() {
  store::GotoXY(1, 1);
  if (QuietStart) return;
  WriteRedefinedGlyphs();
  uint8_t saved = store::TextAttr;
  store::TextAttr = 0x1F;
  for (std::string_view line : {kBannerTop.View(), kBannerRow1.View(), kBannerRow2.View(),
                                kBannerRow3.View(), kBannerRow4.View(), kBannerBottom.View()}) {
    store::Write(line);
    store::WriteLn();
  }
  store::WriteLn();
  store::TextAttr = saved;
}

void ShowMemory() {
  int64_t heapBytes = 0, diskBytes = 0;
  store::StoreInit();
  store::StoreMemInfo(heapBytes, diskBytes);
  store::StoreDone();
  store::WriteLn("Verfügbarer Speicher:"_cp437);
  store::WriteLn(PString(21, static_cast<char>(0xC4)));
  store::Write("RAM: " + RightAligned(heapBytes / 1024, 7) + " KB");
  store::WriteLn("   Temp.Disk: " + RightAligned(diskBytes / 1024, 7) + " KB");
  store::WriteLn();
  if (store::Is386) store::Write("Prozessor: 386 oder höher. "_cp437);
  store::Write("Maus: ?");
  if (store::MouseStart()) {
    store::GotoXY(store::WhereX() - 1, store::WhereY());
    store::Write("vorh.");
  }
}

void ShowKeyLegend() {
  uint8_t saved = store::TextAttr;
  KeyWithText("F1", "Hilfe      ");
  KeyWithText("F2", "Löschen    "_cp437);
  KeyWithText("F3", "Kopieren");
  store::WriteLn();
  KeyWithText("F4", "Umbenennen / Verschieben");
  store::WriteLn();
  KeyWithText("F6", "Änderung der Konfiguration"_cp437);
  store::WriteLn();
  store::TextAttr = saved;
}

}  // namespace driver
