// The store's hooks held for one test: each keeps the value it had and gets
// it back when the holder ends (a fixture's members end after TearDown),
// however the test ends, so that a test may point any hook at its stand-in
// and leave nothing behind.
#pragma once

#include "scoped_value.h"
#include "store/hooks.h"
#include "store/keyboard.h"

namespace testing_support {

struct ScopedStoreHooks {
  ScopedValue<store::ProgressProc> progress{store::ProgressHook};
  ScopedValue<store::AbortProc> abort{store::AbortHook};
  ScopedValue<store::AskProc> ask{store::AskHook};
  ScopedValue<store::ShowTextProc> showText{store::ShowTextHook};
  ScopedValue<store::ShowTextProc> showLine{store::ShowLineHook};
  ScopedValue<store::ReadKeyProc> readKey{store::ReadKeyHook};
  ScopedValue<store::KeyPressedProc> keyPressed{store::KeyPressedHook};
};

}  // namespace testing_support
