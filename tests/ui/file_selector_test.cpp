// The file selector on directories the tests build: what it lists and how,
// every key, marks and their list file, the key handler, the help box, the
// ticker, the remembered name and highlight, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "machine/frame.h"
#include "selector_fixture.h"
#include "ui/selector_marks.h"

namespace {

using testing_support::SelectorTest;

class FileSelector : public SelectorTest {};

TEST_F(FileSelector, ListsDrivesDirectoriesAndMatchingFilesInTheFramedWindow) {
  MakeDir("sub");
  MakeDir("Mixed Case Dir");
  MakeFile("photo.tif", 1234567);
  MakeFile("Holiday Picture.jpeg", 99);
  MakeFile("a.pcx", 5, 2001, 12, 31, 23, 59);
  MakeFile(".hidden.tif");
  MakeFile("notes.txt");
  std::string s0 = Snap();
  Select(Params("T:\\*.TIF,*.JPG,*.PCX,*.T*"), s0 + "{Esc}");
  const std::vector<std::string> expected = {
      "╔══════════════ T:\\ ═══════════════╗", "║C:           <DISK>               ║",
      "║Q:           <DISK>               ║",  "║T:           <DISK>               ║",
      "║W:           <DISK>               ║",  "║MIXEA617     <DIR>  15-06-94 10:00║",
      "║SUB          <DIR>  15-06-94 10:00║",  "║A        PCX      5 31-12-01 23:59║",
      "║HOLI25B9 JPG     99 15-06-94 10:05║",  "║NOTES    TXT     10 15-06-94 10:05║",
      "║PHOTO    TIF 1205 K 15-06-94 10:05║",  "║PHOTO    TIF 1205 K 15-06-94 10:05║",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string row = Row(0, static_cast<int>(i) + 1);
    if (i == 5 || i == 6) {
      // Directories carry the host's time: compare up to the date.
      EXPECT_EQ(row.substr(0, 22), expected[i].substr(0, 22)) << i;
    } else {
      EXPECT_EQ(row, expected[i]) << i;
    }
  }
  EXPECT_EQ(Row(0, 13), "║                                  ║");
  EXPECT_EQ(Row(0, 24), "╚═════ *.TIF,*.JPG,*.PCX,*.T* ═════╝");
}

TEST_F(FileSelector, TheHighlightStartsOnTheFirstFileAndHiddenFilesNeedTheFlag) {
  MakeDir("sub");
  MakeFile("b.tif");
  MakeFile(".c.tif");
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{Enter}"), "T:\\B.TIF");
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{End}{Enter}"), "T:\\B.TIF");
  auto p = Params("T:\\*.TIF");
  p.hidden = true;
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(p, "{End}{Enter}"), "T:\\CF2FE.TIF");
}

TEST_F(FileSelector, MovingKeysAndPagesOverMoreFilesThanFit) {
  for (int i = 0; i < 40; ++i)
    MakeFile("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TIF");
  // Entries: 4 drives, then F00..F39 at 4..43; 22 lines are visible, a page is 21.
  struct Case {
    const char* keys;
    const char* result;
  };
  const Case cases[] = {
      {"{Enter}", "T:\\F00.TIF"},
      {"{Down}{Right}{Enter}", "T:\\F02.TIF"},
      {"{Down}{Up}{Left}{Enter}", ""},  // the last drive: W: is changed to
      {"{End}{Enter}", "T:\\F39.TIF"},
      {"{Home}{Down}{Down}{Down}{Down}{Enter}", "T:\\F00.TIF"},
      {"{PgDn}{Enter}", "T:\\F21.TIF"},
      {"{Home}{PgDn}{PgDn}{Enter}", "T:\\F39.TIF"},  // 21, then the last visible line: 22 more
      {"{End}{PgUp}{Enter}", "T:\\F18.TIF"},
      {"{End}{PgUp}{PgUp}{Enter}", ""},   // first visible line: one more, to C:
      {"{PgUp}{PgUp}{Enter}", ""},        // entry 0, the C: drive
      {"{End}F3{Enter}", "T:\\F00.TIF"},  // only the first letter counts
  };
  for (const Case& c : cases) {
    ui::LastHighlight = ui::kForgetHighlight;
    std::string keys = c.keys;
    // A drive pick lists that drive; Esc leaves it.
    int code = 0;
    EXPECT_EQ(Select(Params("T:\\*.TIF"), keys + "{Esc}", &code), c.result) << c.keys;
    EXPECT_EQ(code, 0) << c.keys;
    Pc().Dos().SelectDrive('T' - 'A');
  }
  ui::LastHighlight = ui::kForgetHighlight;
  std::string s0 = Snap(), s1 = Snap(), s2 = Snap();
  Select(Params("T:\\*.TIF"), "{End}" + s0 + "{Up}" + s1 + "{Home}" + s2 + "{Esc}");
  EXPECT_EQ(Row(0, 23).find("║F39      TIF"), 0u);
  EXPECT_EQ(Row(0, 2).find("║F18      TIF"), 0u);
  EXPECT_EQ(Row(1, 22).find("║F38      TIF"), 0u);
  EXPECT_EQ(Row(2, 2).find("║C: "), 0u);
}

