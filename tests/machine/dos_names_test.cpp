/*
 * Checks how host file names and DOS 8.3 names map onto each other. Two tests call the dosnames
 * functions directly, for wildcard matching and for names as a program passes them; the others
 * create host files, then search for them or convert paths in both directions. A name that fits in
 * 8.3 form is kept, and one that does not, or whose short form is taken, gets a hashed alias. Boot
 * puts a new machine over the same directory to show that aliases outlast a run.
 */
#include <set>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/dos_fixture.h"
#include "machine/dos_names.h"

namespace machine {
namespace {

using DosNamesTest = DosFixture;

// All 8.3 names a search with the pattern and mask finds.
std::vector<std::string> Find(DosServices& dos, const std::string& pattern, uint8_t mask) {
  std::vector<std::string> names;
  FindRecord rec;
  // Names stay in search order, which callers comparing with a vector rely on. Any error ends the
  // loop, so a missing path and a search without matches both give an empty list.
  for (uint16_t e = dos.FindFirst(pattern, mask, rec); e == kDosOk; e = dos.FindNext(rec))
    names.push_back(rec.name);
  return names;
}

TEST(DosWildcardTest, MatchesAsDosDoesOnTheElevenCharacterForm) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},      {"*.*", "MAKEFILE", true},
      {"*", "MAKEFILE", true},          {"*", "README.TXT", false},
      {"*.", "MAKEFILE", true},         {"*.", "README.TXT", false},
      {"*.TXT", "README.TXT", true},    {"*.TXT", "README.TX", false},
      {"R?ADME.*", "README.DOC", true}, {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},       {"A?.TXT", "ABC.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},  // text after '*' in a field is ignored
      {"????????.???", "X", true},      {"*.J?G", "PIC.JPG", true},
      {"*.J?G", "PIC.JG", false},
  };
  for (const Case& c : cases) {
    // Both sides become eight name and three extension characters padded with blanks. "A?.TXT"
    // matches "A.TXT" because '?' accepts a blank, while "*.J?G" misses "PIC.JG" because its last
    // G meets one.
    auto pattern = dosnames::PatternToFcb(dosnames::NormalizeComponent(c.pattern, true));
    EXPECT_EQ(dosnames::FcbMatches(pattern, dosnames::ToFcb(c.name)), c.match)
        << c.pattern << " " << c.name;
  }
}

TEST(DosNameTest, ProgramNamesAreCutAndCheckedAsDosDoes) {
  // A name from a program is just cut at eight and three characters, giving JPE; a host file
  // ending in .jpeg is listed as JPG instead.
  EXPECT_EQ(dosnames::NormalizeComponent("holidaypicture.jpeg"), "HOLIDAYP.JPE");
  EXPECT_EQ(dosnames::NormalizeComponent("a.b.c"), "");
  EXPECT_EQ(dosnames::NormalizeComponent("a b.txt"), "");
  EXPECT_EQ(dosnames::NormalizeComponent("*.txt"), "");
  EXPECT_EQ(dosnames::NormalizeComponent("*.txt", true), "*.TXT");
  EXPECT_EQ(dosnames::NormalizeComponent("\x84rger.txt"), "\x8ERGER.TXT");  // ä becomes Ä
}

TEST_F(DosNamesTest, HostNamesShowAsShortNamesAndAliases) {
  for (const char* name :
       {"readme.TXT", "Holiday Photo.jpg", "Holiday Party.jpg", "Urlaub.jpeg", "scan.tiff",
        "Bild.jfif", "archive.tar.gz", "Grüße.txt", "日本.txt", "a+b.txt", ".profile"}) {
    MakeHostFile(name);
  }
  MakeHostFile(std::string("bad\xFF") + "name.txt");
  std::set<std::string> names;
  for (auto& n : Find(Dos(), "D:\\*.*", kAttrHidden)) names.insert(n);
  // An alias is up to four characters of the stem and four hex digits of a
  // hash of the whole name; these are fixed, since saved lists name them.
  std::set<std::string> expected = {"README.TXT",
                                    "HOLI00BF.JPG",
                                    "HOLI2EAD.JPG",
                                    "URLAUB.JPG",
                                    "SCAN.TIF",
                                    "BILD.JFF",
                                    "ARCHB129.GZ",
                                    "GR\x9A\xE1"
                                    "E.TXT",
                                    "__33C9.TXT",
                                    "A_BDE17.TXT",
                                    "PROF6839",
                                    "BAD_23E6.TXT"};
  // In "a+b.txt" the plus turns into an underscore, so the alias is A_B and the digits DE17.
  // "scan.tiff" needs no digits, since only its extension has to shrink.
  EXPECT_EQ(names, expected);
  auto h = Dos().Open("D:\\holi2ead.jpg", kOpenRead);
  ASSERT_TRUE(h.Ok());
  Dos().Close(h.value);
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLI2EAD.JPG"), Host("Holiday Party.jpg"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLI00BF.JPG"), Host("Holiday Photo.jpg"));
  // The literal is split because the following e is a hex digit and would be read as part of \xE1.
  // \x81 is the small ü of code page 437, so the lookup must fold case beyond ASCII.
  EXPECT_EQ(Dos().DosPathToHost("D:\\gr\x81\xE1"
                                "e.txt"),
            Host("Grüße.txt"));
}

