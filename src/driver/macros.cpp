/*
 * Records typed keys into a file and plays them back by exchanging the keyboard hooks of the
 * store. Recording replaces the read hook with RecordKey; playback loads and checks the whole file
 * first, then replaces both the read and the key-pressed hook. The one MacroState holds the saved
 * hooks, which the matching stop function puts back. The dialog commands ask Refused first, so
 * that recording and playback do not overlap.
 */
#include "driver/macros.h"

#include <vector>

#include "driver/options.h"
#include "driver/view_loop.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/text_output.h"

namespace driver {

namespace {

using store::PString;

constexpr int kDialogWidth = 50;
constexpr int kRecordRows = 8, kPlayRows = 4;
constexpr int kToneHz = 1000;
constexpr uint8_t kPauseKey = '~';  // the view loop redraws; playback waits a second

struct MacroState {
  // Recording: the file, the hook it reads through, a pending scan code.
  bool recording = false;
  // Meaningful only while recording is set; StopRecording closes it.
  uint16_t recordFile = 0;
  store::ReadKeyProc savedRead = nullptr;
  // 0 means that no scan code is pending.
  uint8_t pendingScan = 0;
  // Playback: the file's keys (checked before they play), where it is, and
  // the hooks it replaced.
  bool playing = false;
  // Holds each key once, without the doubling used in the file; an extended key keeps its leading
  // 0.
  std::vector<uint8_t> keys;
  size_t next = 0;
  store::ReadKeyProc playSavedRead = nullptr;
  store::KeyPressedProc playSavedPressed = nullptr;
};
// Kept at file scope because the hooks are plain functions that receive no context.
MacroState macro;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

void Message(std::string_view text) {
  char key = 1;
  ui::MessageBox("", text, key, true, store::ImageChannel);
}

// The speaker's tick for each played key (PIT channel 2 at kToneHz).
void Tone(bool on) {
  machine::Machine& pc = machine::Machine::Current();
  if (on) {
    // 1193182 / 1000 gives 1193, or 0x04A9. The control byte 0xB6 sets channel 2 to a square wave
    // with the low byte first, so 0xA9 is sent before 0x04.
    constexpr uint16_t divisor = 1193182 / kToneHz;
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, divisor & 0xFF);
    pc.Out(0x42, divisor >> 8);
    // Bits 0 and 1 of port 0x61 gate the timer and the speaker; reading the port first keeps its
    // other bits as they are.
    pc.Out(0x61, static_cast<uint8_t>(pc.In(0x61) | 0x03));
  } else {
    pc.Out(0x61, static_cast<uint8_t>(pc.In(0x61) & ~0x03));
  }
}

// The error text of a DOS call, shown in the open dialog with a key wait.
void ShowDosError(uint16_t error) {
  store::DosErrorText(static_cast<int16_t>(error));
  ui::WriteLine(store::LastErrorText);
  ui::PressAnyKey();
}

// Reads the whole file and checks that it holds keys in the macro form;
// false with LastErrorText set otherwise.
bool ReadMacroFile(uint16_t handle, std::vector<uint8_t>& keys) {
  keys.clear();
  // The seek to the end yields the size, and the second seek returns to the start for reading.
  auto size = Dos().Seek(handle, 0, machine::SeekOrigin::kEnd);
  if (!size.Ok() || Dos().Seek(handle, 0, machine::SeekOrigin::kStart).error != machine::kDosOk) {
    // When only the second seek failed, size.error is 0, so access denied is reported in its
    // place.
    store::DosErrorText(
        static_cast<int16_t>(size.error ? size.error : uint16_t{machine::kDosAccessDenied}));
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size.value > kMaxMacroBytes) {
    store::LastErrorText = "Makrodatei ist zu lang."_cp437.Str();
    return false;
  }
  std::vector<uint8_t> bytes(size.value);
  auto got = Dos().Read(handle, bytes.data(), size.value);
  // A short read counts as a failure too, because the check below relies on every byte being
  // there.
  if (!got.Ok() || got.value != size.value) {
    store::DosErrorText(
        static_cast<int16_t>(got.Ok() ? uint16_t{machine::kDosAccessDenied} : got.error));
    return false;
  }
  // Takes one key per pass. The bytes 41 41 00 13 13 (hex) become 41 00 13: the first pass uses
  // two bytes, the second sees the 0 and uses three. An empty file passes as a macro without keys.
  for (size_t i = 0; i < bytes.size();) {
    const bool extended = bytes[i] == 0;
    const size_t pair = i + (extended ? 1 : 0);
    // The file ended inside a key: after a 0, or after the first byte of a pair.
    if (pair + 1 >= bytes.size()) {
      store::LastErrorText = "Makrodatei ist unvollständig."_cp437.Str();
      return false;
    }
    // Both bytes of a pair must agree, and a scan code of 0 is refused, so 00 00 00 is no key.
    if (bytes[pair] != bytes[pair + 1] || (extended && bytes[pair] == 0)) {
      store::LastErrorText = "Datei ist keine Makrodatei."_cp437.Str();
      return false;
    }
    if (extended) keys.push_back(0);
    keys.push_back(bytes[pair]);
    i = pair + 2;
  }
  return true;
}

// Starts playback of an open file: false (file closed, LastErrorText set)
// when it is not a macro.
bool BeginPlayback(uint16_t handle) {
  // Decodes into a local vector, so a refused file leaves the macro state and the hooks untouched.
  // The handle is closed in either case.
  std::vector<uint8_t> keys;
  const bool ok = ReadMacroFile(handle, keys);
  Dos().Close(handle);
  if (!ok) return false;
  macro.keys = std::move(keys);
  macro.next = 0;
  macro.playing = true;
  store::KeysPlayed = true;
  // The mouse is suspended before the hooks are saved, and EndPlayback resumes it after restoring
  // them, so the two steps nest.
  store::MouseSuspend();
  macro.playSavedRead = store::ReadKeyHook;
  macro.playSavedPressed = store::KeyPressedHook;
  store::ReadKeyHook = PlayKey;
  store::KeyPressedHook = PlayKeyPressed;
  return true;
}

// Does nothing when no macro plays. The saved hooks are back before this returns, which PlayKey
// relies on for its next read.
void EndPlayback() {
  if (!macro.playing) return;
  macro.playing = false;
  store::KeysPlayed = false;
  macro.keys.clear();
  store::ReadKeyHook = macro.playSavedRead;
  store::KeyPressedHook = macro.playSavedPressed;
  store::MouseResume();
}

// A command refused because a macro is recording or playing.
bool Refused(bool forRecording) {
  if (macro.recording) {
    Message(forRecording
                ? "Die Aufzeichnung läuft bereits."_cp437.Str()
                : "Während der Aufzeichnung kann kein Makro ausgeführt werden."_cp437.Str());
    return true;
  }
  if (macro.playing) {
    Message(forRecording ? "Während ein Makro läuft, kann keines aufgezeichnet werden."_cp437.Str()
                         : "Es läuft bereits ein Makro."_cp437.Str());
    return true;
  }
  return false;
}

// Called once per byte, so an extended key comes in two calls. F1 arrives as 0 and then 59, and
// the file receives 00 3B 3B.
void RecordByte(uint8_t b) {
  const uint8_t bytes[2] = {b, b};
  const uint32_t count = b == 0 ? 1 : 2;
  auto written = Dos().Write(macro.recordFile, bytes, count);
  if (written.Ok() && written.value == count) return;
  // A full disk ends the recording; what was written stays a valid macro
  // up to the last whole key.
  StopRecording();
  // Shown only after StopRecording has put the old hook back, so the key that answers it does not
  // reach the recorder.
  Message("Datenträger voll: Makroaufzeichnung beendet."_cp437.Str());
}

void RecordCommand(ViewState&) { StartRecording(); }
void PlayCommand(ViewState&) { StartPlayback(); }

}  // namespace

