/*
 * Checks directory searches through FindFirst and FindNext on a small host tree seen as D:\PICS.
 * The tree is made after the machine has booted, and a helper runs one search to its end, checks
 * the code it stops with and returns names with attributes. The tests cover attribute masks, the
 * size, date and time in the record, error codes, and two searches under way at once. Each
 * FindNext continues the search of the record it is given.
 */
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <map>
#include <string>

#include "machine/dos_fixture.h"

namespace machine {
namespace {

class DosFindTest : public DosFixture {
 protected:
  void SetUp() override {
    // The base call comes first because it sets root_, from which Host and the MakeHost helpers
    // build their paths.
    DosFixture::SetUp();
    MakeHostFile("pics/Holiday Photo.jpeg", "0123456789");
    MakeHostFile("pics/README.txt", "abc");
    MakeHostFile("pics/.thumbs", "t");
    MakeHostFile("pics/Makefile", "m");
    MakeHostDir("pics/Sub Folder");
    MakeHostDir("pics/old");
    MakeHostFile("pics/locked.dat", "l");
    chmod(Host("pics/locked.dat").c_str(), 0444);
  }

  // Name -> attribute of everything a search finds.
  std::map<std::string, uint8_t> Find(const std::string& pattern, uint8_t mask) {
    std::map<std::string, uint8_t> found;
    FindRecord rec;
    uint16_t e = Dos().FindFirst(pattern, mask, rec);
    for (; e == kDosOk; e = Dos().FindNext(rec)) found[rec.name] = rec.attribute;
    // e still holds the code that ended the loop: from FindFirst if nothing matched, otherwise
    // from FindNext. A pattern in a missing directory fails here, since that gives
    // kDosPathNotFound.
    EXPECT_EQ(e, found.empty() ? kDosFileNotFound : kDosNoMoreFiles) << pattern;
    return found;
  }
};

TEST_F(DosFindTest, TheMaskSelectsHiddenAndDirectoriesAndNormalFilesAlways) {
  using Found = std::map<std::string, uint8_t>;
  Found files = {{"HOLI2EB4.JPG", kAttrArchive},
                 {"README.TXT", kAttrArchive},
                 {"MAKEFILE", kAttrArchive},
                 {"LOCKED.DAT", kAttrArchive | kAttrReadOnly}};
  EXPECT_EQ(Find("D:\\PICS\\*.*", 0), files);
  EXPECT_EQ(Find("D:\\PICS\\*.*", kAttrReadOnly | kAttrArchive), files);

  Found withHidden = files;
  withHidden["THUMD748"] = kAttrHidden | kAttrArchive;
  EXPECT_EQ(Find("D:\\PICS\\*.*", kAttrHidden), withHidden);

  Found withDirs = files;
  withDirs["."] = kAttrDirectory;
  withDirs[".."] = kAttrDirectory;
  withDirs["SUBFA1AD"] = kAttrDirectory;
  withDirs["OLD"] = kAttrDirectory;
  EXPECT_EQ(Find("D:\\PICS\\*.*", kAttrDirectory), withDirs);

  // "*" without an extension finds only names without one (and the dots).
  EXPECT_EQ(Find("D:\\PICS\\*", kAttrDirectory), (Found{{".", kAttrDirectory},
                                                        {"..", kAttrDirectory},
                                                        {"MAKEFILE", kAttrArchive},
                                                        {"SUBFA1AD", kAttrDirectory},
                                                        {"OLD", kAttrDirectory}}));
  // The root has no dot entries.
  auto root = Find("D:\\*.*", kAttrDirectory);
  EXPECT_EQ(root.count("."), 0u);
  EXPECT_EQ(root.count("PICS"), 1u);
}

TEST_F(DosFindTest, FoundNamesOpenAgainAndTheRecordDescribesTheFile) {
  struct tm when = {};
  when.tm_year = 2001 - 1900;
  when.tm_mon = 7;
  when.tm_mday = 9;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  when.tm_isdst = -1;
  // mktime takes the fields as local time, and tm_isdst of -1 lets it work out daylight saving, so
  // the record is expected to show local time.
  struct utimbuf times = {mktime(&when), mktime(&when)};
  utime(Host("pics/Holiday Photo.jpeg").c_str(), &times);

  ASSERT_EQ(Dos().ChangeDir("D:\\PICS"), kDosOk);
  FindRecord rec;
  ASSERT_EQ(Dos().FindFirst("*.JPG", 0, rec), kDosOk);
  EXPECT_STREQ(rec.name, "HOLI2EB4.JPG");
  EXPECT_EQ(rec.size, 10u);
  // The year counts from 1980 and sits above bit 9, the month above bit 5: 21 << 9 | 8 << 5 | 9 =
  // 11017. tm_mon was 7 for the same month because it counts from 0.
  EXPECT_EQ(rec.date, (2001 - 1980) << 9 | 8 << 5 | 9);
  EXPECT_EQ(rec.time, 13 << 11 | 45 << 5 | 15);  // seconds in two-second steps
  EXPECT_EQ(Dos().FindNext(rec), kDosNoMoreFiles);

  for (const char* pattern : {"D:\\PICS\\*.*", "D:\\PICS\\*"}) {
    FindRecord r;
    uint8_t mask = kAttrHidden | kAttrDirectory;
    for (uint16_t e = Dos().FindFirst(pattern, mask, r); e == kDosOk; e = Dos().FindNext(r)) {
      std::string path = std::string("D:\\PICS\\") + r.name;
      if (r.attribute & kAttrDirectory) {
        EXPECT_EQ(Dos().ChangeDir(path), kDosOk) << r.name;
        EXPECT_EQ(Dos().ChangeDir("D:\\PICS"), kDosOk);
        continue;
      }
      auto h = Dos().Open(path, kOpenRead);
      EXPECT_TRUE(h.Ok()) << r.name;
      // The largest file in the tree has 10 bytes, so one read into 16 bytes returns the whole
      // file and its count can be compared with the size.
      char buffer[16];
      EXPECT_EQ(Dos().Read(h.value, buffer, sizeof buffer).value, r.size) << r.name;
      Dos().Close(h.value);
    }
  }
}

TEST_F(DosFindTest, ErrorsForMissingPathsAndNoMatches) {
  FindRecord rec;
  EXPECT_EQ(Dos().FindFirst("D:\\NODIR\\*.*", 0, rec), kDosPathNotFound);
  EXPECT_EQ(Dos().FindFirst("Q:\\*.*", 0, rec), kDosPathNotFound);
  EXPECT_EQ(Dos().FindFirst("D:\\PICS\\*.XYZ", 0, rec), kDosFileNotFound);
  EXPECT_EQ(Dos().FindFirst("D:\\PICS\\OLD", 0, rec),
            kDosFileNotFound);  // a directory, not asked for
  ASSERT_EQ(Dos().FindFirst("D:\\PICS\\OLD", kAttrDirectory, rec), kDosOk);
  EXPECT_EQ(rec.attribute, kAttrDirectory);
  EXPECT_EQ(Dos().FindNext(rec), kDosNoMoreFiles);
  EXPECT_EQ(Dos().FindNext(rec), kDosNoMoreFiles);
  FindRecord garbage;
  // A record that FindFirst never filled must simply end the search.
  for (auto& b : garbage.reserved) b = 0xA5;
  EXPECT_EQ(Dos().FindNext(garbage), kDosNoMoreFiles);
}

TEST_F(DosFindTest, SearchesRunSideBySide) {
  FindRecord outer, inner;
  ASSERT_EQ(Dos().FindFirst("D:\\PICS\\*.*", kAttrDirectory, outer), kDosOk);
  std::map<std::string, int> outerNames;
  int innerRuns = 0;
  do {
    outerNames[outer.name]++;
    int count = 0;
    for (uint16_t e = Dos().FindFirst("D:\\PICS\\*.TXT", 0, inner); e == kDosOk;
         e = Dos().FindNext(inner))
      ++count;
    EXPECT_EQ(count, 1);
    ++innerRuns;
  } while (Dos().FindNext(outer) == kDosOk);
  // Four normal files, two directories and the two dot entries; .thumbs is missing because the
  // mask lacks the hidden bit. Eight runs for eight distinct names also show that no entry came
  // twice.
  EXPECT_EQ(outerNames.size(), 8u);
  EXPECT_EQ(innerRuns, 8);
}

TEST_F(DosFindTest, TheVolumeLabelAloneWhenOnlyItIsAsked) {
  FindRecord rec;
  ASSERT_EQ(Dos().FindFirst("D:\\*.*", kAttrVolume, rec), kDosOk);
  EXPECT_EQ(rec.attribute, kAttrVolume);
  EXPECT_EQ(Dos().FindNext(rec), kDosNoMoreFiles);
  // PICS holds normal files, but the volume bit alone does not select them.
  EXPECT_EQ(Dos().FindFirst("D:\\PICS\\*.*", kAttrVolume, rec), kDosFileNotFound);
}

}  // namespace
}  // namespace machine
