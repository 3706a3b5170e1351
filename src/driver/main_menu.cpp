/*
 * Runs the menu bar with its five pull-downs and turns the chosen item into the key that would
 * trigger the same command. MainMenu alternates between the bar and the pull-down below it until
 * an item is chosen or Esc leaves the bar. The item texts, their keys and the enabled flags are
 * matched by index, so they must be changed together. LastMenuSelections carries the highlighted
 * items from one call to the next.
 */
#include "driver/main_menu.h"

#include <array>
#include <vector>

#include "display/draw_state.h"
#include "driver/options.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/menu_pointer.h"

namespace driver {

MenuSelections LastMenuSelections;

namespace {

using store::PString;

// What choosing an item hands back: a character, a scan code, or one of
// the two zoom lists.
struct ItemKey {
  // A scan code when extended is set, otherwise a character.
  uint8_t code;
  bool extended;
};
// These two codes are placeholders for the zoom lists: RunZoomList replaces them with a real key
// before MainMenu returns.
constexpr ItemKey kZoomSmaller{0, false};
constexpr ItemKey kZoomLarger{1, false};

struct PullDown {
  // The entries of items and keys belong together by position, so both lists need the same length
  // and order.
  int itemWidth;
  std::vector<PString> items;
  std::vector<ItemKey> keys;
};

// The order here is shared by PullDowns, kPullDownScans and the cases of EnabledItems.
const std::array<PString, 5>& BarItems() {
  static const std::array<PString, 5> items = {"<D>atei", "<B>earbeiten", "<T>ransformieren",
                                               "<A>nsicht", "<H>ilfe"};
  return items;
}

// Built once and kept, so the references and item pointers handed to the menu code stay valid.
const std::array<PullDown, 5>& PullDowns() {
  static const std::array<PullDown, 5> menus = {{
      {27,
       {"<S>peichern...           S"_cp437.Str(), "<P>alette speichern...   P"_cp437.Str(),
        "Makro <a>ufzeichnen  Alt-R"_cp437.Str(), "<M>akro ausführen... Alt-M"_cp437.Str(),
        "<D>rucken...             D"_cp437.Str(), "<B>eenden              Esc"_cp437.Str()},
       {{'S', false}, {'P', false}, {19, true}, {50, true}, {'D', false}, {27, false}}},
      {26,
       {"<A>usschneiden...       C"_cp437.Str(), "<G>raustufen...         G"_cp437.Str(),
        "<R>astern...            R"_cp437.Str(), "<W>andeln zu Truecolor  W"_cp437.Str(),
        "Farbredukti<o>n...      O"_cp437.Str(), "<F>arbkanal...          F"_cp437.Str(),
        "Farb<t>uning...         T"_cp437.Str(), "<P>alette ändern   Strg-P"_cp437.Str(),
        "<I>nvertieren           I"_cp437.Str(), "<E>ntrauschen...        Z"_cp437.Str(),
        "Fi<l>ter...             L"_cp437.Str()},
       {{'C', false},
        {'G', false},
        {'R', false},
        {'W', false},
        {'O', false},
        {'F', false},
        {'T', false},
        {16, false},
        {'I', false},
        {'Z', false},
        {'L', false}}},
      {28,
       {"Rotation <9>0 Grad   Alt-F1"_cp437.Str(), "Rotation <1>80 Grad  Alt-F2"_cp437.Str(),
        "Rotation <2>70 Grad  Alt-F3"_cp437.Str(), "<H>or. Spiegelung    Alt-F4"_cp437.Str(),
        "<V>ert. Spiegelung   Alt-F5"_cp437.Str(), "<S>kalieren               ="_cp437.Str(),
        "<R>esample                #"_cp437.Str()},
       {{104, true},
        {105, true},
        {106, true},
        {107, true},
        {108, true},
        {'=', false},
        {'#', false}}},
      {20,
       {"<K>leiner..."_cp437.Str(), "(<1>:1)-Ansicht   1"_cp437.Str(),
        "<S>chirmfüllend   0"_cp437.Str(), "<G>rößer..."_cp437.Str(),
        "<H>intergr. inv.  H"_cp437.Str(), "<N>eu aufbauen    N"_cp437.Str()},
       {kZoomSmaller, {'1', false}, {'0', false}, kZoomLarger, {'H', false}, {'N', false}}},
      {15, {"<H>ilfe...  F1"_cp437.Str(), "<I>nfo über..."_cp437.Str()}, {{59, true}, {130, true}}},
  }};
  return menus;
}

// Which items can be chosen, from the image as it is now.
std::vector<uint8_t> EnabledItems(int menu) {
  // Every item starts enabled and the cases switch some off by position, so a new item in the
  // middle of a pull-down shifts these numbers. Photometric is coded as in TIFF: 0 and 1 are grey
  // or bilevel, 2 is RGB, 3 is a palette image.
  const store::ImageDescRecord& d = store::ImageDesc;
  std::vector<uint8_t> on(PullDowns()[menu].items.size(), 1);
  switch (menu) {
    case 0:
      on[1] = d.SamplesPerPixel == 1;
      break;
    case 1:
      // Grey conversion is off for images that are grey already; a bilevel image, with one bit per
      // sample, may still be converted.
      on[1] = !((d.Photometric == 0 || d.Photometric == 1) && d.BitsPerSample > 1);
      on[3] = d.Photometric != 2;
      on[4] = d.Photometric == 2;
      on[5] = !(d.BitsPerSample == 1 || d.Photometric < 2);
      on[6] = !(d.Photometric < 3 && d.BitsPerSample == 1);
      on[7] = d.Photometric == 3;
      // Noise reduction and filters need at least 8 bits per sample and no palette. For an 8-bit
      // palette image both are off, while editing the palette is on.
      on[9] = !(d.BitsPerSample < 8 || d.Photometric > 2);
      on[10] = on[9];
      break;
    case 2:
      on[6] = d.BitsPerSample == 8 && d.Photometric != 3;
      break;
    default:
      break;
  }
  return on;
}

// The zoom list of "Kleiner..." or "Größer..."; false after Esc.
bool RunZoomList(bool larger, ItemKey& result) {
  // Item 0 fits the image to the screen and items 1 to 9 are the factors, so the selection index
  // is also the digit.
  std::vector<PString> items = {"Bildschirmgr. <0>"_cp437.Str()};
  for (int n = 1; n <= 9; ++n) {
    const char digit = static_cast<char>('0' + n);
    if (larger) {
      items.push_back(PString("<") + digit + ">:1       Alt-" + digit);
    } else {
      items.push_back(PString("1:<") + digit + ">           " + digit);
    }
  }
  const std::vector<uint8_t> enabled(items.size(), 1);
  int selection = 1;
  if (!ui::ChoiceDialog("", "", true, static_cast<int>(items.size()), enabled.data(), items.data(),
                        18, selection, store::ImageChannel))
    return false;
  if (larger) {
    // The scan codes of Alt-1 to Alt-9 are 120 to 128 and that of Alt-0 is 129: factor 3 gives
    // 122. The smaller list returns the plain digit instead, here '3'.
    result = {static_cast<uint8_t>(selection == 0 ? 129 : 119 + selection), true};
  } else {
    result = {static_cast<uint8_t>('0' + selection), false};
  }
  return true;
}

constexpr uint8_t kPullDownScans[5] = {store::scan::kAltD, store::scan::kAltB, store::scan::kAltT,
                                       store::scan::kAltA, store::scan::kAltH};

void DiscardWaitingKeys() {
  while (store::KeyPressedHook()) {
    if (store::ReadKeyHook() == 0) store::ReadKeyHook();
  }
}

}  // namespace

// Both parameters work in two directions: on entry they hold the key that opened the menu, on
// return true the key of the chosen item. When nothing is chosen they stay unchanged.
bool MainMenu(uint8_t& key, bool& extended) {
  const auto& bar = BarItems();
  static const uint8_t barEnabled[5] = {1, 1, 1, 1, 1};
  // A reference, so each move along the bar is remembered for the next call at once.
  int& selection = LastMenuSelections.bar;
  bool openAtOnce = false;
  if (extended) {
    for (int i = 0; i < 5; ++i) {
      if (key == kPullDownScans[i]) {
        selection = i;
        openAtOnce = true;
      }
    }
  }

  const int titleBar = ui::TitleBarHeight();
  // A character height of 16 gives 24 + 10 = 34 pixels.
  const int barHeight = ui::CharHeight() * 3 / 2 + 10;
  int barX = 0, barY = 0, barX2, barY2;
  ui::MenuBox(false, 5, 17, bar.data(), barX, barY, barX2, barY2);
  const int windowBottom = 2 + titleBar + barHeight - 1;
  const PString title = PString("QUOLL Pro") + " - " + ImageName;
  ui::DialogSave save;
  ui::DrawWindow(save, title, 0, 0, ui::ScreenWidth() - 1, windowBottom, true, store::ImageChannel);
  // With the viewport on the whole screen, the positions below are screen coordinates, and
  // pull-downs can be drawn beneath the window.
  display::SetViewPort(0, 0, ui::ScreenWidth() - 1, ui::ScreenHeight() - 1, true);
  const int barTop = 2 + titleBar - 2;

  bool chosen = false;
  ItemKey result{};
  for (bool done = false; !done;) {
    DiscardWaitingKeys();
    display::MoveTo(0, barTop);
    int16_t r;
    // After an Alt key the bar is only drawn, not operated, and its result must still pass the
    // test below for the pull-down to open. Later rounds are interactive.
    if (openAtOnce) {
      r = ui::RunMenu(ui::kMenuDrawAll, false, 5, barEnabled, bar.data(), 17, selection);
      openAtOnce = false;
    } else {
      r = ui::RunMenu(ui::kMenuInteractive | ui::kMenuDrawAll, false, 5, barEnabled, bar.data(), 17,
                      selection);
    }
    if (r == ui::kMenuEsc) break;
    // 80 is the scan code of the down arrow, held in the high byte. It opens the pull-down like
    // Enter; other results start the bar again.
    if (r != ui::kMenuEnter && r != 80 * 256) continue;
    // The pull-downs, moved between with the arrow keys.
    for (bool again = true; again;) {
      again = false;
      const PullDown& menu = PullDowns()[selection];
      const std::vector<uint8_t> enabled = EnabledItems(selection);
      int itemX, itemY;
      int chars = 0;
      // The pull-down starts below its bar item: the lengths of the earlier texts are added up,
      // brackets included. For the second item that is the 7 characters of the first.
      for (int j = 0; j < selection; ++j) chars += static_cast<int>(bar[j].size());
      itemX = ui::CharWidth() * chars;
      itemY = windowBottom + 1;
      display::MoveTo(itemX, itemY);
      int& item = LastMenuSelections.pullDown[selection];
      const int16_t p = ui::PopupMenu(ui::kMenuInteractive | ui::kMenuDrawAll, true,
                                      static_cast<int>(menu.items.size()), enabled.data(),
                                      menu.items.data(), menu.itemWidth, item, store::ImageChannel);
      if (p == ui::kMenuEnter) {
        ItemKey k = menu.keys[item];
        const bool zoom =
            !k.extended && (k.code == kZoomSmaller.code || k.code == kZoomLarger.code);
        // Esc in the zoom list leaves only this inner loop, so the user is back at the bar with
        // nothing chosen.
        if (zoom && !RunZoomList(k.code == kZoomLarger.code, k)) break;
        result = k;
        chosen = true;
        done = true;
      } else if (p == 75 * 256 || p == 77 * 256) {
        // 75 and 77 are the left and right arrows. Adding 4 modulo 5 steps one back, so left from
        // 0 gives 4 and right from 4 gives 0.
        selection = (selection + (p == 75 * 256 ? 4 : 1)) % 5;
        display::MoveTo(0, barTop);
        // Redraws the bar with the new selection before the neighbouring pull-down opens.
        ui::RunMenu(ui::kMenuDrawAll, false, 5, barEnabled, bar.data(), 17, selection);
        again = true;
      } else if (p == ui::kMenuClickOutside) {
        int mx, my;
        ui::MenuPointerPosition(mx, my);
        // A click on a bar item moves the selection there; a click elsewhere just closes the
        // pull-down. Either way the bar takes over again.
        const int at = ui::MenuItemAt(false, 5, bar.data(), 17, 0, barTop, mx, my);
        if (at >= 0) selection = at;
      }
    }
  }
  ui::CloseDialog(save);
  if (!chosen) return false;
  key = result.code;
  extended = result.extended;
  return true;
}

}  // namespace driver