bool MacroRecording() { return macro.recording; }
bool MacroPlaying() { return macro.playing; }

// Must not be called while recording: savedRead would then hold RecordKey, which would call
// itself. The file is created before any state changes, so a failure leaves the hooks alone.
bool BeginRecording(const PString& fileName) {
  auto created = Dos().Create(fileName);
  if (!created.Ok()) {
    store::DosErrorText(static_cast<int16_t>(created.error));
    return false;
  }
  macro.recordFile = created.value;
  macro.recording = true;
  macro.pendingScan = 0;
  macro.savedRead = store::ReadKeyHook;
  store::ReadKeyHook = RecordKey;
  store::KeysRecorded = true;
  return true;
}

// BeginPlayback takes over the open handle and closes it, whether or not the file is accepted.
bool BeginPlaybackOf(const PString& fileName) {
  auto opened = Dos().Open(fileName, machine::kOpenRead);
  if (!opened.Ok()) {
    store::DosErrorText(static_cast<int16_t>(opened.error));
    return false;
  }
  return BeginPlayback(opened.value);
}

void StartRecording() {
  if (Refused(true)) return;
  ui::DialogSave save;
  ui::OpenDialog(save, "Makro aufzeichnen", kDialogWidth, kRecordRows, true, store::ImageChannel);
  ui::UseDialogColour(ui::DialogColour::kText);
  PString name = MacroFileName;
  if (ui::AskFileName(name, true, store::ImageChannel)) {
    // The recorder's hook goes in after the notice, whose key is not recorded.
    auto created = Dos().Create(name);
    if (!created.Ok()) {
      ShowDosError(created.error);
    } else {
      // This first creation only tests that the name can be written; BeginRecording creates the
      // file again after the notice.
      Dos().Close(created.value);
      MacroFileName = name;
      ui::WriteLine("Menüfunktionen bitte über den jeweils"_cp437);
      ui::WriteLine("unterstrichenen Buchstaben (nicht mit");
      ui::WriteLine("Cursortasten) anwählen."_cp437);
      ui::WriteLine("Aufzeichnung beenden mit Alt-R oder");
      ui::WriteLine("durch Beenden der Bildbearbeitung.");
      ui::PressAnyKey();
      if (!BeginRecording(name)) {
        ui::WriteLine(store::LastErrorText);
        ui::PressAnyKey();
      }
    }
  }
  ui::CloseDialog(save);
}

