/*
 * Shows the machine's screen in an SDL window, hands keys and mouse movement back to the machine,
 * and plays its speaker tone. Open starts video, makes the window and shows a first picture; after
 * that the program's own calls to Idle, Pause and Poll drive everything, through Pump for events
 * and PresentIfDue for pictures. Impl holds the state they share, and SDL's audio thread reads a
 * small part of it through FillAudio. A typed character takes two steps: KeyDown notes the scan
 * code, and Text joins it to the character that SDL reports next. Without QUOLL_HAVE_SDL2 the same
 * members are stubs, and Open gives a reason instead of a window.
 */
#include "host/window.h"

#include "machine/machine.h"

#ifdef QUOLL_HAVE_SDL2
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/key_codes.h"
#include "host/script_player.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/speaker.h"
#include "machine/vga.h"
#endif

namespace host {

#ifdef QUOLL_HAVE_SDL2

namespace {

// These are the shortest gaps PresentIfDue leaves between pictures: 16 ms allows about 62 a
// second, 40 ms allows 25.
constexpr uint32_t kIdlePresentMs = 16;  // while the program waits
constexpr uint32_t kPollPresentMs = 40;  // while it computes
// A text screen nothing was written to is shown again only this often (for
// the cursor's blink); a graphics screen not at all.
constexpr uint32_t kUnchangedPresentMs = 250;
constexpr int kIdleWaitMs = 20;

// IBM scan code set 1 of the key at an SDL (USB) position.
uint8_t IbmScan(SDL_Scancode s) {
  // SDL numbers the letters alphabetically, while scan codes follow the keyboard's rows, so a
  // table is needed: Q is entry 16 and gives 0x10.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return kLetters[s - SDL_SCANCODE_A];
  }
  // SDL puts 0 after 9, as the scan codes do, so one offset serves: key 1 gives 0x02 and key 0
  // gives 0x0B.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
    return static_cast<uint8_t>(0x02 + (s - SDL_SCANCODE_1));
  // F1 gives 0x3B and F10 gives 0x44; F11 and F12 do not follow on and stand in the switch.
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
    return static_cast<uint8_t>(0x3B + (s - SDL_SCANCODE_F1));
  // Cursor keys and their keypad twins share a code (Up and keypad 8 are both 0x48). A result of 0
  // means the key has no code here.
  switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 0x1C;
    case SDL_SCANCODE_ESCAPE:
      return 0x01;
    case SDL_SCANCODE_BACKSPACE:
      return 0x0E;
    case SDL_SCANCODE_TAB:
      return 0x0F;
    case SDL_SCANCODE_SPACE:
      return 0x39;
    case SDL_SCANCODE_MINUS:
      return 0x0C;
    case SDL_SCANCODE_EQUALS:
      return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return 0x2B;
    case SDL_SCANCODE_SEMICOLON:
      return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
      return 0x28;
    case SDL_SCANCODE_GRAVE:
      return 0x29;
    case SDL_SCANCODE_COMMA:
      return 0x33;
    case SDL_SCANCODE_PERIOD:
      return 0x34;
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_KP_DIVIDE:
      return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;
    case SDL_SCANCODE_F11:
      return 0x57;
    case SDL_SCANCODE_F12:
      return 0x58;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 0x37;
    case SDL_SCANCODE_KP_MINUS:
      return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
      return 0x4E;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7:
      return 0x47;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
      return 0x48;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9:
      return 0x49;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
      return 0x4B;
    case SDL_SCANCODE_KP_5:
      return 0x4C;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
      return 0x4D;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1:
      return 0x4F;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
      return 0x50;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3:
      return 0x51;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0:
      return 0x52;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD:
      return 0x53;
    default:
      return 0;
  }
}

bool IsKeypadDigit(SDL_Scancode s) {
  // SDL's keypad order is 1 to 9 and then 0, which makes the range valid. The period counts as a
  // digit here, so a caller that needs a number must exclude it.
  return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

// Keys that type no character: they go to the program on the key press.
bool TypesNoCharacter(SDL_Scancode s, uint16_t mods) {
  // With Num Lock on these keys type digits and arrive as text; with it off they act as cursor
  // keys.
  if (IsKeypadDigit(s)) return (mods & KMOD_NUM) == 0;
  switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
      return true;
    default:
      return (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12);
  }
}

}  // namespace