TEST_F(DosNamesTest, FittingNamesWinAndCaseTwinsGetAliases) {
  // This name and the next differ only in case, so the test needs a host file system that keeps
  // them as two files.
  MakeHostFile("URLAUB.JPG", "upper");
  MakeHostFile("urlaub.jpg", "lower");
  MakeHostFile("Urlaub.jpeg", "long");
  std::set<std::string> names;
  for (auto& n : Find(Dos(), "D:\\URLA*.*", 0)) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{"URLAUB.JPG", "URLA468B.JPG", "URLA943D.JPG"}));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLAUB.JPG"), Host("URLAUB.JPG"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLA468B.JPG"), Host("Urlaub.jpeg"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLA943D.JPG"), Host("urlaub.jpg"));
}

TEST_F(DosNamesTest, AnAliasDependsOnItsOwnNameAloneWhateverElseComesAndGoes) {
  MakeHostFile("holiday picture.tiff", "first");
  ASSERT_EQ(Find(Dos(), "D:\\*.TIF", 0), std::vector<std::string>{"HOLIB0E0.TIF"});
  // A newcomer that sorts first, in this run and on a new machine, and the
  // removal of another file: the alias stays.
  MakeHostFile("holiday picture 2023.tiff", "second");
  MakeHostFile("holiday.tif", "fits");
  // The first pass asks the machine that already listed the directory, the second a freshly booted
  // one, so an alias that hung on cached state or on creation order would show up.
  for (int boot = 0; boot < 2; ++boot) {
    EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIB0E0.TIF"), Host("holiday picture.tiff"));
    EXPECT_EQ(Dos().DosPathToHost("D:\\HOLI064C.TIF"), Host("holiday picture 2023.tiff"));
    EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDAY.TIF"), Host("holiday.tif"));
    Boot();
  }
  std::filesystem::remove(Host("holiday picture 2023.tiff"));
  Boot();
  EXPECT_EQ(Find(Dos(), "D:\\HOLI*.TIF", 0),
            (std::vector<std::string>{"HOLIB0E0.TIF", "HOLIDAY.TIF"}));
}

TEST_F(DosNamesTest, AnAliasThatIsTakenMovesOnToTheNextProbe) {
  // A file whose own 8.3 name is the alias another name hashes to keeps it.
  MakeHostFile("HOLIB0E0.TIF", "fits");
  MakeHostFile("holiday picture.tiff", "long");
  const std::string probed = dosnames::MakeAlias(dosnames::AliasBasisOf("holiday picture.tiff"),
                                                 "holiday picture.tiff", 1);
  // If both probes gave the same name, the two lookups below would contradict each other.
  EXPECT_NE(probed, "HOLIB0E0.TIF");
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIB0E0.TIF"), Host("HOLIB0E0.TIF"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\" + probed), Host("holiday picture.tiff"));
}

TEST_F(DosNamesTest, HostPathsAndDosPathsConvertBothWays) {
  MakeHostFile("My Pictures/Holiday Photo.jpeg");
  EXPECT_EQ(Dos().HostPathToDos(Host("My Pictures/Holiday Photo.jpeg")),
            "D:\\MYPIC2A9\\HOLI2EB4.JPG");
  EXPECT_EQ(Dos().HostPathToDos(Host("My Pictures")), "D:\\MYPIC2A9");
  EXPECT_EQ(Dos().HostPathToDos(root_), "D:\\");
  // A relative path starts at currentHostDir, which the fixture sets to root_. No folder x exists,
  // so "x/.." has to cancel out without it.
  EXPECT_EQ(Dos().HostPathToDos("My Pictures/./x/../Holiday Photo.jpeg"),
            "D:\\MYPIC2A9\\HOLI2EB4.JPG");
  // Not there yet: the name DOS would make.
  EXPECT_EQ(Dos().HostPathToDos(Host("new.tif")), "D:\\NEW.TIF");
  EXPECT_EQ(Dos().HostPathToDos("/usr"), "C:\\USR");
  // The folder must exist and is found by its alias, but the file need not: a name not found there
  // comes back in lower case. With the folder missing too, the result is empty.
  EXPECT_EQ(Dos().DosPathToHost("D:\\MYPIC2A9\\OUT.PCX"), Host("My Pictures/out.pcx"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\NOWHERE\\OUT.PCX"), "");
  EXPECT_EQ(Dos().DosPathToHost("C:\\"), "/");
}

}  // namespace
}  // namespace machine
