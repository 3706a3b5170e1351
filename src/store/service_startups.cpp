/*
 * Puts the shared services into their starting state one after another, so that a program finds no
 * windows, hooks or error text left set.
 */
#include "store/service_startups.h"

#include "store/channels.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace store {

void ServiceStartups() {
  KeyboardStartup();
  MouseKeysStartup();
  TextScreenStartup();
  TextWindowAttr = 0x1F;
  ResetChannels();
  ResetHooks();
  LastErrorText.clear();
  DirectoriesStartup();
}

}  // namespace store