// The state of one open window. Its destructor also ends SDL's video subsystem, so an Impl may be
// made only after InitVideo has succeeded. The machine is held by reference and must outlive it.
struct WindowFrontEnd::Impl {
  machine::Machine& machine;
  ScaleChoice scale = ScaleChoice::kSharp;
  std::optional<ScriptPlayer> player;
  std::string shownTitle;  // the program's title the window shows
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  machine::Frame frame;
  uint32_t lastPresent = 0;
  uint64_t presentedActivity = ~uint64_t{0};  // the machine's Activity() when last shown
  // SDL reports the key and its text as separate events, and this carries the code from KeyDown to
  // Text. With 0, Text derives a code from the character itself.
  uint8_t pendingScan = 0;                    // scan code of the key whose text comes next
  // Set when KeyDown has dealt with the press itself, so that a text event for the same press
  // types nothing more; it holds until the next key press.
  bool swallowText = false;                   // the key press was a Ctrl/Alt combination
  // -1 means no digit yet, which keeps it apart from a typed 0.
  int altNumber = -1;                         // digits typed on the keypad while Alt is held

  Impl(machine::Machine& m, ScaleChoice s) : machine(m), scale(s) {}
  // The speaker's tone, played as a square wave. The audio device opens
  // the first time the speaker sounds; without one the tone stays silent.
  SDL_AudioDeviceID audio = 0;
  // Keeps a failed opening from being tried again at each new tone.
  bool audioTried = false;
  // Atomic because the main thread writes it while the audio thread reads it; 0 is silence.
  std::atomic<double> toneHz{0};
  double phase = 0;  // audio thread only
  int sampleRate = 0;

  // Runs on SDL's audio thread, so it must keep to toneHz, phase and sampleRate; the rest of Impl
  // belongs to the main thread.
  static void FillAudio(void* self, Uint8* stream, int bytes) {
    auto* w = static_cast<Impl*>(self);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    int count = bytes / 2;
    // Read once, so that one buffer has one pitch.
    double hz = w->toneHz.load();
    for (int i = 0; i < count; ++i) {
      if (hz <= 0 || hz > 20000) {
        samples[i] = 0;
        continue;
      }
      // The phase is the position within one wave, kept from 0 up to 1. At 441 Hz and 44100
      // samples a second it grows by 0.01 a sample, about 50 samples high and then 50 low. It
      // carries over between buffers, so the wave goes on without a jump.
      w->phase += hz / w->sampleRate;
      w->phase -= std::floor(w->phase);
      samples[i] = w->phase < 0.5 ? 3000 : -3000;
    }
  }

