#include "host/terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "host/script_player.h"
#include "host/terminal_cells.h"
#include "host/terminal_input.h"
#include "host/terminal_picture.h"
#include "host/terminal_picture_scale.h"
#include "host/terminal_session.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/vga.h"

namespace host {

namespace {

constexpr int kIdlePresentMs = 16;      // while the program waits
constexpr int kPollPresentMs = 40;      // text while it computes
constexpr int kPicturePresentMs = 250;  // a picture while it computes (encoding costs)
constexpr int kIdleWaitMs = 20;
constexpr int kAnswerWaitMs = 500;  // for the terminal's answers at the start
constexpr uint64_t kModifierHoldMs = 150;
constexpr size_t kMaxTypedKeys = 4096;
// Synchronized output: the terminal shows a redraw as a whole.
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ColourDepth DepthFromEnvironment() {
  const char* c = std::getenv("COLORTERM");
  if (c && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0))
    return ColourDepth::kTrueColour;
  return ColourDepth::kSixteen;
}

}  // namespace

struct TerminalFrontEnd::Impl {
  machine::Machine& machine;
  std::unique_ptr<TerminalSession> session;
  TerminalInputParser parser;
  std::optional<ScriptPlayer> player;
  bool mouse = false;
  ColourDepth depth = ColourDepth::kSixteen;
  std::string deviceAttributes;  // the answer to CSI c, "" when none came
  PictureProtocol protocol = PictureProtocol::kHalfBlocks;
  bool protocolChosen = false;
  int columns = 80, rows = 24, cellWidth = 0, cellHeight = 0;

  // What the terminal shows.
  std::optional<machine::TextScreen> shownText;
  CellPlacement placement;
  bool pictureShown = false;
  machine::Frame frame;
  uint64_t presentedActivity = ~uint64_t{0};
  uint64_t lastPresentMs = 0;
  bool modifiersHeld = false;  // the BIOS shift flags carry a key's modifiers
  uint64_t modifiersSinceMs = 0;
  std::string shownPicture;  // the bytes of the kitty or sixel picture on the terminal
  HalfBlockPainter halfBlocks;
  std::optional<std::string> shownTitle;
  std::deque<TerminalEvent> typedKeys;  // keys the BIOS buffer has no room for yet
  bool waited = false;                  // the program waited (for a key, for time) at least once

  Impl(machine::Machine& m, std::unique_ptr<TerminalSession> s)
      : machine(m), session(std::move(s)), parser(session->EraseCharacter()) {}

  void MeasureTerminal() {
    int widthPixels = 0, heightPixels = 0;
    session->Size(columns, rows, widthPixels, heightPixels);
    if (widthPixels > 0 && heightPixels > 0) {
      cellWidth = widthPixels / columns;
      cellHeight = heightPixels / rows;
    }
  }

  // Asks for the cell size and the device attributes; waits a little for
  // the answers (the attributes come last, every terminal gives them).
  void AskTerminal() {
    session->Write("\x1b[16t\x1b[c");
    const uint64_t until = NowMs() + kAnswerWaitMs;
    bool answered = false;
    while (!answered) {
      const uint64_t now = NowMs();
      if (now >= until) break;
      std::vector<TerminalEvent> events;
      parser.Feed(session->Read(static_cast<int>(until - now)), NowMs(), events);
      for (const TerminalEvent& e : events) {
        answered |= e.kind == TerminalEvent::Kind::kDeviceAttributes;
        Handle(e);
      }
    }
  }

  void ChooseProtocol() {
    const char* term = std::getenv("TERM");
    const char* program = std::getenv("TERM_PROGRAM");
    protocol = ChoosePictureProtocol(term ? term : "", program ? program : "", deviceAttributes);
    protocolChosen = true;
  }

  // --- output

  // Everything is drawn again at the next turn.
  void ForgetShown() {
    shownText.reset();
    pictureShown = false;
    presentedActivity = ~uint64_t{0};
  }

  // The terminal's title: "QUOLL", and the image the program shows when it
  // names one.
  void UpdateTitle() {
    const std::string& title = machine.Dos().AppTitle();
    if (shownTitle == title) return;
    shownTitle = title;
    std::string text = "QUOLL";
    if (!title.empty()) text += " \u2013 " + cp437::ToUtf8(title);
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    session->Write("\x1b]2;" + text + "\x1b\\");
  }

