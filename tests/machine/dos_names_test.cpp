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
    auto pattern = dosnames::PatternToFcb(dosnames::NormalizeComponent(c.pattern, true));
    EXPECT_EQ(dosnames::FcbMatches(pattern, dosnames::ToFcb(c.name)), c.match)
        << c.pattern << " " << c.name;
  }
}

TEST(DosNameTest, ProgramNamesAreCutAndCheckedAsDosDoes) {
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
  std::set<std::string> expected = {"README.TXT",
                                    "HOLIDA~1.JPG",
                                    "HOLIDA~2.JPG",
                                    "URLAUB.JPG",
                                    "SCAN.TIF",
                                    "BILD.JFF",
                                    "ARCHIV~1.GZ",
                                    "GR\x9A\xE1"
                                    "E.TXT",
                                    "__~1.TXT",
                                    "A_B~1.TXT",
                                    "PROFIL~1",
                                    "BAD_NA~1.TXT"};
  EXPECT_EQ(names, expected);
  // "Holiday Party" sorts before "Holiday Photo" in byte order.
  auto h = Dos().Open("D:\\holida~1.jpg", kOpenRead);
  ASSERT_TRUE(h.Ok());
  Dos().Close(h.value);
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDA~1.JPG"), Host("Holiday Party.jpg"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\gr\x81\xE1"
                                "e.txt"),
            Host("Grüße.txt"));
}

TEST_F(DosNamesTest, FittingNamesWinAndCaseTwinsGetAliases) {
  MakeHostFile("URLAUB.JPG", "upper");
  MakeHostFile("urlaub.jpg", "lower");
  MakeHostFile("Urlaub.jpeg", "long");
  std::set<std::string> names;
  for (auto& n : Find(Dos(), "D:\\URLAUB*.*", 0)) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{"URLAUB.JPG", "URLAUB~1.JPG", "URLAUB~2.JPG"}));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLAUB.JPG"), Host("URLAUB.JPG"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLAUB~1.JPG"), Host("Urlaub.jpeg"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\URLAUB~2.JPG"), Host("urlaub.jpg"));
}

TEST_F(DosNamesTest, AliasesStayForTheRunAndRepeatOnANewMachine) {
  MakeHostFile("Holiday Photo.jpg", "photo");
  auto first = Find(Dos(), "D:\\*.JPG", 0);
  ASSERT_EQ(first, std::vector<std::string>{"HOLIDA~1.JPG"});
  // A newcomer that sorts first does not take the name away during the run.
  MakeHostFile("Holiday Party.jpg", "party");
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDA~1.JPG"), Host("Holiday Photo.jpg"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDA~2.JPG"), Host("Holiday Party.jpg"));
  // A second machine over the same directory gives the same names each time.
  Boot();
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDA~1.JPG"), Host("Holiday Party.jpg"));
  Boot();
  EXPECT_EQ(Dos().DosPathToHost("D:\\HOLIDA~1.JPG"), Host("Holiday Party.jpg"));
}

TEST_F(DosNamesTest, HostPathsAndDosPathsConvertBothWays) {
  MakeHostFile("My Pictures/Holiday Photo.jpeg");
  EXPECT_EQ(Dos().HostPathToDos(Host("My Pictures/Holiday Photo.jpeg")),
            "D:\\MYPICT~1\\HOLIDA~1.JPG");
  EXPECT_EQ(Dos().HostPathToDos(Host("My Pictures")), "D:\\MYPICT~1");
  EXPECT_EQ(Dos().HostPathToDos(root_), "D:\\");
  EXPECT_EQ(Dos().HostPathToDos("My Pictures/./x/../Holiday Photo.jpeg"),
            "D:\\MYPICT~1\\HOLIDA~1.JPG");
  // Not there yet: the name DOS would make.
  EXPECT_EQ(Dos().HostPathToDos(Host("new.tif")), "D:\\NEW.TIF");
  EXPECT_EQ(Dos().HostPathToDos("/usr"), "C:\\USR");
  EXPECT_EQ(Dos().DosPathToHost("D:\\MYPICT~1\\OUT.PCX"), Host("My Pictures/out.pcx"));
  EXPECT_EQ(Dos().DosPathToHost("D:\\NOWHERE\\OUT.PCX"), "");
  EXPECT_EQ(Dos().DosPathToHost("C:\\"), "/");
}

}  // namespace
}  // namespace machine
