// The real quoll binary from a shell: the syntax text, refused options and a
// missing macro file, with no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "configured_home.h"
#include "driver/banner_pixels.h"
#include "e2e/shell_run.h"
#include "host/png.h"
#include "machine/cp437.h"
#include "store/test_machine.h"

#include <fstream>
#include <regex>
#include <vector>

namespace {

using e2e::RunResult;

// The program directory dir/home is drive Q:, and the temporary directory
// lies in it (Q:\TMP), so that their DOS names do not depend on what else
// stands in the host's /tmp while tests run side by side.
RunResult RunQuoll(const std::string& args, const std::string& dir, const std::string& keys = "",
                   const std::string& settings = "") {
  std::filesystem::create_directories(dir + "/home/tmp");
  testing_support::ConfigureHome(dir + "/home", settings);
  std::string command = "cd '" + dir + "' && env QUOLL_DISPLAY=none " + settings + " QUOLL_KEYS='" +
                        keys + "' QUOLL_HOME='" + dir + "/home' TMPDIR='" + dir +
                        "/home/tmp' '" QUOLL_BINARY "' " + args + " 2>/dev/null";
  return e2e::RunShell(command);
}

// The syntax text as it reaches a terminal: UTF-8, lines ended by CR LF.
const char* const kSyntaxLines[] = {
    "Syntax:",
    "Name eines Verzeichnisses (muß mit \\ enden) bzw. Pfadname einer Bilddatei kann",
    "übergeben werden; alternativ läßt sich auch der Name einer ASCII-Textdatei mit",
    "einer Bildnamen-Liste zur Verarbeitung übergeben (@-Zeichen voranstellen).",
    "Optionen:",
    "/P      : Bild wird sofort mit Standardeinstellungen gedruckt\r\n/Q      : Schnellstart\r\n",
    "/QQ     : \"stiller\" Schnellstart (ohne jeglliche Startanzeigen)",
    "/R      : Abarbeitung einer Bilderliste ständig wiederholen",
    "/W      : Schnellstart, Bild bleibt bis Tastendruck stehen,\r\n"
    "          Bildbearbeitungsfunktionen sind abgeschaltet\r\n"
    "/Wn     : Schnellstart, Bild bleibt n Sekunden stehen,\r\n"
    "          Bildbearbeitungsfunktionen sind abgeschaltet",
    "/Kx,y   : Pfeil an Position x,y (Einheit cm) einblenden (nur in Sonderversion)",
    "/M<Name>: Makrodatei abarbeiten",
    "/NoScale: Automatische Skalierung im Slideshowbetrieb abschalten",
    "/NoVESA : Automatische VESA-BIOS Erkennung abschalten",
    "/NoMouse: Maus nicht aktivieren\r\n",
};

// Nothing of a run stays behind in the temporary directory.
void ExpectNoTemporaryFiles(const testing_support::TempDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "home" / "tmp"))
    ADD_FAILURE() << "left behind: " << e.path();
}

void ExpectSyntax(const std::string& out) {
  for (const char* line : kSyntaxLines)
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- in:\n" << out;
  EXPECT_NE(out.find("QUOLL.EXE [[@][Pfad\\][Bildname] [Optionen]"), std::string::npos) << out;
}

TEST(StartupFromTheShell, SyntaxOnStandardOutputWithExitCode0) {
  testing_support::TempDir dir;
  for (const char* option : {"/?", "-h", "/H"}) {
    RunResult r = RunQuoll(option, dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << option;
    ExpectSyntax(r.out);
    EXPECT_EQ(r.out.find("Unbekannter Parameter"), std::string::npos);
  }
  ExpectNoTemporaryFiles(dir);
}

TEST(StartupFromTheShell, UnknownOptionIsNamedThenTheSyntaxWithExitCode1) {
  testing_support::TempDir dir;
  RunResult r = RunQuoll("/K3,4", dir.Path().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.find("Unbekannter Parameter /K3,4"), 0u) << r.out;
  ExpectSyntax(r.out);
}

TEST(StartupFromTheShell, MissingMacroFileEndsWithExitCode1) {
  testing_support::TempDir dir;
  RunResult r = RunQuoll("/Mnichtda.mak", dir.Path().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Makrodatei nicht gefunden."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Syntax:"), std::string::npos);
  ExpectNoTemporaryFiles(dir);
}

// The snapshot's banner cells show the redefined glyphs; the cell codes
// come from the text snapshot's rows, each glyph back to its byte.
void ExpectBannerGlyphs(const std::string& snap, const std::vector<std::string>& rows) {
  machine::Frame frame;
  ASSERT_TRUE(host::ReadPng(snap, frame));
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  auto codeAt = [&rows](int col, int row) -> uint8_t {
    const std::string& line = rows[row - 1];
    size_t i = 0;
    char32_t c = U' ';
    for (int k = 0; k < col && i < line.size(); ++k) c = cp437::DecodeUtf8(line, i);
    int b = cp437::FromUnicode(c);
    return static_cast<uint8_t>(b < 0 ? ' ' : b);
  };
  std::string error;
  EXPECT_GT(testing_support::CheckRedefinedGlyphs(frame, codeAt, &error), 90);
  EXPECT_EQ(error, "");
}