  void Present() {
    UpdateTitle();
    if (session->TakeRedraw()) {
      MeasureTerminal();
      ForgetShown();
      session->Write("\x1b[0m\x1b[2J\x1b[16t");  // the cell size may have changed too
    }
    presentedActivity = machine.Activity();
    lastPresentMs = NowMs();
    machine::TextScreen text;
    if (machine.Adapter().ReadTextScreen(text)) {
      const CellPlacement where = PlaceTextScreen(text.columns, text.rows, columns, rows);
      const bool same = shownText && where == placement;
      std::string out = pictureShown ? PictureClearSequence(protocol) : std::string();
      out += DrawTextScreen(same ? &*shownText : nullptr, text, where, depth);
      if (!out.empty()) session->Write(std::string(kBeginUpdate) + out + std::string(kEndUpdate));
      placement = where;
      shownText = std::move(text);
      pictureShown = false;
      return;
    }
    machine.Adapter().RenderFrame(frame);
    std::string out(kBeginUpdate);
    if (!pictureShown) {
      out += "\x1b[0;40m\x1b[2J";
      halfBlocks.Forget();
      shownPicture.clear();
    }
    // Half-blocks send only the cells that changed; the other protocols
    // the whole picture, unless it is the one already shown.
    std::string picture;
    if (protocol == PictureProtocol::kHalfBlocks) {
      picture = halfBlocks.Paint(frame, Geometry());
    } else {
      picture = EncodePicture(frame, protocol, Geometry());
      if (picture == shownPicture)
        picture.clear();
      else
        shownPicture = picture;
    }
    if (pictureShown && picture.empty()) return;
    out += "\x1b[?25l";
    out += picture;
    out += kEndUpdate;
    session->Write(out);
    shownText.reset();
    pictureShown = true;
  }

  CellGeometry Geometry() const {
    CellGeometry g;
    g.columns = columns;
    g.rows = rows;
    g.cellWidth = cellWidth;
    g.cellHeight = cellHeight;
    return g;
  }

  void PresentIfDue(int intervalMs) {
    const uint64_t since = NowMs() - lastPresentMs;
    if (since < static_cast<uint64_t>(intervalMs)) return;
    if (machine.Activity() == presentedActivity && !session->RedrawPending()) return;
    if (!machine.Adapter().CurrentScanout().Text() && since < kPicturePresentMs &&
        intervalMs > kIdlePresentMs)
      return;
    Present();
  }

  // --- input

  void SetModifiers(const TerminalEvent& e) {
    machine::KeyboardBios& kb = machine.Keyboard();
    using K = machine::KeyboardBios;
    uint8_t flags = static_cast<uint8_t>(kb.ShiftFlags() &
                                         ~(K::kLeftShift | K::kRightShift | K::kCtrl | K::kAlt));
    if (e.shift) flags |= K::kLeftShift;
    if (e.ctrl) flags |= K::kCtrl;
    if (e.alt) flags |= K::kAlt;
    kb.SetShiftFlags(flags);
    modifiersHeld = e.shift || e.ctrl || e.alt;
    modifiersSinceMs = NowMs();
  }

  // A terminal reports no key releases: the modifiers of a key count as
  // let go once the program has taken the key and a moment has passed (it
  // reads the shift flags right after the key).
  void ReleaseModifiers() {
    if (!modifiersHeld || machine.Keyboard().BufferedKeys() > 0 || !typedKeys.empty() ||
        NowMs() - modifiersSinceMs < kModifierHoldMs)
      return;
    SetModifiers(TerminalEvent{});
  }

  // A terminal cell as the mouse driver's coordinates: text screens have
  // 640 / columns points per column and 8 per row; a picture is mapped
  // through its place on the terminal to the mode's pixels (320-pixel
  // modes count double, as the driver counts them).
  void PointAt(int column, int row) {
    if (shownText) {
      const int col = std::clamp(column - placement.left, 0, shownText->columns - 1);
      const int r = std::clamp(row - placement.top, 0, shownText->rows - 1);
      machine.Mouse().MoveTo(col * 640 / std::max(shownText->columns, 1) + 4, r * 8 + 4);
      return;
    }
    if (frame.width <= 0 || frame.height <= 0) return;
    // The picture's cells: the frame fitted with its aspect, centred.
    const double cellAspect =
        cellWidth > 0 && cellHeight > 0 ? static_cast<double>(cellWidth) / cellHeight : 0.5;
    const double aspect = frame.displayAspect > 0 ? frame.displayAspect : 4.0 / 3.0;
    const PictureBox box = FitPicture(aspect, columns, rows, cellAspect);
    int x = static_cast<int>((column + 0.5 - box.x) / box.width * frame.width);
    int y = static_cast<int>((row + 0.5 - box.y) / box.height * frame.height);
    x = std::clamp(x, 0, frame.width - 1);
    y = std::clamp(y, 0, frame.height - 1);
    if (frame.width == 320) x *= 2;
    machine.Mouse().MoveTo(x, y);
  }

