/*
 * Holds a slide until its deadline or a key press and answers Esc in either case, so the code
 * reading the key leaves the image.
 */
#include "driver/slide_wait.h"

#include "driver/module_hooks.h"
#include "driver/options.h"
#include "machine/machine.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"

namespace driver {

namespace {

constexpr int32_t kHundredthsPerDay = 8640000;

// Hundredths from `from` to `to`, across midnight.
int32_t Until(int32_t from, int32_t to) {
  // From 23:59:59 (8639900) to 00:00:01 (100) the difference is -8639800; adding a day makes it
  // 200, two seconds.
  int32_t d = to - from;
  if (d < -kHundredthsPerDay / 2) d += kHundredthsPerDay;
  if (d > kHundredthsPerDay / 2) d -= kHundredthsPerDay;
  return d;
}

}  // namespace

uint8_t SlideWait() {
  if (WaitLeft >= 0) {
    while (!store::BiosKeyPressed() && Until(store::TimeHundredths(), WaitDeadline) > 0)
      store::WaitIdle();
    if (!store::BiosKeyPressed()) return store::chr::kEsc;
  }
  uint8_t key = store::BiosReadKey();
  // A zero byte announces an extended key; its scan code is read too, or the next read would get
  // it.
  if (key == 0) store::BiosReadKey();
  if (key == store::chr::kEsc && ListMode) {
    if (CloseImageListHook) CloseImageListHook(TempList);
    ListMode = false;
  }
  return store::chr::kEsc;
}

}  // namespace driver