// "/W" with no image opens the file selector; after Esc there it still
// waits for a key once: the banner with its redefined glyphs and the key
// legend stand on the screen then.
TEST(StartupFromTheShell, SlideShowWaitShowsTheBannerWithItsGlyphs) {
  testing_support::TempDir dir;
  std::string text = (dir.Path() / "start.txt").string(),
              snap = (dir.Path() / "start.png").string();
  RunResult r =
      RunQuoll("/W", dir.Path().string(), "{Esc}{text " + text + "}{snap " + snap + "}{Esc}");
  EXPECT_EQ(r.exitCode, 0);
  std::ifstream in(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);)
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], "┌────────────────────────────────────┐");
  EXPECT_EQ(rows[1], "│  ╧▀▀╨ █  █ ╧▀▀╨ █    █             │");
  EXPECT_EQ(rows[2], "│  █  █ █  █ █  █ █    █       PRO   │");
  EXPECT_EQ(rows[3], "│  █  █ █  █ █  █ █    █       ╘▀╙   │");
  EXPECT_EQ(rows[4], "│  ╤▀▀╒ ╤▀▀╥ ╤▀▀╥ ╤▀▀╙ ╤▀▀╙  ╛ 5.49  │");
  EXPECT_EQ(rows[5], "└────────────────────────────────────┘");
  EXPECT_EQ(rows[6], "");
  EXPECT_EQ(rows[7], "F1 Hilfe      F2 Löschen    F3 Kopieren");
  EXPECT_EQ(rows[8], "F4 Umbenennen / Verschieben");
  EXPECT_EQ(rows[9], "F6 Änderung der Konfiguration");

  ExpectBannerGlyphs(snap, rows);
  ExpectNoTemporaryFiles(dir);
}

// Without arguments the start screens stay beside the file selector: the
// banner with its redefined glyphs, the key legend and the memory screen.
TEST(StartupFromTheShell, NoArgumentsShowTheBannerAndTheMemoryScreenBesideTheSelector) {
  testing_support::TempDir dir;
  std::string text = (dir.Path() / "start.txt").string(),
              snap = (dir.Path() / "start.png").string();
  RunResult r = RunQuoll("", dir.Path().string(), "{text " + text + "}{snap " + snap + "}{Esc}",
                         "QUOLL_HEAP=8M");
  EXPECT_EQ(r.exitCode, 0);
  std::ifstream in(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    // The left 40 columns; the selector's window stands from column 45 on.
    size_t i = 0;
    for (int col = 0; col < 40 && i < line.size(); ++col) cp437::DecodeUtf8(line, i);
    std::string left = line.substr(0, i);
    rows.push_back(left.substr(0, left.find_last_not_of(' ') + 1));
  }
  ASSERT_GE(rows.size(), 25u);
  const char* const expected[] = {
      "┌────────────────────────────────────┐",
      "│  ╧▀▀╨ █  █ ╧▀▀╨ █    █             │",
      "│  █  █ █  █ █  █ █    █       PRO   │",
      "│  █  █ █  █ █  █ █    █       ╘▀╙   │",
      "│  ╤▀▀╒ ╤▀▀╥ ╤▀▀╥ ╤▀▀╙ ╤▀▀╙  ╛ 5.49  │",
      "└────────────────────────────────────┘",
      "",
      "F1 Hilfe      F2 Löschen    F3 Kopieren",
      "F4 Umbenennen / Verschieben",
      "F6 Änderung der Konfiguration",
      "",
      "Verfügbarer Speicher:",
      "─────────────────────",
  };
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
  // 8 MB of heap less the program's own blocks (the page table grows with
  // the store and takes none of it at start).
  EXPECT_TRUE(
      std::regex_match(rows[13], std::regex(R"(RAM:    8160 KB   Temp\.Disk: [ 0-9]{7} KB)")))
      << rows[13];
  EXPECT_EQ(rows[14], "");
  EXPECT_EQ(rows[15], "Prozessor: 386 oder höher. Maus: ?");

  ExpectBannerGlyphs(snap, rows);
  ExpectNoTemporaryFiles(dir);
}

// An image larger than a small heap goes to the swap file; when the key
// script runs out while the image is shown, the program ends through its
// exit routines: the two-line message, and nothing left in TEMP.
TEST(StartupFromTheShell, TheSwapFileIsGoneWhenTheKeyScriptRunsOutDuringAView) {
  testing_support::TempDir dir;
  std::string image = (dir.Path() / "home" / "gross.tif").string();
  std::filesystem::create_directories(dir.Path() / "home");
  ASSERT_EQ(
      std::system(
          ("/usr/bin/convert -size 700x700 gradient:red-blue -depth 8 '" + image + "'").c_str()),
      0);
  RunResult r = RunQuoll("/q Q:\\GROSS.TIF", dir.Path().string(), "", "QUOLL_HEAP=3M");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.out.find("Unvorhergesehener Fehler (Anwenderabbruch / zu wenig Speicher?)"),
            std::string::npos)
      << r.out;
  ExpectNoTemporaryFiles(dir);
}

}  // namespace