  // Runs at the start of each Pump, so a tone change is heard no sooner than the next Pump.
  void UpdateTone() {
    const machine::Speaker& speaker = machine.Beeper();
    double hz = speaker.Sounding() ? speaker.FrequencyHz() : 0;
    if (hz == toneHz.load()) return;
    if (hz > 0 && !audioTried) {
      audioTried = true;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &FillAudio;
        want.userdata = this;
        // The last argument allows no changes, so SDL converts where the device differs and
        // FillAudio can rely on 16-bit mono samples.
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio) {
          // The device opens paused, so the rate is in place before the callback first divides by
          // it.
          sampleRate = have.freq;
          SDL_PauseAudioDevice(audio, 0);
        } else {
          // The destructor ends the audio subsystem only when a device is open, so a failed
          // opening has to balance its own start here.
          SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
      }
    }
    // Stored even without a device, so that the comparison above returns early while the tone
    // stays the same.
    toneHz.store(hz);
  }

  ~Impl() {
    // Audio goes first: closing the device ends the callback, which uses this object. After that
    // the texture goes before its renderer and the renderer before its window.
    if (audio) {
      SDL_CloseAudioDevice(audio);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The largest centred rectangle with the frame's aspect, in output pixels rather than window
  // units, which differ on high-density displays. At 4:3, an output of 1920 by 1080 gives 1440 by
  // 1080 at x 240, and one of 800 by 1000 gives 800 by 600 at y 200.
  SDL_Rect PictureRect() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    double aspect = frame.displayAspect > 0 ? frame.displayAspect : 4.0 / 3.0;
    SDL_Rect r{0, 0, w, h};
    if (w > h * aspect) {
      r.w = static_cast<int>(std::lround(h * aspect));
      r.x = (w - r.w) / 2;
    } else {
      r.h = static_cast<int>(std::lround(w / aspect));
      r.y = (h - r.h) / 2;
    }
    return r;
  }

  // Leaves the picture in the renderer without showing it: Present shows it next, while Capture
  // reads it back first.
  void Draw() {
    // The window shows the text cursor; snapshots leave it out.
    machine.Adapter().SetDrawCursor(true);
    machine.Adapter().RenderFrame(frame);
    machine.Adapter().SetDrawCursor(false);
    if (frame.width <= 0 || frame.height <= 0) return;
    // The texture is kept until the frame's size changes. If making one fails, the null pointer
    // makes the next Draw try again.
    if (!texture || textureWidth != frame.width || textureHeight != frame.height) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  frame.width, frame.height);
      textureWidth = frame.width;
      textureHeight = frame.height;
    }
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4);
    // Clearing to black paints the bars that PictureRect leaves beside the picture.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst = PictureRect();
    // Whole factors on both axes stay sharp; the rest as the user chose.
    const bool whole = dst.w % frame.width == 0 && dst.h % frame.height == 0;
    // In a 1280 by 960 rectangle a 640 by 480 frame has the factor 2 both ways and stays sharp; a
    // 640 by 400 frame does not count as whole, since 960 % 400 leaves 160.
    SDL_SetTextureScaleMode(texture, whole || scale == ScaleChoice::kSharp ? SDL_ScaleModeNearest
                                                                           : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
  }

  // "QUOLL", and the image the program shows when it names one.
  void UpdateTitle() {
    const std::string& title = machine.Dos().AppTitle();
    // Compared in the program's own code page 437 bytes, so the conversion and the SDL call happen
    // only on a change.
    if (title == shownTitle) return;
    shownTitle = title;
    std::string text = "QUOLL";
    if (!title.empty()) text += " \u2013 " + cp437::ToUtf8(title);
    SDL_SetWindowTitle(window, text.c_str());
  }

  // Uses SDL's desktop full screen, which keeps the desktop's resolution; PictureRect then fits
  // the picture to the new size.
  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Present();
  }

  void Present() {
    UpdateTitle();
    // Noted before drawing, so that anything counted during the drawing still leads to another
    // picture.
    presentedActivity = machine.Activity();
    Draw();
    SDL_RenderPresent(renderer);
    lastPresent = SDL_GetTicks();
  }

  // Drawing the window is the costly part of an idle program, so a screen
  // that nothing has changed is not drawn again at every turn.
  void PresentIfDue(uint32_t intervalMs) {
    // Unsigned subtraction gives the right gap even when the tick count wraps around to 0.
    const uint32_t since = SDL_GetTicks() - lastPresent;
    if (since < intervalMs) return;
    if (machine.Activity() == presentedActivity &&
        (since < kUnchangedPresentMs || !machine.Adapter().CurrentScanout().Text()))
      return;
    Present();
  }

  // Rebuilds the flags from SDL's modifiers, except Scroll Lock and Insert, which are kept as the
  // keyboard holds them; KeyDown flips Insert itself.
  void UpdateShiftFlags(uint16_t mods) {
    machine::KeyboardBios& kb = machine.Keyboard();
    using K = machine::KeyboardBios;
    uint8_t flags = static_cast<uint8_t>(kb.ShiftFlags() & (K::kScrollLock | K::kInsert));
    if (mods & KMOD_RSHIFT) flags |= K::kRightShift;
    if (mods & KMOD_LSHIFT) flags |= K::kLeftShift;
    if (mods & KMOD_CTRL) flags |= K::kCtrl;
    if (mods & KMOD_ALT) flags |= K::kAlt;
    if (mods & KMOD_NUM) flags |= K::kNumLock;
    if (mods & KMOD_CAPS) flags |= K::kCapsLock;
    kb.SetShiftFlags(flags);
  }

  // Decides whether a press is complete in itself and is typed now, or waits for its text event.
  // The shift flags are updated first, so they are right even when the press is dropped further
  // down.
  void KeyDown(const SDL_KeyboardEvent& e) {
    uint16_t mods = e.keysym.mod;
    UpdateShiftFlags(mods);
    // F11 and Alt+Enter belong to the window: full screen on and off.
    const SDL_Scancode pressed = e.keysym.scancode;
    if (pressed == SDL_SCANCODE_F11 || ((mods & KMOD_ALT) && (pressed == SDL_SCANCODE_RETURN ||
                                                              pressed == SDL_SCANCODE_KP_ENTER))) {
      // Repeats are ignored, or holding the key would switch back and forth.
      if (!e.repeat) ToggleFullScreen();
      swallowText = true;
      pendingScan = 0;
      return;
    }
    swallowText = false;
    pendingScan = 0;
    SDL_Scancode sc = e.keysym.scancode;
    uint8_t scan = IbmScan(sc);
    // A key without a code, such as Shift alone, types nothing here; any text it makes still
    // passes, since swallowText is already false.
    if (scan == 0) return;
    if (e.keysym.sym == SDLK_INSERT) {
      machine.Keyboard().SetShiftFlags(machine.Keyboard().ShiftFlags() ^
                                       machine::KeyboardBios::kInsert);
    }
    // Alt and keypad digits type the character of that code when Alt is let go.
    if ((mods & KMOD_ALT) && IsKeypadDigit(sc) && sc != SDL_SCANCODE_KP_PERIOD) {
      // The keypad 0 comes after 9 in SDL's order, so it cannot use the subtraction.
      int digit = sc == SDL_SCANCODE_KP_0 ? 0 : sc - SDL_SCANCODE_KP_1 + 1;
      // Typing 1, 3, 0 gives 1, 13, 130; a further 5 gives 1305 % 1000 = 305, so the last three
      // digits count. Handle types the character when Alt is released.
      altNumber = (std::max(altNumber, 0) * 10 + digit) % 1000;
      swallowText = true;
      return;
    }
    // Alt Gr can be reported together with Ctrl, so it is told apart here; otherwise its
    // characters would be taken for Ctrl combinations.
    bool altGr = (mods & KMOD_RALT) || (mods & KMOD_MODE);
    bool text = !TypesNoCharacter(sc, mods);
    Modifier modifier = Modifier::kNone;
    // The order matters. Left Alt wins over everything; Alt Gr counts as Alt only on keys without
    // text, such as F1. Alt Gr on a text key ends as none or Shift, so its character comes through
    // Text.
    if (mods & KMOD_LALT) {
      modifier = Modifier::kAlt;
    } else if ((mods & KMOD_RALT) && !text) {
      modifier = Modifier::kAlt;  // Alt Gr only makes characters
    } else if ((mods & KMOD_CTRL) && !altGr) {
      modifier = Modifier::kCtrl;
    } else if (mods & KMOD_SHIFT) {
      modifier = Modifier::kShift;
    }
    if (modifier == Modifier::kAlt || modifier == Modifier::kCtrl || !text) {
      // The letter follows the user's layout while the scan code follows the position: on a French
      // keyboard the key marked A gives 'a' with scan code 0x10.
      char letter =
          (e.keysym.sym >= 'a' && e.keysym.sym <= 'z') ? static_cast<char>(e.keysym.sym) : 0;
      std::optional<BiosKey> key = KeyForScan(scan, modifier, letter);
      // A combination without a BIOS key types nothing, and its text is still swallowed.
      if (key) machine.Keyboard().TypeKey(*key);
      swallowText = true;
      return;
    }
    pendingScan = scan;
  }

  void Text(const char* utf8) {
    if (swallowText) return;
    std::string_view text(utf8);
    size_t i = 0;
    while (i < text.size()) {
      // DecodeUtf8 has to move i on, even for a character that is then skipped, as nothing else in
      // the loop does.
      int b = cp437::FromUnicode(cp437::DecodeUtf8(text, i));
      if (b <= 0) continue;  // a character the PC cannot show
      // The first character that can be shown takes the pressed key's code; later ones in the same
      // text take theirs from the high byte of CharacterKey.
      uint8_t scan = pendingScan ? pendingScan
                                 : static_cast<uint8_t>(CharacterKey(static_cast<uint8_t>(b)) >> 8);
      pendingScan = 0;
      machine.Keyboard().TypeKey(MakeKey(scan, static_cast<uint8_t>(b)));
    }
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        machine.Terminate(kExitWindowClosed);
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) machine.Terminate(kExitWindowClosed);
        // Shown at once rather than through PresentIfDue, which would hold back a screen the
        // machine has not changed.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Present();
        break;
      case SDL_KEYDOWN:
        KeyDown(e.key);
        break;
      case SDL_KEYUP:
        UpdateShiftFlags(e.key.keysym.mod);
        if ((e.key.keysym.scancode == SDL_SCANCODE_LALT ||
             e.key.keysym.scancode == SDL_SCANCODE_RALT) &&
            altNumber >= 0) {
          // Only the low eight bits count: 321 gives 65, the letter A, while 0 and 256 type
          // nothing. Scan code 0 goes with it, as no single key made the character.
          if (altNumber % 256 != 0)
            machine.Keyboard().TypeKey(MakeKey(0, static_cast<uint8_t>(altNumber % 256)));
          altNumber = -1;
        }
        break;
      case SDL_TEXTINPUT:
        Text(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        machine.Mouse().Move(e.motion.xrel, e.motion.yrel);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT     ? machine::MouseDriver::kLeft
                     : e.button.button == SDL_BUTTON_RIGHT  ? machine::MouseDriver::kRight
                     : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
        machine.Mouse().SetButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      default:
        break;
    }
  }

  // Waits at most waitMs for a first event, then empties the queue without waiting. Tone and title
  // come before the wait, so they do not lag behind it.
  void Pump(int waitMs) {
    UpdateTone();
    UpdateTitle();
    SDL_Event e;
    if (waitMs > 0) {
      if (!SDL_WaitEventTimeout(&e, waitMs)) return;
      Handle(e);
    }
    while (SDL_PollEvent(&e)) Handle(e);
  }
};

