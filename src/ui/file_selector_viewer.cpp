/*
 * Opens the file selector with a fixed window, sort order and marking, and routes four of its
 * function keys to hooks that are null at start. SelectImageFile hands ViewerSelectorKeys to
 * SelectFile as the handler, to be called back with a name and a key.
 */
#include "ui/file_selector_viewer.h"

#include "store/scan_codes.h"
#include "ui/file_selector.h"

namespace ui {

void (*DeleteFilesHook)(const PString& name) = nullptr;
void (*CopyFilesHook)(const PString& name) = nullptr;
void (*MoveFilesHook)(const PString& name) = nullptr;
void (*SetupDialogHook)() = nullptr;

namespace {

namespace scan = store::scan;

void Call(void (*hook)(const PString&), const PString& name) {
  if (hook) hook(name);
}

}  // namespace

void ViewerSelectorKeys(const PString& name, uint8_t& key, bool extended) {
  // A typed '<' has the same value as the F2 scan code, so without this test it would reach the
  // delete hook.
  if (!extended) return;
  switch (key) {
    case scan::kF2:
      Call(DeleteFilesHook, name);
      break;
    case scan::kF3:
      Call(CopyFilesHook, name);
      break;
    case scan::kF4:
      Call(MoveFilesHook, name);
      break;
    case scan::kF6:
      if (SetupDialogHook) SetupDialogHook();
      break;
    default:
      break;
  }
}

PString SelectImageFile(const PString& spec) {
  SelectorParams params;
  params.spec = spec;
  params.multiSelect = true;
  params.sortKey = 'N';
  params.hidden = false;
  params.x1 = 45;
  params.y1 = 1;
  params.x2 = 80;
  params.y2 = 24;
  params.keyHandler = ViewerSelectorKeys;
  PString result;
  SelectFile(result, params);
  return result;
}

}  // namespace ui
