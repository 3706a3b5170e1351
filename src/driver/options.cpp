/*
 * Turns a command line or an image-list entry into the global flags that steer the viewer.
 * ParseCommandLine cuts the line at blanks and gives each token that starts with "-" or "/" to
 * Option, while the last other token becomes the name. Nothing is reset before a parse, so options
 * add up: one given in a list entry stays in force for the entries after it.
 */
#include "driver/options.h"

#include <charconv>
#include <vector>

#include "driver/slide_wait.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "ui/menu_pointer.h"

namespace driver {

bool QuickStart = false;
bool QuietStart = false;
bool PrintOnLoad = false;
bool SlideShow = false;
// Without a wait option this is -2, and a plain /W sets -1; SlideWait sees it through WaitLeft and
// treats any negative value as waiting for a key.
int32_t WaitSeconds = -2;
int32_t WaitLeft = -2;
int32_t WaitDeadline = 0;
bool NoScale = false;
bool NoVesa = false;
bool RepeatList = false;
bool RunMacro = false;
PString MacroFileName = "QUOLL.MAK";
PString ImageName;
PString StartDir;
bool ListMode = false;
bool TempList = false;
bool FirstImage = true;
bool TitleShown = true;

namespace {

// The run time's conversion of a number: optional blanks, a sign, decimal
// digits or "$" and hex digits, nothing after them, within 32 bits.
bool ReadInteger(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the "$", so "-$1F" reads as -31.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return false;
    v = v * base + digit;
    // Testing after each digit keeps v at or below 2147483648 before the next multiplication, so
    // the 64-bit value cannot overflow however many digits follow.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  // 2147483648 gets through the loop because it is valid with a minus sign; without one it is
  // refused here, and value stays untouched as on every other failure.
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

void StartSlideShow(int32_t seconds) {
  WaitSeconds = seconds;
  SlideShow = true;
  // From now on a key read that goes through this hook runs the slide wait and gets Esc.
  store::ReadKeyHook = SlideWait;
}

void Option(const PString& token) {
  char selector = token.size() > 1 ? store::UpCase(token[1]) : '\0';
  switch (selector) {
    case 'Q':
      QuickStart = true;
      QuietStart = token.size() > 2 && store::UpCase(token[2]) == 'Q';
      return;
    case 'W':
      QuickStart = true;
      if (token.size() > 2) {
        int32_t seconds = 0;
        if (ReadInteger(std::string_view(token).substr(2), seconds)) {
          StartSlideShow(seconds);
        } else {
          // Text that is not a number, as in "/Wabc", still gives a quick start but does not
          // switch the slide show on.
          WaitSeconds = -2;
        }
      } else {
        StartSlideShow(-1);
      }
      return;
    case 'P':
      PrintOnLoad = true;
      QuickStart = true;
      return;
    case 'R':
      RepeatList = true;
      return;
    case 'M':
      MacroFileName = token.substr(2, kMaxMacroFileName);
      // A name over 79 characters has been stored cut, so the length test refuses it before a file
      // that happens to have the shortened name could be taken.
      if (token.size() - 2 <= kMaxMacroFileName && store::FileExists(MacroFileName)) {
        RunMacro = true;
        return;
      }
      store::WriteLn("Makrodatei nicht gefunden."_cp437);
      // There is no break: the switch relies on Terminate not returning, as the noreturn
      // ShowSyntax does too.
      machine::Machine::Current().Terminate(1);
    case 'N': {
      // Here the whole word counts, in upper or lower case; an unknown one such as "/Nfoo" is
      // ignored, not refused.
      PString word = store::UpperStr(token.substr(1));
      if (word == "NOSCALE") NoScale = true;
      if (word == "NOVESA") NoVesa = true;
      if (word == "NOMOUSE") {
        store::NoMouse = true;
        ui::DialogMouseEnabled = false;
      }
      return;
    }
    case '?':
    case 'H':
      ShowSyntax(0);
    default:
      store::Write("Unbekannter Parameter "_cp437.Str() + token);
      ShowSyntax(1);
  }
}

}  // namespace

void ParseCommandLine(std::string_view line, PString& name) {
  name.clear();
  if (line.empty()) return;
  PString rest(line);
  // The added blank ends the last token, so the loop needs no extra step after it. "/Q a.tif
  // b.tif" sends "/Q" to Option, sets name to "a.tif" and then replaces it with "b.tif".
  rest += ' ';
  size_t start = 0;
  for (size_t blank = rest.find(' '); blank != PString::npos; blank = rest.find(' ', start)) {
    PString token = rest.substr(start, blank - start);
    start = blank + 1;
    if (!token.empty() && (token[0] == '-' || token[0] == '/')) {
      Option(token);
    } else {
      name = token;
    }
  }
}

void ShowSyntax(int exitCode) {
  machine::Machine& m = machine::Machine::Current();
  PString text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  line("");
  line("Syntax:");
  line("");
  line(m.Dos().ProgramPath() + " [[@][Pfad\\][Bildname] [Optionen]");
  line("");
  line("Name eines Verzeichnisses (muß mit \\ enden) bzw. Pfadname einer Bilddatei kann"_cp437);
  line("übergeben werden; alternativ läßt sich auch der Name einer ASCII-Textdatei mit"_cp437);
  line("einer Bildnamen-Liste zur Verarbeitung übergeben (@-Zeichen voranstellen)."_cp437);
  line("");
  line("Optionen:");
  line("/P      : Bild wird sofort mit Standardeinstellungen gedruckt");
  line("/Q      : Schnellstart");
  line("/QQ     : \"stiller\" Schnellstart (ohne jeglliche Startanzeigen)");
  line("/R      : Abarbeitung einer Bilderliste ständig wiederholen"_cp437);
  line("/W      : Schnellstart, Bild bleibt bis Tastendruck stehen,");
  line("          Bildbearbeitungsfunktionen sind abgeschaltet");
  line("/Wn     : Schnellstart, Bild bleibt n Sekunden stehen,");
  line("          Bildbearbeitungsfunktionen sind abgeschaltet");
  line("/Kx,y   : Pfeil an Position x,y (Einheit cm) einblenden (nur in Sonderversion)");
  line("/M<Name>: Makrodatei abarbeiten");
  line("/NoScale: Automatische Skalierung im Slideshowbetrieb abschalten");
  line("/NoVESA : Automatische VESA-BIOS Erkennung abschalten");
  line("/NoMouse: Maus nicht aktivieren");
  store::WriteDos(text);
  m.Terminate(exitCode);
}

void ResetOptions() {
  QuickStart = QuietStart = PrintOnLoad = SlideShow = false;
  WaitSeconds = WaitLeft = -2;
  WaitDeadline = 0;
  NoScale = NoVesa = RepeatList = RunMacro = false;
  store::NoMouse = false;
  ui::DialogMouseEnabled = true;
  MacroFileName = "QUOLL.MAK";
  ImageName.clear();
  ListMode = TempList = false;
  FirstImage = TitleShown = true;
}

}  // namespace driver
