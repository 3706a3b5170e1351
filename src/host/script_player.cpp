/*
 * Works through the script with one index, next_, that is moved on from two entry points. Key
 * waits carry the script forward step by step, and polls push mouse steps along only while a
 * scripted button is held. Both hand commands to Run, whose result says whether the program must
 * get a turn before the next step. Output files that cannot be written raise a machine fault.
 */
#include "host/script_player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png.h"
#include "machine/fault.h"
#include "machine/frame.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/vga.h"

namespace host {

using Kind = ScriptStep::Kind;

ScriptPlayer::ScriptPlayer(machine::Machine& machine, KeyScript script)
    : machine_(machine), script_(std::move(script)) {}

ScriptPlayer::Outcome ScriptPlayer::AtKeyWait() {
  // Waiting for a key shows that the program is not spinning on the button, so the count starts
  // again.
  pollsSinceWait_ = 0;
  while (next_ < script_.steps.size()) {
    const ScriptStep& step = script_.steps[next_];
    if (step.kind == Kind::kKey) {
      ++next_;
      machine_.Keyboard().TypeKey(step.key);
      return Outcome::kTyped;
    }
    if (step.kind == Kind::kWait) {
      machine::Clock& clock = machine_.Time();
      if (clock.GetKind() == machine::Clock::Kind::kVirtual) {
        clock.Advance(static_cast<uint64_t>(step.a));
        ++next_;
        return Outcome::kPaused;
      }
      // The end is fixed on the first visit and kept over later calls. A {wait 500} reached at
      // 2000 ms ends at 2500: a call at 2300 pauses again, and one at 2500 goes on with the next
      // step.
      if (!waitUntilMs_) waitUntilMs_ = clock.ElapsedMs() + static_cast<uint64_t>(step.a);
      if (clock.ElapsedMs() < *waitUntilMs_) return Outcome::kPaused;
      waitUntilMs_.reset();
      ++next_;
      continue;
    }
    // The index moves on before the step runs, so a step that throws is not repeated.
    ++next_;
    if (Run(step)) return Outcome::kPaused;
  }
  return Outcome::kUsedUp;
}

void ScriptPlayer::AtPoll() {
  // Polls are counted only while a button is held, because the first test cuts off the second. The
  // 100th such poll goes on.
  if (heldButtons_ == 0 || ++pollsSinceWait_ < kSpinPolls) return;
  pollsSinceWait_ = 0;
  while (heldButtons_ != 0 && next_ < script_.steps.size()) {
    const ScriptStep& step = script_.steps[next_];
    // Any other kind of step waits for the next key wait, even with the button still down.
    if (step.kind != Kind::kMouse && step.kind != Kind::kPress && step.kind != Kind::kRelease)
      return;
    ++next_;
    Run(step);
  }
}

bool ScriptPlayer::Run(const ScriptStep& step) {
  machine::MouseDriver& mouse = machine_.Mouse();
  switch (step.kind) {
    case Kind::kSnap:
      WriteSnapshot(step.file);
      return false;
    case Kind::kText:
      WriteText(step.file);
      return false;
    case Kind::kShift: {
      uint8_t flags = machine_.Keyboard().ShiftFlags();
      constexpr uint8_t kLeftShift = machine::KeyboardBios::kLeftShift;
      // Only the left Shift bit changes; the other shift flags keep their state.
      machine_.Keyboard().SetShiftFlags(
          static_cast<uint8_t>(step.a ? (flags | kLeftShift) : (flags & ~kLeftShift)));
      return false;
    }
    case Kind::kMouse:
      mouse.Move(static_cast<int>(step.a), static_cast<int>(step.b));
      return true;
    case Kind::kPress:
    case Kind::kRelease: {
      bool down = step.kind == Kind::kPress;
      uint16_t bit = static_cast<uint16_t>(1u << step.a);
      // Keeps one bit per button, so releasing one button leaves the other marked as held.
      heldButtons_ = static_cast<uint16_t>(down ? (heldButtons_ | bit) : (heldButtons_ & ~bit));
      mouse.SetButton(static_cast<int>(step.a), down);
      return true;
    }
    default:
      return false;
  }
}

namespace {
[[noreturn]] void CannotWrite(const std::string& file, const char* reason) {
  throw machine::MachineFault("the key script cannot write " + file + ": " + reason);
}
}  // namespace

void ScriptPlayer::WriteText(const std::string& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) CannotWrite(file, std::strerror(errno));
  for (const std::string& line : machine_.Adapter().TextLines()) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  // Closing flushes the buffer, so an error that shows up only then is reported as well.
  if (std::fclose(out) != 0) CannotWrite(file, std::strerror(errno));
}

void ScriptPlayer::WriteSnapshot(const std::string& file) {
  machine::Frame frame;
  machine_.Adapter().RenderFrame(frame);
  if (!WritePng(file, frame)) CannotWrite(file, "the PNG file could not be written");
}

}  // namespace host
