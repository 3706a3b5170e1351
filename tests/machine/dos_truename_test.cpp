// Int 21h function 60h: one canonical name for every spelling of an entry,
// so that a program can tell that two paths are the same file.
#include <filesystem>
#include <string>

#include "machine/dos_fixture.h"

namespace machine {
namespace {

// E: is the folder PICS of D: under another letter; LINK in D: leads there.
class DosTrueNameTest : public DosFixture {
 protected:
  MachineConfig Config() override {
    MachineConfig c = DosFixture::Config();
    c.drives['E'] = root_ + "/pics";
    return c;
  }
  void SetUp() override {
    char pattern[] = "/tmp/quoll-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    MakeHostFile("pics/a.tif");
    MakeHostFile("pics/b.tif");
    std::filesystem::create_directory_symlink(root_ + "/pics", root_ + "/link");
    Boot();
  }
  std::string TrueName(const std::string& path) {
    auto r = Dos().TrueName(path);
    EXPECT_TRUE(r.Ok()) << path << ": error " << r.error;
    return r.value;
  }
};

TEST_F(DosTrueNameTest, EverySpellingOfOneFileGivesOneName) {
  const std::string a = TrueName("E:\\A.TIF");
  // Named under the drive that maps its host folder most closely.
  EXPECT_EQ(a, "E:\\A.TIF");
  for (const char* spelling :
       {"D:\\PICS\\a.tif", "d:\\pics\\..\\PICS\\.\\A.TIF", "D:\\LINK\\A.TIF", "e:a.tif"})
    EXPECT_EQ(TrueName(spelling), a) << spelling;
  EXPECT_NE(TrueName("E:\\B.TIF"), a);
}

TEST_F(DosTrueNameTest, ANameNotYetThereAndItsDirectoryAnswerToo) {
  EXPECT_EQ(TrueName("E:\\NEU.TIF"), TrueName("D:\\LINK\\neu.tif"));
  EXPECT_EQ(TrueName("D:\\PICS"), "E:\\");
  EXPECT_EQ(Dos().TrueName("D:\\GONE\\A.TIF").error, kDosPathNotFound);
}

}  // namespace
}  // namespace machine