// SDL falls back to drivers that show nothing (offscreen, dummy) when there
// is no display; those count as no window, unless asked for by name.
static bool InitVideo(std::string& error) {
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (!wanted && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = "there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
  }
  if (!wanted) {
    // Only the drivers a display was named for: trying the others costs
    // time and leaves their complaints on standard error.
    std::string drivers = SDL_getenv("DISPLAY") ? "x11" : "";
    // With both variables set the list is "x11,wayland", which SDL tries in that order.
    if (SDL_getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // SDL counts these starts, so a success has to be matched by one quit: in DisplayAvailable, in
  // Impl's destructor, or below when the driver is refused.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // The name can be null, which must not reach a std::string.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!wanted && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display can be opened";
    return false;
  }
  return true;
}

// Tests by really starting video and ending it again. As SDL counts the starts, this does not end
// video for a window that is already open.
bool WindowFrontEnd::DisplayAvailable() {
  std::string error;
  if (!InitVideo(error)) return false;
  bool ok = SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(machine::Machine& machine,
                                                     std::optional<KeyScript> script,
                                                     std::string& error, ScaleChoice scale) {
  if (!InitVideo(error)) {
    error = "no window: " + error;
    return nullptr;
  }
  // From here on a plain return is enough on failure, as Impl's destructor releases what was made
  // and ends video.
  auto impl = std::make_unique<Impl>(machine, scale);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
  // Rendered before the window exists because its size sets the window's: at 4:3, a frame 320 wide
  // opens at 640 by 480 and one 720 wide at 720 by 540.
  machine.Adapter().RenderFrame(impl->frame);
  int w = std::max(impl->frame.width, 640);
  double aspect = impl->frame.displayAspect > 0 ? impl->frame.displayAspect : 4.0 / 3.0;
  int h = static_cast<int>(std::lround(w / aspect));
  impl->window = SDL_CreateWindow("QUOLL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (!impl->window || !impl->renderer) {
    // The message is copied before impl is destroyed, since that makes further SDL calls.
    error = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  // SDL sends the text events that Text depends on only while text input is on.
  SDL_StartTextInput();
  if (script) impl->player.emplace(machine, std::move(*script));
  impl->Present();
  return std::unique_ptr<WindowFrontEnd>(new WindowFrontEnd(std::move(impl)));
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl.
WindowFrontEnd::~WindowFrontEnd() = default;

void WindowFrontEnd::Idle(machine::IdleKind) {
  // Every kind of idle with no key waiting is a wait for one: the script
  // types, or the thread sleeps until the next event (at most kIdleWaitMs,
  // so that a program that also watches the clock sees it move).
  Impl& w = *impl_;
  bool keysWaiting = w.machine.Keyboard().BufferedKeys() > 0;
  if (!keysWaiting && w.player && !w.player->UsedUp()) {
    // When the script has typed, the turn ends without sleeping, so the program can read the key
    // at once.
    if (w.player->AtKeyWait() == ScriptPlayer::Outcome::kTyped) {
      w.Pump(0);
      w.PresentIfDue(kIdlePresentMs);
      return;
    }
  }
  w.PresentIfDue(kIdlePresentMs);
  // Keys already waiting mean no sleep, only a look at the events.
  w.Pump(keysWaiting ? 0 : kIdleWaitMs);
}

void WindowFrontEnd::Pause(uint32_t micros) {
  Impl& w = *impl_;
  w.PresentIfDue(kIdlePresentMs);
  // Whole milliseconds are spent waiting in Pump, where an event can end the wait early: 2500
  // microseconds wait at most 2 ms. Shorter pauses sleep without looking at events.
  if (micros >= 1000) {
    w.Pump(static_cast<int>(micros / 1000));
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }
}

void WindowFrontEnd::ProgramEnded(int exitCode) {
  // A program that ends on an error leaves its last words readable until
  // a key or the window's close; a normal end closes at once.
  Impl& w = *impl_;
  // A script with keys left also returns at once, so a scripted run does not stop here for a
  // person.
  if (exitCode == 0 || (w.player && !w.player->UsedUp())) return;
  bool text = false;
  for (const std::string& line : w.machine.Adapter().TextLines()) text |= !line.empty();
  if (!text) return;
  // Set past UpdateTitle, which compares with shownTitle; Present therefore leaves this title
  // alone as long as the program's own has not changed.
  SDL_SetWindowTitle(w.window, "QUOLL \u2013 ended: any key closes the window");
  w.Present();
  SDL_Event e;
  // Events are read here and not through Handle, which would pass keys to a program that has
  // ended. Repeats do not count, so a key still held down does not close the window.
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat) ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
      return;
    if (e.type == SDL_WINDOWEVENT) w.Present();
  }
}

void WindowFrontEnd::Poll() {
  Impl& w = *impl_;
  // The script gets its turn at each call; events and drawing are left out within 40 ms of the
  // last picture.
  if (w.player) w.player->AtPoll();
  if (SDL_GetTicks() - w.lastPresent < kPollPresentMs) return;
  w.Pump(0);
  w.PresentIfDue(kPollPresentMs);
}

// Takes the picture as the window shows it, at the output's size, with scaling, black bars and
// text cursor.
machine::Frame WindowFrontEnd::Capture() {
  Impl& w = *impl_;
  w.Draw();
  machine::Frame shown;
  SDL_GetRendererOutputSize(w.renderer, &shown.width, &shown.height);
  shown.pixels.assign(static_cast<size_t>(shown.width) * shown.height, 0);
  // Read before SDL_RenderPresent, after which the renderer's contents are no longer defined.
  SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.pixels.data(),
                       shown.width * 4);
  // Drops the alpha byte: 0xFF102030 becomes 0x102030.
  for (uint32_t& p : shown.pixels) p &= 0xFFFFFF;
  SDL_RenderPresent(w.renderer);
  w.lastPresent = SDL_GetTicks();
  shown.displayAspect = w.frame.displayAspect;
  return shown;
}

std::string WindowFrontEnd::Title() const { return SDL_GetWindowTitle(impl_->window); }

bool WindowFrontEnd::FullScreen() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

#else  // built without SDL2

// Empty, but needed so that the unique_ptr to it can be destroyed in this build too.
struct WindowFrontEnd::Impl {};

bool WindowFrontEnd::DisplayAvailable() { return false; }

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(machine::Machine&, std::optional<KeyScript>,
                                                     std::string& error, ScaleChoice) {
  // Open gives no object in this build, so the members below only have to exist for callers to
  // link.
  error = "this QUOLL was built without SDL2, so it has no window";
  return nullptr;
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowFrontEnd::~WindowFrontEnd() = default;
void WindowFrontEnd::Idle(machine::IdleKind) {}
void WindowFrontEnd::Poll() {}
void WindowFrontEnd::Pause(uint32_t) {}
void WindowFrontEnd::ProgramEnded(int) {}
machine::Frame WindowFrontEnd::Capture() { return {}; }
std::string WindowFrontEnd::Title() const { return {}; }
bool WindowFrontEnd::FullScreen() const { return false; }

#endif

}  // namespace host
