/*
 * Sets graphics modes through the video BIOS, with extra calls or register writes where an adapter
 * needs them, and returns to the text mode saved beforehand. CallSetMode and CallRestoreText are
 * the way in: they go through the wrapper when it is installed, else straight to the current
 * adapter's routine. Success is recorded in Screen, and the wrapper compares the next request with
 * that record. The text mode must be saved before the switch, because afterwards the BIOS would
 * report the graphics mode.
 */
#include "display/mode_set.h"

#include "display/adapter_routines.h"
#include "display/adapters.h"
#include "display/bank_switch.h"
#include "display/screen_state.h"
#include "display/vesa.h"
#include "display/vga_registers.h"
#include "machine/machine.h"

namespace display {
namespace {

using machine::Pc;

// Returns the registers as the interrupt left them; callers read their answer from there.
machine::Registers Video(uint16_t ax, uint16_t bx = 0) {
  machine::Registers r;
  r.ax = ax;
  r.bx = bx;
  Pc().Intr(0x10, r);
  return r;
}

// Every mode set first remembers the mode and page to return to.
void SaveTextMode() {
  // Function 0Fh answers the mode in AL and the active page in BH.
  machine::Registers r = Video(0x0F00);
  Screen.savedTextMode = r.AL();
  Screen.savedDisplayPage = r.BH();
}

bool BiosModeSet(const VideoMode& mode) {
  Video(static_cast<uint16_t>(mode.modeNumber & 0xFF));
  // The BIOS mode set returns no status, so the mode is asked back and compared. A number above
  // FFh cannot match the 8-bit answer and counts as failure.
  return Video(0x0F00).AL() == mode.modeNumber;
}

// The HiColor BIOS call answers AL = 10h (supported) and AH = 0 (done).
bool HiColorAnswered(const machine::Registers& r) { return r.AL() == 0x10 && r.AH() == 0; }

uint16_t Low(const VideoMode& m) { return static_cast<uint16_t>(m.modeNumber & 0xFF); }

// The wrapper around the adapter's routines (slide shows keep graphics on
// between images); UseAdapterRoutines resets it.
struct ModeSetWrapper {
  bool installed = false;
  bool forceTextMode = false;
  // Copies of the adapter's routines taken at installation; either may be null and is tested
  // before use.
  SetModeRoutine innerSetMode = nullptr;
  RestoreTextRoutine innerRestoreText = nullptr;
};
ModeSetWrapper wrapper;

bool WrappedSetMode(const VideoMode& mode) {
  if (Screen.graphicsOn) {
    // The same number at another depth (a HiColor row beside the 256-colour
    // row of that number) is another mode.
    if (mode.modeNumber == Screen.lastModeSet && mode.Depth() == Screen.lastModeDepth) return true;
    // Text mode has to be back before the inner routine runs, or its SaveTextMode would record the
    // old graphics mode as the one to return to.
    if (wrapper.innerRestoreText) wrapper.innerRestoreText();
    Screen.graphicsOn = false;
  }
  return wrapper.innerSetMode && wrapper.innerSetMode(mode);
}

void WrappedRestoreText() {
  // Returns with graphicsOn still set, which lets the next WrappedSetMode recognise the mode and
  // tells Leave to keep its exit routine.
  if (*SlideShowFlag && !wrapper.forceTextMode) return;
  if (Screen.graphicsOn && wrapper.innerRestoreText) wrapper.innerRestoreText();
  Screen.graphicsOn = false;
}

}  // namespace

bool SetModeBios(const VideoMode& mode) {
  SaveTextMode();
  return BiosModeSet(mode);
}

bool SetModeTrident(const VideoMode& mode) {
  bool ok = SetModeBios(mode);
  // Writing the version register selects the old register set, reading it
  // the new one, in which the bank register is where the bank switch expects.
  Pc().Out(vga::kSequencerIndex, vga::kTridentVersion);
  // The value written does not matter here, nor does the value read next; the accesses themselves
  // switch the register set.
  Pc().Out(vga::kSequencerData, 0x00);
  (void)Pc().In(vga::kSequencerData);
  return ok;
}

bool SetModeVideoSeven(const VideoMode& mode) {
  SaveTextMode();
  Video(0x6F05, Low(mode));
  Pc().OutW(vga::kSequencerIndex,
            vga::IndexedWord(vga::kVideoSevenExtensions, vga::kVideoSevenUnlock));
  // The mode set may have changed the bank behind the program's back, so the remembered one is
  // dropped.
  ForgetVideoSevenBank();
  return true;
}

bool SetModeVesa(const VideoMode& mode) {
  uint16_t n = mode.modeNumber;
  // The standard VGA numbers go to the plain BIOS call and need no VESA mode information.
  if (n == 0x0D || n == 0x0E || (n >= 0x10 && n <= 0x13)) return SetModeBios(mode);
  SaveTextMode();
  VesaBuffer info{};
  if (!VesaModeInfo(n, info)) return false;
  uint16_t granularityKb = Word(info, 0x04);
  if (granularityKb == 0) granularityKb = 1;
  // A granularity above 64 KB cannot be stepped bank by bank; treat it as 64.
  Screen.vesaBankMultiplier = granularityKb > 64 ? 1 : static_cast<uint16_t>(64 / granularityKb);
  machine::Registers r = Video(0x4F02, n);
  // AL = 4Fh means the function is supported, AH = 0 that it succeeded.
  if (r.ax != 0x004F) return false;
  BankVesa(0);
  return true;
}

bool SetModeSpeedStar24(const VideoMode& mode) {
  if (mode.Depth() == 15) {
    SaveTextMode();
    return HiColorAnswered(Video(0x10F0, Low(mode)));
  }
  if (mode.Depth() == 24) {
    SaveTextMode();
    if (!HiColorAnswered(Video(0x10E0, Low(mode)))) return false;
    machine::Segment window = Pc().RealSegment(0xA000);
    // Clears 16 banks of 64 KB, 1 MB in all; the picture's 480 lines of 2048 bytes fill 15 of
    // them. The register is left at bank 15, and EnterGraphics selects bank 0 afterwards.
    for (uint8_t bank = 0; bank < 16; ++bank) {
      Pc().Out(vga::kTsengSegmentSelect, bank);
      window.Fill(0, 0, 0x10000);
    }
    return true;
  }
  return SetModeBios(mode);
}

bool SetModeGenoa(const VideoMode& mode) {
  if (mode.Depth() == 15) {
    SaveTextMode();
    return HiColorAnswered(Video(0x10F0, Low(mode)));
  }
  if (mode.Depth() == 24) {
    SaveTextMode();
    // The same answer HiColorAnswered tests for, AH = 0 and AL = 10h, compared as one word.
    return Video(0x10F0, Low(mode)).ax == 0x0010;
  }
  return SetModeBios(mode);
}

bool SetModeMegaEva(const VideoMode& mode) {
  if (mode.Depth() == 15) {
    SaveTextMode();
    return HiColorAnswered(Video(0x10F0, Low(mode)));
  }
  if (mode.Depth() == 24) {
    SaveTextMode();
    // The 24-bit call takes FFh in BL and the mode number in BH, so 2Eh is passed as 2EFFh.
    if (Video(0x10F0, static_cast<uint16_t>((Low(mode) << 8) | 0xFF)).ax != 0x0010) return false;
    // Lines of 2048 bytes: open the extended registers with the key, set the
    // CRTC offset to 256 words through its ninth bit, and close them again.
    Pc().Out(vga::kHerculesCompatibility, 0x03);
    const uint16_t modeControl = (Pc().In(vga::kMiscOutputRead) & vga::kMiscColourIo)
                                     ? vga::kModeControlColour
                                     : vga::kModeControlMono;
    Pc().Out(modeControl, 0xA0);
    Pc().OutW(vga::kCrtcIndexColour, vga::IndexedWord(vga::kCrtcOffset, 0x00));
    Pc().Out(vga::kCrtcIndexColour, vga::kTsengCrtcOverflow);
    // Read back and ORed so that the register's other bits survive.
    Pc().Out(vga::kCrtcDataColour, static_cast<uint8_t>(Pc().In(vga::kCrtcDataColour) | 0x80));
    Pc().Out(modeControl, 0x29);
    Pc().Out(vga::kHerculesCompatibility, 0x01);
    return true;
  }
  return SetModeBios(mode);
}

bool SetModeW32(const VideoMode& mode) {
  uint16_t depth = mode.Depth();
  if (depth == 15 || depth == 16) {
    SaveTextMode();
    if (!HiColorAnswered(Video(0x10F0, Low(mode)))) return false;
    // Both depths share the mode number and the call above; this one picks the pixel format, 0 for
    // 15 bits and 2 for 16.
    Video(0x10F2, depth == 15 ? 0 : 2);
    return true;
  }
  if (depth == 24) {
    SaveTextMode();
    return Video(0x10F0, static_cast<uint16_t>((Low(mode) << 8) | 0xFF)).ax == 0x0010;
  }
  return SetModeBios(mode);
}

bool SetModeTsengHiColor(const VideoMode& mode) {
  // The 15-bit rows share their numbers with the 256-colour modes; only the
  // HiColor call tells them apart.
  if (mode.Depth() == 15) {
    SaveTextMode();
    return HiColorAnswered(Video(0x10F0, Low(mode)));
  }
  return SetModeBios(mode);
}

void RestoreTextBios() {
  Video(Screen.savedTextMode & 0xFF);
  // The page comes second because a BIOS mode set goes back to page 0.
  Video(static_cast<uint16_t>(0x0500 | Screen.savedDisplayPage));
}

void RestoreTextVideoSeven() {
  Pc().OutW(vga::kSequencerIndex,
            vga::IndexedWord(vga::kVideoSevenExtensions, vga::kVideoSevenLock));
  RestoreTextBios();
}

// A missing routine counts as failure. On failure the recorded mode stays as it was.
bool CallSetMode(const VideoMode& mode) {
  SetModeRoutine routine = wrapper.installed ? WrappedSetMode : CurrentAdapter.def.setMode;
  bool ok = routine && routine(mode);
  if (ok) {
    Screen.graphicsOn = true;
    Screen.lastModeSet = mode.modeNumber;
    Screen.lastModeDepth = mode.Depth();
  }
  return ok;
}

// The flag is raised for this one call and matters only to the wrapper; without the wrapper text
// mode is restored in any case.
void ForceRestoreText() {
  wrapper.forceTextMode = true;
  CallRestoreText();
  wrapper.forceTextMode = false;
}

void CallRestoreText() {
  if (wrapper.installed) {
    WrappedRestoreText();
    return;
  }
  if (CurrentAdapter.def.restoreText) CurrentAdapter.def.restoreText();
  Screen.graphicsOn = false;
}

// Takes the routines of the adapter selected at this moment, so the adapter must be chosen first.
// After UseAdapterRoutines the wrapper has to be installed again.
void InstallModeSetWrapper() {
  wrapper.innerSetMode = CurrentAdapter.def.setMode;
  wrapper.innerRestoreText = CurrentAdapter.def.restoreText;
  wrapper.installed = true;
}

bool ModeSetWrapperInstalled() { return wrapper.installed; }

void UseAdapterRoutines() { wrapper = ModeSetWrapper{}; }

SetModeRoutine SetModeFor(SetModeKind kind) {
  switch (kind) {
    case SetModeKind::kBios:
      return SetModeBios;
    case SetModeKind::kTrident:
      return SetModeTrident;
    case SetModeKind::kVideoSeven:
      return SetModeVideoSeven;
    case SetModeKind::kVesa:
      return SetModeVesa;
    case SetModeKind::kSpeedStar24:
      return SetModeSpeedStar24;
    case SetModeKind::kGenoa:
      return SetModeGenoa;
    case SetModeKind::kMegaEva:
      return SetModeMegaEva;
    case SetModeKind::kW32:
      return SetModeW32;
    case SetModeKind::kTsengHiColor:
      return SetModeTsengHiColor;
  }
  // Reached only by a value outside the enumeration.
  return SetModeBios;
}

RestoreTextRoutine RestoreTextFor(RestoreTextKind kind) {
  return kind == RestoreTextKind::kVideoSeven ? RestoreTextVideoSeven : RestoreTextBios;
}

}  // namespace display