TEST_F(FileSelector, FirstLetterJumpsWithinDirectoriesAndFiles) {
  MakeFile("alpha.gif");
  MakeFile("kappa.gif");
  MakeFile("zeta.gif");
  struct Case {
    const char* keys;
    const char* result;
  };
  for (const Case& c :
       {Case{"k{Enter}", "T:\\KAPPA.GIF"}, Case{"L{Enter}", "T:\\ZETA.GIF"},
        Case{"{End}K{Enter}", "T:\\KAPPA.GIF"}, Case{"{End}a{Enter}", "T:\\ALPHA.GIF"},
        Case{"Z{Enter}", "T:\\ZETA.GIF"}, Case{"9{Enter}", "T:\\ALPHA.GIF"}}) {
    ui::LastHighlight = ui::kForgetHighlight;
    EXPECT_EQ(Select(Params("T:\\*.GIF"), c.keys), c.result) << c.keys;
  }
}

TEST_F(FileSelector, DirectoriesDrivesAndTheParentByKey) {
  MakeDir("sub/deeper");
  MakeFile("sub/inner.tif");
  MakeFile("top.tif");
  std::filesystem::create_directories(Temp() / "elsewhere");
  // Enter on the directory SUB (highlight moved up from the first file).
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{Up}{Enter}{Enter}"), "T:\\SUB\\INNER.TIF");
  // In SUB: ".", "..", DEEPER, then INNER.TIF; "-" goes back up.
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\SUB\\*.TIF"), "-{Enter}"), "T:\\TOP.TIF");
  // "-" in a root does nothing.
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "-{Enter}"), "T:\\TOP.TIF");
  // "." gives the directory itself.
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\SUB\\"), "{Home}{Down}{Down}{Down}{Down}{Enter}"), "T:\\SUB");
  // Ctrl-W changes to drive W:; a missing directory falls back to the current one.
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\NOWHERE\\*.TIF"), "{Ctrl-W}{End}{Enter}{Esc}"), "");
  EXPECT_EQ(Pc().Dos().CurrentDrive(), 'W' - 'A');
  EXPECT_EQ(Pc().Dos().CurrentDir(0).value, "ELSED19D");
  // A directory spec without a mask lists everything in it.
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\SUB"), "{End}{Enter}"), "T:\\SUB\\INNER.TIF");
}

TEST_F(FileSelector, TwoMarkedFilesComeBackAsAListFileThatHoldsBothPaths) {
  MakeFile("one.tif");
  MakeFile("two.tif");
  MakeFile("three.tif");
  std::string s0 = Snap();
  std::string result = Select(Params("T:\\*.TIF"), "  " + s0 + "{Enter}");
  ASSERT_EQ(result.substr(0, 4), "@W:\\");
  std::vector<std::string> lines;
  ASSERT_TRUE(ui::ReadTextLines(result.substr(1), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"T:\\ONE.TIF", "T:\\THREE.TIF"}));
  // Marked lines show the check mark.
  EXPECT_EQ(Row(0, 6).find("║ONE      TIF√"), 0u);
  EXPECT_EQ(Row(0, 7).find("║THREE    TIF√"), 0u);
  EXPECT_EQ(Row(0, 8).find("║TWO      TIF "), 0u);

  // A mark survives a visit to another directory.
  Pc().Dos().Delete(result.substr(1));
  MakeDir("sub");
  ui::LastHighlight = ui::kForgetHighlight;
  std::string s1 = Snap();
  result = Select(Params("T:\\*.TIF"), " {Up}{Up}{Enter}-" + s1 + "{Enter}");
  EXPECT_EQ(Row(1, 7).find("║ONE      TIF√"), 0u);
  ASSERT_TRUE(ui::ReadTextLines(result.substr(1), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"T:\\ONE.TIF"}));
  std::filesystem::remove(Files() / "sub");

  // Unmarking keeps the other; Esc deletes the list.
  ui::LastHighlight = ui::kForgetHighlight;
  Pc().Dos().Delete(result.substr(1));
  result = Select(Params("T:\\*.TIF"), "  {Up}{Up} {Enter}");
  ASSERT_EQ(result[0], '@');
  ASSERT_TRUE(ui::ReadTextLines(result.substr(1), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"T:\\THREE.TIF"}));
  Pc().Dos().Delete(result.substr(1));
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "  {Esc}"), "");
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(Params("T:\\*.TIF"), " {Up} {Enter}"),
            "T:\\THREE.TIF");  // last mark off: plain pick
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));
  // Without multi-select the space bar picks the file.
  auto p = Params("T:\\*.TIF");
  p.multiSelect = false;
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(p, "{Down} "), "T:\\THREE.TIF");
}

