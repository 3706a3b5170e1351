/*
 * Carries one image from file name to view and releases everything afterwards. LoadAndView takes
 * the palette memory, an exit procedure, the line store and the image channel in turn, then
 * reaches the loader and the view loop through hooks. Apart from a failed palette allocation,
 * success and failure meet in the same release code at the end.
 */
#include "driver/load_and_view.h"

#include "driver/module_hooks.h"
#include "driver/options.h"
#include "driver/slide_wait.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace driver {

uint8_t* WorkingPalette = nullptr;

namespace {

constexpr int32_t kViewReserve = 262144;
// The BIOS key code of Esc: scan code 1 in the high byte, character 27 in the low byte.
constexpr uint16_t kEscCode = 0x011B;

// Runs when the program ends while an image is open.
void UnexpectedEnd() {
  store::WaitMs(1500);
  store::WriteLn("Unvorhergesehener Fehler (Anwenderabbruch / zu wenig Speicher?)"_cp437);
  store::WriteLn("Gegebenenfalls dem Autor beschreiben.\a"_cp437);
  store::WaitMs(2000);
  machine::Machine::Current().Dos().ChangeDir(StartDir);
}

// A waiting key, both bytes of an extended one; Esc ends the image.
bool KeyAsksToSkip() {
  uint8_t key = store::BiosReadKey();
  if (key == 0) store::BiosReadKey();
  return key == 27;
}

}  // namespace

store::PString ViewedImageName;

void LoadAndView(const store::PString& name) {
  ViewedImageName = name;
  machine::Machine& m = machine::Machine::Current();
  void* palette = nullptr;
  // Nothing else has been set up yet, so this failure can return directly without the release
  // code.
  if (!store::TryGetMem(palette, 768)) {
    store::WriteLn(store::LastErrorText);
    return;
  }
  WorkingPalette = static_cast<uint8_t*>(palette);
  store::StoreReserve = kViewReserve;
  // From here until the Remove below, a program end runs UnexpectedEnd; the normal way out must
  // therefore take it off again.
  machine::ExitChain::Id exitId = m.Exits().Push(UnexpectedEnd);
  store::StoreInit();
  bool channel = store::AllocChannel(store::ImageChannel);
  if (channel) {
    store::PointChannelAtStore(store::ImageChannel);
    // Drops keys typed before loading, unless Esc is first in line: that one stays for the check
    // after the load.
    if (store::KeyPressedHook() && store::PeekKeyCode() != kEscCode) store::FlushKeys();
    if (LoadImageHook && LoadImageHook(name)) {
      store::ImageDesc.Software = std::string(kProgramTitle) + " " + kProgramVersion;
      store::SetAppTitle(name);
      if (store::KeyPressedHook()) {
        // This uses up the key. Any key but Esc leads straight to the view and so passes over the
        // slide wait.
        if (KeyAsksToSkip()) {
          if (ListMode) {
            if (CloseImageListHook) CloseImageListHook(TempList);
            ListMode = false;
          }
        } else if (ViewLoopHook) {
          ViewLoopHook();
        }
      } else {
        if (SlideShow) {
          if (FirstImage) {
            FirstImage = false;
          } else {
            // The wait comes after loading, and the first image of a show is viewed without it.
            SlideWait();
          }
        }
        if (ViewLoopHook) ViewLoopHook();
      }
    } else if (LoadImageHook) {
      store::WriteLn(store::LastErrorText);
      store::PressKeyText();
      store::ClrScr();
    }
  } else {
    store::WriteLn(store::LastErrorText);
  }
  store::SetAppTitle("");
  store::StoreDone();
  if (channel) store::FreeChannel(store::ImageChannel);
  m.Exits().Remove(exitId);
  store::FreeMem(palette);
  WorkingPalette = nullptr;
}

}  // namespace driver
