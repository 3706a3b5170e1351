// The macro recorder and player. Recording puts a hook in place of the
// read-key hook that writes every key it hands on into the macro file (a
// character twice, an extended key as 0 and its scan code twice); playback
// replaces both keyboard hooks with ones that hand out the file's keys, so
// every dialog, menu and command sees them exactly as typed keys. Either
// ends at the latest with the image's view loop; a real key stops playback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/pstring.h"

namespace driver {

// Alt-R or the menu: the dialog that asks for the file and starts recording.
void StartRecording();
// Alt-M or the menu: the dialog that asks for the file and starts playback.
void StartPlayback();
// At the start of the view loop under /M: plays MacroFileName again.
void StartMacroOnView();
// At the end of the view loop: ends recording (and says so) or playback.
void EndViewMacro();

// The parts behind the dialogs: recording into a new file, playback of a
// file; false with LastErrorText set (a DOS error or a broken macro file).
bool BeginRecording(const store::PString& fileName);
bool BeginPlaybackOf(const store::PString& fileName);
void StopRecording();
bool MacroRecording();
bool MacroPlaying();

// The keyboard hooks while recording and while playing.
uint8_t RecordKey();
uint8_t PlayKey();
bool PlayKeyPressed();

// Macro files larger than this are refused (a macro of typed keys is tiny).
constexpr size_t kMaxMacroBytes = 1 << 20;

// Puts the recorder and player behind the view loop's macro commands.
void InstallMacros();

}  // namespace driver