// May be called when nothing is recorded. Alt-R, a failed write and the end of the view loop all
// lead here.
void StopRecording() {
  if (!macro.recording) return;
  macro.recording = false;
  store::KeysRecorded = false;
  Dos().Close(macro.recordFile);
  store::ReadKeyHook = macro.savedRead;
}

void StartPlayback() {
  if (Refused(false)) return;
  ui::DialogSave save;
  ui::OpenDialog(save, "Makro ausführen"_cp437, kDialogWidth, kPlayRows, true, store::ImageChannel);
  ui::UseDialogColour(ui::DialogColour::kText);
  PString name = MacroFileName;
  if (ui::AskFileName(name, false, store::ImageChannel)) {
    if (BeginPlaybackOf(name)) {
      // Only a file that was accepted becomes the proposed name for the next dialog.
      MacroFileName = name;
    } else {
      ui::WriteLine(store::LastErrorText);
      ui::PressAnyKey();
    }
  }
  ui::CloseDialog(save);
}

void StartMacroOnView() {
  if (macro.playing || macro.recording) return;
  // A missing file is passed over silently, while an unreadable or malformed one gets a message.
  // Both clear RunMacro.
  if (!store::FileExists(MacroFileName)) {
    RunMacro = false;
    return;
  }
  if (!BeginPlaybackOf(MacroFileName)) {
    RunMacro = false;
    Message(store::LastErrorText);
  }
}

void EndViewMacro() {
  // Acts only while its own hook is the one installed; restoring the saved hook under a later one
  // would throw that one out.
  if (macro.recording && store::ReadKeyHook == RecordKey) {
    StopRecording();
    char key = 1;
    ui::MessageBox("", "Makroaufzeichnung beendet.", key, true, store::ImageChannel);
  } else if (macro.playing && store::ReadKeyHook == PlayKey) {
    EndPlayback();
  }
}

// Reads both bytes of an extended key at once, so that Alt-R is recognised before its 0 is
// written. For F1 the first call returns 0 and keeps 59 pending; the next call returns 59 without
// reading the keyboard.
uint8_t RecordKey() {
  uint8_t key;
  if (macro.pendingScan != 0) {
    key = macro.pendingScan;
    macro.pendingScan = 0;
  } else {
    key = macro.savedRead();
    if (key == 0) {
      const uint8_t scan = macro.savedRead();
      if (scan == store::scan::kAltR) {
        StopRecording();
        // The old hook is back by now, so the caller gets the next typed key and never sees Alt-R.
        return store::ReadKeyHook();
      }
      macro.pendingScan = scan;
    }
  }
  RecordByte(key);
  return key;
}

uint8_t PlayKey() {
  // Ends when the keys run out or a real key waits. The restored hook then delivers that real key,
  // or waits for one.
  if (macro.next >= macro.keys.size() || macro.playSavedPressed()) {
    EndPlayback();
    return store::ReadKeyHook();
  }
  const uint8_t b = macro.keys[macro.next++];
  Tone(true);
  Tone(false);
  if (b == kPauseKey) store::WaitMs(1000);
  return b;
}

// Real keys are reported as well, so that a caller which polls first goes on to PlayKey, where the
// key stops the macro.
bool PlayKeyPressed() { return macro.playSavedPressed() || macro.next < macro.keys.size(); }

// Resets the state without restoring hooks or closing a file, so it must run while neither
// recording nor playback is active.
void InstallMacros() {
  macro = MacroState{};
  ViewCommands[static_cast<size_t>(ViewCommand::kRecordMacro)] = RecordCommand;
  ViewCommands[static_cast<size_t>(ViewCommand::kPlayMacro)] = PlayCommand;
}

}  // namespace driver
