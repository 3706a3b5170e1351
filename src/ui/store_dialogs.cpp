/*
 * Provides the functions that the store and the renderer call through hook pointers once
 * InstallStoreDialogs has set them. The opening and closing functions share the single Compact
 * record, whose open flag makes a second open, or a close without an open, do nothing.
 */
#include "ui/store_dialogs.h"

#include "display/render_image.h"
#include "display/screen_state.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/compact_store.h"
#include "ui/buffer_channel.h"
#include "ui/dialog.h"
#include "ui/menu_pointer.h"
#include "ui/text_output.h"

namespace ui {
namespace {

// The compaction moves the line store itself, so the screen under its
// window is kept in a buffer of its own.
struct CompactWindow {
  bool open = false;
  int channel = -1;
  DialogSave save;
};
CompactWindow Compact;

void OpenCompactWindow() {
  if (!display::Screen.graphicsOn || Compact.open) return;
  // Without a buffer channel the window still opens, with buffered passed as false.
  const bool buffered = OpenBufferChannel(Compact.channel);
  OpenDialog(Compact.save, "Speichermanagement", 44, 3, buffered, Compact.channel);
  UseDialogColour(DialogColour::kText);
  WriteLine("Optimiere Speichernutzung (unterbrechbar)..."_cp437);
  Compact.open = true;
}

void CloseCompactWindow() {
  if (!Compact.open) return;
  // The dialog closes before its channel, because it was opened on that channel.
  CloseDialog(Compact.save);
  if (Compact.channel >= 0) CloseBufferChannel(Compact.channel);
  Compact.channel = -1;
  Compact.open = false;
}

void NoMemoryForDrawing() {
  char key = 1;
  MessageBox("Bildaufbau", "Nicht genügend Speicher"_cp437, key, true, store::ImageChannel);
}

}  // namespace

void InstallStoreDialogs() {
  store::CompactWindowOpenHook = OpenCompactWindow;
  store::CompactWindowCloseHook = CloseCompactWindow;
  display::DrawNoMemoryHook = NoMemoryForDrawing;
}

void DialogStartup() {
  MenuPointerStartup();
  // This resets the record without closing anything, so no compaction window may be open here.
  Compact = CompactWindow{};
}

}  // namespace ui