TEST_F(FileSelector, APickedFileIsFollowedByTheNextEntryAndAnExistingFileIsTheShortcut) {
  MakeFile("a.tif");
  MakeFile("b.tif");
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{Enter}"), "T:\\A.TIF");
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{Enter}"), "T:\\B.TIF");
  EXPECT_EQ(Select(Params("T:\\*.TIF"), "{Enter}"), "T:\\B.TIF");  // the last entry stays
  EXPECT_EQ(ui::RememberedName, "T:\\B.TIF");
  // The shortcut opens no window and needs no key; the same name again gives nothing.
  EXPECT_EQ(Select(Params("T:\\A.TIF"), ""), "T:\\A.TIF");
  EXPECT_EQ(Select(Params("T:\\A.TIF"), ""), "");
  EXPECT_EQ(ui::RememberedName, "");
}

struct HandlerCall {
  std::string name;
  uint8_t key;
  bool extended;
};
std::vector<HandlerCall> calls;
std::filesystem::path deleteHost;

uint16_t CursorShape() {
  machine::Registers r;
  r.SetAH(0x03);
  machine::Machine::Current().Intr(0x10, r);
  return r.cx;
}
uint16_t shapeInHandler = 0;

void RecordingHandler(const store::PString& name, uint8_t& key, bool extended) {
  calls.push_back({name, key, extended});
  shapeInHandler = CursorShape();
  store::PutCell(1, 1, 'H', 0x4F);  // the handler may draw anywhere
  if (!deleteHost.empty()) std::filesystem::remove(deleteHost);
}

TEST_F(FileSelector, OtherKeysGoToTheHandlerAndTheDirectoryIsReadAgain) {
  MakeFile("a.tif");
  MakeFile("b.tif");
  MakeFile("c.tif");
  calls.clear();
  deleteHost = Files() / "b.tif";
  auto p = Params("T:\\*.TIF");
  p.keyHandler = RecordingHandler;
  std::string s0 = Snap();
  // F2 on B.TIF: the handler deletes it; the highlight stays in place (now C.TIF).
  EXPECT_EQ(Select(p, "{Down}{F2}" + s0 + "{Enter}"), "T:\\C.TIF");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "T:\\B.TIF");
  EXPECT_EQ(calls[0].key, '<');
  EXPECT_TRUE(calls[0].extended);
  EXPECT_EQ(Row(0, 7).find("║C        TIF"), 0u);
  EXPECT_EQ(Row(0, 1, 1, 1), "H");
  // The cursor is hidden while the selector runs and shown for the handler.
  EXPECT_NE(shapeInHandler, 0x2000);
  EXPECT_EQ(CursorShape(), shapeInHandler);

  // With marks the handler gets the list; F6 and a plain key arrive as they are.
  calls.clear();
  deleteHost.clear();
  ui::LastHighlight = ui::kForgetHighlight;
  EXPECT_EQ(Select(p, " {F6}+{Esc}"), "");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name.substr(0, 4), "@W:\\");
  EXPECT_EQ(calls[0].key, '@');
  EXPECT_EQ(calls[1].name, "T:\\C.TIF");
  EXPECT_EQ(calls[1].key, '+');
  EXPECT_FALSE(calls[1].extended);
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));
}