  void Handle(const TerminalEvent& e) {
    switch (e.kind) {
      case TerminalEvent::Kind::kKey:
        if (typedKeys.size() < kMaxTypedKeys) typedKeys.push_back(e);
        TypeWaitingKeys();
        break;
      case TerminalEvent::Kind::kMouse:
        if (!mouse) break;
        PointAt(e.column, e.row);
        if (e.button >= 0) machine.Mouse().SetButton(e.button, e.pressed);
        break;
      case TerminalEvent::Kind::kDeviceAttributes:
        deviceAttributes = e.reply;
        if (protocolChosen) {
          // An answer that came too late for the start (a slow link).
          ChooseProtocol();
          ForgetShown();
        }
        break;
      case TerminalEvent::Kind::kCellSize:
        if (e.cellWidth > 0 && e.cellHeight > 0) {
          cellWidth = e.cellWidth;
          cellHeight = e.cellHeight;
        }
        break;
    }
  }

  // Keys go into the BIOS buffer as it has room: a pasted text of more
  // than its 15 keys arrives whole.
  void TypeWaitingKeys() {
    while (!typedKeys.empty() && machine.Keyboard().TypeKey(typedKeys.front().key)) {
      SetModifiers(typedKeys.front());
      typedKeys.pop_front();
    }
  }

  // Takes what the terminal sent, waiting at most waitMs for it.
  void Pump(int waitMs) {
    TypeWaitingKeys();
    if (!typedKeys.empty()) waitMs = 0;
    if (const int signal = session->EndSignal()) machine.Terminate(128 + signal);
    const uint64_t now = NowMs();
    if (auto deadline = parser.Deadline())
      waitMs = std::min<int64_t>(waitMs, std::max<int64_t>(0, *deadline - now));
    std::vector<TerminalEvent> events;
    parser.Feed(session->Read(waitMs), NowMs(), events);
    parser.Flush(NowMs(), events);
    for (const TerminalEvent& e : events) Handle(e);
    ReleaseModifiers();
    if (const int signal = session->EndSignal()) machine.Terminate(128 + signal);
  }
};

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(machine::Machine& machine,
                                                         std::optional<KeyScript> script,
                                                         bool mouse, std::string& error) {
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(mouse, error);
  if (!session) return nullptr;
  auto impl = std::make_unique<Impl>(machine, std::move(session));
  impl->mouse = mouse;
  impl->depth = DepthFromEnvironment();
  if (script) impl->player.emplace(machine, std::move(*script));
  impl->MeasureTerminal();
  impl->AskTerminal();
  impl->ChooseProtocol();
  impl->Present();
  return std::unique_ptr<TerminalFrontEnd>(new TerminalFrontEnd(std::move(impl)));
}

TerminalFrontEnd::TerminalFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TerminalFrontEnd::~TerminalFrontEnd() = default;

void TerminalFrontEnd::Idle(machine::IdleKind) {
  Impl& t = *impl_;
  t.waited = true;
  const bool keysWaiting = t.machine.Keyboard().BufferedKeys() > 0;
  if (!keysWaiting && t.player && !t.player->UsedUp() &&
      t.player->AtKeyWait() == ScriptPlayer::Outcome::kTyped) {
    t.Pump(0);
    t.PresentIfDue(kIdlePresentMs);
    return;
  }
  t.PresentIfDue(kIdlePresentMs);
  t.Pump(keysWaiting ? 0 : kIdleWaitMs);
}

void TerminalFrontEnd::Poll() {
  Impl& t = *impl_;
  if (t.player) t.player->AtPoll();
  if (NowMs() - t.lastPresentMs < static_cast<uint64_t>(kPollPresentMs)) return;
  t.Pump(0);
  t.PresentIfDue(kPollPresentMs);
}

void TerminalFrontEnd::Pause(uint32_t micros) {
  Impl& t = *impl_;
  t.waited = true;
  t.PresentIfDue(kIdlePresentMs);
  if (micros >= 1000) {
    t.Pump(static_cast<int>(micros / 1000));
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }
}

// What the program printed is shown after the terminal is given back when
// it ended on an error or never waited (its help); a session that waited
// for keys or showed pictures for a time and ended normally, or on the
// user's Ctrl-C, leaves the shell as it was.
void TerminalFrontEnd::ProgramEnded(int exitCode) {
  const bool failed = exitCode != 0 && impl_->session->EndSignal() == 0;
  impl_->session->Close(failed || !impl_->waited);
}

}  // namespace host