TEST_F(FileSelector, F1ShowsTheHelpBoxInTheCallersColoursUntilAKey) {
  MakeFile("a.tif");
  std::string s0 = Snap(), s1 = Snap();
  std::string png = (Temp() / "help.png").string();
  Select(Params("T:\\*.TIF"), "{F1}" + s0 + "{snap " + png + "}x" + s1 + "{Esc}");
  const std::vector<std::string> box = {
      "╔═══════════ Auswahlhilfe ═══════════╗", "║Markierung bewegen mit Cursortasten,║",
      "║Bild↑, Bild↓, Pos1, Ende oder       ║", "║Anfangsbuchstaben eines Dateinamens.║",
      "║Eine Verzeichnisebene höher mit [-],║", "║Laufw. wechseln mit [Strg]-A/B/C... ║",
      "║                                    ║", "║[◄─┘]: Auswahl o.k.  [Esc]: Abbruch ║",
      "║                                    ║", "║Mit der Leertaste lassen sich auch  ║",
      "║mehrere Dateien selektieren.        ║", "╚════════════════════════════════════╝",
  };
  for (size_t i = 0; i < box.size(); ++i)
    EXPECT_EQ(Row(0, 7 + static_cast<int>(i), 22, 59), box[i]) << i;
  EXPECT_EQ(Row(1, 8, 22, 44), "                       ");  // closed: the screen below is back
  // White on blue, as the caller had it; the selector is grey on black.
  machine::Frame frame;
  ASSERT_TRUE(host::ReadPng(png, frame));
  auto cell = [&frame](int col, int row) {
    return frame.pixels[static_cast<size_t>((row - 1) * 16 + 8) * static_cast<size_t>(frame.width) +
                        static_cast<size_t>((col - 1) * 9 + 4)];
  };
  EXPECT_EQ(cell(58, 13), 0x0000AAu);  // a blank inside the box
  EXPECT_EQ(cell(70, 20), 0u);         // the selector's list area
}

TEST_F(FileSelector, LongFrameTextsTickAfterThreeSecondsOfIdling) {
  MakeFile("a.tif");
  std::string s0 = Snap(), s1 = Snap(), s2 = Snap(), s3 = Snap();
  auto p = Params("T:\\*.TIF,*.PCX,*.BMP,*.DIB,*.RLE,*.GIF,*.PCD,*.JPG,*.JFF,*.TGA,*.EPS");
  Select(p, s0 + "{wait 2900}" + s1 + "{wait 200}" + s2 + "{wait 400}" + s3 + "{Esc}");
  EXPECT_EQ(Row(0, 24), "╚═ *.TIF,*.PCX,*.BMP,*.DIB,*.RLE, ═╝");
  EXPECT_EQ(Row(1, 24), Row(0, 24));
  EXPECT_EQ(Row(2, 24), "╚═ .TIF,*.PCX,*.BMP,*.DIB,*.RLE,* ═╝");
  EXPECT_EQ(Row(3, 24), "╚═ TIF,*.PCX,*.BMP,*.DIB,*.RLE,*. ═╝");
  EXPECT_EQ(Row(3, 1), "╔══════════════ T:\\ ═══════════════╗");  // short texts stay
}

class SmallHeapSelector : public SelectorTest {
 protected:
  // Room for 8 entries: the 4 drives and 4 files.
  SmallHeapSelector() : SelectorTest(28 * (1024 + 8)) {}
};

TEST_F(SmallHeapSelector, AFullListSaysSoAndStaysUsable) {
  for (const char* n : {"a.tif", "b.tif", "c.tif", "d.tif", "e.tif", "f.tif"}) MakeFile(n);
  std::string s0 = Snap();
  EXPECT_EQ(Select(Params("T:\\*.TIF"), s0 + "x{End}{Enter}"), "T:\\D.TIF");
  EXPECT_NE(Row(0, 12, 1, 80).find("Nicht genügend Speicher"), std::string::npos);
}

TEST_F(FileSelector, AWrongSortKeyEndsTheProgram) {
  auto p = Params();
  p.sortKey = 'X';
  int code = 0;
  Select(p, "", &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(Pc().Adapter().TextLines()[0].find("Falsche Sortieroption X"), std::string::npos);
}

TEST_F(FileSelector, AnEndWhileOpenClosesTheWindowAndSaysWhy) {
  MakeFile("a.tif");
  store::PutCell(60, 10, 'Q', 0x07);
  int code = 0;
  Select(Params("T:\\*.TIF"), "", &code);
  EXPECT_EQ(code, 3);
  std::vector<std::string> screen = Pc().Adapter().TextLines();
  EXPECT_EQ(cp437::FromUtf8(screen[9])[59], 'Q');
  bool said = false;
  for (const std::string& line : screen)
    said |= line.find("Programm wurde vom Benutzer abgebrochen.") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
