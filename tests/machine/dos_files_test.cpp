/*
 * Drives the DOS file calls on a temporary host directory mapped as D: and checks both sides, the
 * result the program gets and the file left on the host. Calls that yield a value return it
 * together with an error code, and Ok() tells which one counts; the others return the error code
 * directly. Where written contents are compared on the host, the handle is closed first. Position
 * and access belong to the open handle, so they outlast a deleted name and are shared by
 * duplicates.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "machine/dos_fixture.h"

namespace machine {
namespace {

using DosFilesTest = DosFixture;

// Makes a single Read of up to count bytes and cuts the buffer to what arrived, so an empty string
// means the end of the file. A failed read is recorded as a test failure, but the test goes on.
std::string ReadAll(DosServices& dos, uint16_t h, uint32_t count) {
  std::string buffer(count, '\0');
  auto r = dos.Read(h, buffer.data(), count);
  EXPECT_TRUE(r.Ok());
  buffer.resize(r.value);
  return buffer;
}

TEST_F(DosFilesTest, CreatedFileIsLowerCaseOnTheHostAndReadsBack) {
  auto h = Dos().Create("D:\\NEWFILE.TXT");
  ASSERT_TRUE(h.Ok()) << h.error;
  EXPECT_GE(h.value, 5);  // 0-4 are the standard handles
  auto w = Dos().Write(h.value, "hello world", 11);
  EXPECT_EQ(w.value, 11u);
  EXPECT_EQ(Dos().Close(h.value), kDosOk);
  EXPECT_EQ(ReadHostFile("newfile.txt"), "hello world");
  // Host names are case-sensitive, so this shows that the file was created in lower case only.
  EXPECT_FALSE(HostExists("NEWFILE.TXT"));

  // Opened again in any case, relative to the current directory.
  auto o = Dos().Open("newFile.txt", kOpenRead);
  ASSERT_TRUE(o.Ok());
  EXPECT_EQ(ReadAll(Dos(), o.value, 100), "hello world");
  EXPECT_EQ(Dos().Close(o.value), kDosOk);
  // The first Close freed the number, so a second one is refused.
  EXPECT_EQ(Dos().Close(o.value), kDosInvalidHandle);
}

TEST_F(DosFilesTest, CreateTruncatesAndCreateNewRefusesAnExistingFile) {
  MakeHostFile("data.bin", "0123456789");
  auto h = Dos().Create("D:\\DATA.BIN");
  ASSERT_TRUE(h.Ok());
  Dos().Close(h.value);
  // Create alone empties an existing file; nothing has been written through the handle.
  EXPECT_EQ(ReadHostFile("data.bin"), "");
  EXPECT_EQ(Dos().CreateNew("D:\\DATA.BIN").error, kDosFileExists);
  auto n = Dos().CreateNew("D:\\OTHER.BIN");
  ASSERT_TRUE(n.Ok());
  Dos().Close(n.value);
  EXPECT_TRUE(HostExists("other.bin"));
}

TEST_F(DosFilesTest, ErrorsAsDosGivesThem) {
  MakeHostFile("secret.txt", "no");
  chmod(Host("secret.txt").c_str(), 0);
  MakeHostFile("locked.txt", "ro");
  chmod(Host("locked.txt").c_str(), 0444);
  MakeHostDir("sub");
  // Each row is one failing Open. A missing last name gives file not found, while a missing or
  // unusable directory or drive before it gives path not found. Access mode 3 lies beyond read,
  // write and read-write (0 to 2) and is refused as a mode.
  struct Case {
    const char* path;
    uint8_t mode;
    uint16_t error;
  } cases[] = {
      {"D:\\MISSING.TXT", kOpenRead, kDosFileNotFound},
      {"D:\\NODIR\\FILE.TXT", kOpenRead, kDosPathNotFound},
      {"D:\\SECRET.TXT\\X", kOpenRead, kDosPathNotFound},  // a file is no directory
      {"Z:\\FILE.TXT", kOpenRead, kDosPathNotFound},       // no such drive
      {"D:\\SECRET.TXT", kOpenRead, kDosAccessDenied},
      {"D:\\LOCKED.TXT", kOpenReadWrite, kDosAccessDenied},
      {"D:\\SUB", kOpenRead, kDosAccessDenied},  // a directory opened as a file
      {"D:\\*.TXT", kOpenRead, kDosFileNotFound},
      {"D:\\LOCKED.TXT", 3, kDosInvalidAccessCode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dos().Open(c.path, c.mode).error, c.error) << c.path;
  }
  auto ro = Dos().Open("D:\\LOCKED.TXT", kOpenRead);
  ASSERT_TRUE(ro.Ok());
  // The open succeeded for reading, so here the refusal comes from the handle's access mode.
  EXPECT_EQ(Dos().Write(ro.value, "x", 1).error, kDosAccessDenied);
  EXPECT_EQ(Dos().Create("D:\\LOCKED.TXT").error, kDosAccessDenied);
  EXPECT_EQ(Dos().Create("D:\\NODIR\\NEW.TXT").error, kDosPathNotFound);
  // Handle 200 has a place in the table but is not open, and 255 lies just past the last handle,
  // 254. Both get the same error.
  EXPECT_EQ(Dos().Read(200, nullptr, 0).error, kDosInvalidHandle);
  EXPECT_EQ(Dos().Write(255, "x", 1).error, kDosInvalidHandle);
}

TEST_F(DosFilesTest, SeekAndReadAtAndPastTheEnd) {
  MakeHostFile("ten.bin", "0123456789");
  auto h = Dos().Open("D:\\TEN.BIN", kOpenReadWrite);
  ASSERT_TRUE(h.Ok());
  // Three bytes before the end of ten is position 7, which leaves "789" to read.
  EXPECT_EQ(Dos().Seek(h.value, -3, SeekOrigin::kEnd).value, 7u);
  EXPECT_EQ(ReadAll(Dos(), h.value, 10), "789");
  EXPECT_EQ(ReadAll(Dos(), h.value, 10), "");  // at the end: 0 bytes, no error
  EXPECT_EQ(Dos().Seek(h.value, 0, SeekOrigin::kCurrent).value, 10u);
  // Beyond the end is allowed; reading there gives nothing, writing there
  // extends the file with zeros.
  EXPECT_EQ(Dos().Seek(h.value, 5, SeekOrigin::kEnd).value, 15u);
  EXPECT_EQ(ReadAll(Dos(), h.value, 4), "");
  EXPECT_EQ(Dos().Write(h.value, "!", 1).value, 1u);
  // The write at 15 made the file 16 bytes long: ten digits, five zeros for the gap and the new
  // byte.
  EXPECT_EQ(Dos().Seek(h.value, 0, SeekOrigin::kEnd).value, 16u);
  // 16 - 20 would put the position before the start of the file, so the call fails and moves
  // nothing.
  EXPECT_EQ(Dos().Seek(h.value, -20, SeekOrigin::kCurrent).error, kDosInvalidFunction);
  EXPECT_EQ(Dos().Seek(h.value, 0, SeekOrigin::kCurrent).value, 16u);  // unchanged
  Dos().Close(h.value);
  // The length is given because the text contains zero bytes, at which a plain C string would end.
  EXPECT_EQ(ReadHostFile("ten.bin"), std::string("0123456789\0\0\0\0\0!", 16));
}

TEST_F(DosFilesTest, WritingNothingTruncatesAtThePosition) {
  MakeHostFile("cut.bin", "0123456789");
  auto h = Dos().Open("D:\\CUT.BIN", kOpenWrite);
  ASSERT_TRUE(h.Ok());
  Dos().Seek(h.value, 4, SeekOrigin::kStart);
  // In DOS a write of zero bytes sets the file size to the current position, so the six bytes from
  // position 4 on are cut off.
  auto w = Dos().Write(h.value, "", 0);
  EXPECT_TRUE(w.Ok());
  EXPECT_EQ(w.value, 0u);
  Dos().Close(h.value);
  EXPECT_EQ(ReadHostFile("cut.bin"), "0123");
}

TEST_F(DosFilesTest, DuplicateSharesThePosition) {
  MakeHostFile("dup.bin", "abcdef");
  auto h = Dos().Open("D:\\DUP.BIN", kOpenRead);
  auto d = Dos().Duplicate(h.value);
  ASSERT_TRUE(d.Ok());
  EXPECT_NE(d.value, h.value);
  EXPECT_EQ(ReadAll(Dos(), h.value, 2), "ab");
  // The read through the first handle moved the shared position to 2, so the copy goes on with
  // "cd".
  EXPECT_EQ(ReadAll(Dos(), d.value, 2), "cd");
  Dos().Close(h.value);
  EXPECT_EQ(ReadAll(Dos(), d.value, 2), "ef");  // still open through the copy
}

TEST_F(DosFilesTest, HandleTableHoldsAtMost255) {
  MakeHostFile("many.bin");
  int opened = 0;
  uint16_t last = 0;
  // Opens the same file until the table is full; the error ends the loop.
  for (;;) {
    auto h = Dos().Open("D:\\MANY.BIN", kOpenRead);
    if (!h.Ok()) {
      EXPECT_EQ(h.error, kDosTooManyOpenFiles);
      break;
    }
    last = h.value;
    ++opened;
  }
  // Handles 0 to 4 are taken from the start, so 250 opens succeed and receive the numbers 5 to
  // 254.
  EXPECT_EQ(opened, 255 - 5);
  EXPECT_EQ(last, 254);
  EXPECT_EQ(Dos().Close(last), kDosOk);
  // Closing one handle makes room for exactly the open that failed before.
  EXPECT_TRUE(Dos().Open("D:\\MANY.BIN", kOpenRead).Ok());
}

TEST_F(DosFilesTest, HostDescriptorsCloseWhenTheMachineEnds) {
  // Listing /proc/self/fd opens a descriptor of its own, but it does so in each count and drops
  // out of the comparison.
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  MakeHostFile("f.bin");
  auto before = openDescriptors();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Dos().Open("D:\\F.BIN", kOpenRead).Ok());
  EXPECT_EQ(openDescriptors(), before + 20);
  // Destroying the machine has to close the 20 files, as the test closes none of them.
  machine_.reset();
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DosFilesTest, DeleteEvenWhileOpenAndItsErrors) {
  MakeHostFile("gone.txt", "still readable");
  auto h = Dos().Open("D:\\GONE.TXT", kOpenRead);
  ASSERT_TRUE(h.Ok());
  EXPECT_EQ(Dos().Delete("D:\\GONE.TXT"), kDosOk);
  EXPECT_FALSE(HostExists("gone.txt"));
  EXPECT_EQ(Dos().Open("D:\\GONE.TXT", kOpenRead).error, kDosFileNotFound);
  // The host removes only the name; the data lives on until the last descriptor is closed.
  EXPECT_EQ(ReadAll(Dos(), h.value, 100), "still readable");
  Dos().Close(h.value);

  MakeHostFile("ro.txt");
  chmod(Host("ro.txt").c_str(), 0444);
  MakeHostDir("adir");
  EXPECT_EQ(Dos().Delete("D:\\GONE.TXT"), kDosFileNotFound);
  EXPECT_EQ(Dos().Delete("D:\\NODIR\\GONE.TXT"), kDosPathNotFound);
  // DOS refuses to delete a read-only file, whereas a host unlink looks only at the directory's
  // permissions.
  EXPECT_EQ(Dos().Delete("D:\\RO.TXT"), kDosAccessDenied);
  EXPECT_EQ(Dos().Delete("D:\\ADIR"), kDosAccessDenied);
  EXPECT_TRUE(HostExists("ro.txt"));
}

TEST_F(DosFilesTest, RenameAcrossDirectoriesAndItsErrors) {
  MakeHostFile("a/Source File.txt", "moved");
  MakeHostDir("b");
  MakeHostFile("b/taken.txt");
  MakeHostDir("a/inner");
  // The source is named by its 8.3 form and the target is created in lower case, so the long host
  // name is gone after the move.
  EXPECT_EQ(Dos().Rename("D:\\A\\SOUR8711.TXT", "D:\\B\\TARGET.TXT"), kDosOk);
  EXPECT_EQ(ReadHostFile("b/target.txt"), "moved");
  EXPECT_FALSE(HostExists("a/Source File.txt"));
  EXPECT_EQ(Dos().Rename("D:\\A\\SOUR8711.TXT", "D:\\B\\X.TXT"), kDosFileNotFound);
  // Rename does not replace an existing target as the host's rename would; the last check of this
  // test confirms that its content is unchanged.
  EXPECT_EQ(Dos().Rename("D:\\B\\TARGET.TXT", "D:\\B\\TAKEN.TXT"), kDosAccessDenied);
  EXPECT_EQ(Dos().Rename("D:\\B\\TARGET.TXT", "D:\\NODIR\\X.TXT"), kDosPathNotFound);
  // The drive letters decide: C: and D: count as different devices even where both lead to the
  // same host disk.
  EXPECT_EQ(Dos().Rename("D:\\B\\TARGET.TXT", "C:\\TMP\\X.TXT"), kDosNotSameDevice);
  // Directories are renamed in place but not moved.
  EXPECT_EQ(Dos().Rename("D:\\A\\INNER", "D:\\A\\OUTER"), kDosOk);
  EXPECT_TRUE(HostExists("a/outer"));
  EXPECT_EQ(Dos().Rename("D:\\A\\OUTER", "D:\\B\\OUTER"), kDosAccessDenied);
  EXPECT_EQ(ReadHostFile("b/taken.txt"), "x");
}

TEST_F(DosFilesTest, AttributesAndTimeStamps) {
  MakeHostFile("plain.txt");
  MakeHostFile(".hidden");
  MakeHostDir("folder");
  EXPECT_EQ(Dos().GetAttributes("D:\\PLAIN.TXT").value, kAttrArchive);
  EXPECT_EQ(Dos().GetAttributes("D:\\FOLDER").value, kAttrDirectory);
  // A host name with a leading dot gets the hidden attribute, and its 8.3 form drops the dot.
  EXPECT_EQ(Dos().GetAttributes("D:\\HIDDB6C2").value, kAttrHidden | kAttrArchive);
  EXPECT_EQ(Dos().GetAttributes("D:\\NONE.TXT").error, kDosFileNotFound);
  EXPECT_EQ(Dos().GetAttributes("D:\\NODIR\\NONE.TXT").error, kDosPathNotFound);
  EXPECT_EQ(Dos().GetAttributes("D:\\").value, kAttrDirectory);

  EXPECT_EQ(Dos().SetAttributes("D:\\PLAIN.TXT", kAttrReadOnly | kAttrArchive), kDosOk);
  EXPECT_EQ(Dos().GetAttributes("D:\\PLAIN.TXT").value, kAttrReadOnly | kAttrArchive);
  struct stat st;
  stat(Host("plain.txt").c_str(), &st);
  // Read-only on the DOS side takes the write permission from owner, group and others on the host.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(Dos().Open("D:\\PLAIN.TXT", kOpenWrite).error, kDosAccessDenied);
  EXPECT_EQ(Dos().SetAttributes("D:\\PLAIN.TXT", kAttrArchive), kDosOk);
  EXPECT_TRUE(Dos().Open("D:\\PLAIN.TXT", kOpenWrite).Ok());
  // The directory attribute describes what an entry is and cannot be given to a file.
  EXPECT_EQ(Dos().SetAttributes("D:\\PLAIN.TXT", kAttrDirectory), kDosAccessDenied);

  // 1995-03-17 14:22:36, set through a handle and kept past further writes.
  uint16_t date = (1995 - 1980) << 9 | 3 << 5 | 17;
  // Seconds are stored in steps of two, so 36 becomes 18. The packed date is 1E71h and the packed
  // time 72D2h.
  uint16_t time = 14 << 11 | 22 << 5 | 36 / 2;
  auto h = Dos().Open("D:\\PLAIN.TXT", kOpenReadWrite);
  EXPECT_EQ(Dos().SetFileTime(h.value, date, time), kDosOk);
  // The host stamps a file with the present time on each write, so the time set before must be
  // made to outlast this one.
  Dos().Write(h.value, "more", 4);
  Dos().Close(h.value);
  h = Dos().Open("D:\\PLAIN.TXT", kOpenRead);
  // The date is in the upper 16 bits of the result and the time in the lower.
  EXPECT_EQ(Dos().GetFileTime(h.value).value, static_cast<uint32_t>(date) << 16 | time);
  EXPECT_EQ(Dos().GetFileTime(250).error, kDosInvalidHandle);
}

TEST_F(DosFilesTest, DeviceNamesOpenDevicesAnywhereInAPath) {
  // The device name is recognised although NODIR does not exist and an extension follows it.
  auto nul = Dos().Open("D:\\NODIR\\NUL.TXT", kOpenReadWrite);
  ASSERT_TRUE(nul.Ok());
  // NUL accepts every byte and keeps none, and a read from it is at the end at once.
  EXPECT_EQ(Dos().Write(nul.value, "abc", 3).value, 3u);
  EXPECT_EQ(ReadAll(Dos(), nul.value, 3), "");
  EXPECT_EQ(Dos().DeviceInfo(nul.value).value & 0x80, 0x80);
  EXPECT_FALSE(HostExists("NUL.TXT"));
  EXPECT_FALSE(HostExists("nul.txt"));

  auto f = Dos().Create("D:\\PLAIN.DAT");
  auto info = Dos().DeviceInfo(f.value).value;
  EXPECT_EQ(info & 0x80, 0);
  // For a file the low six bits hold the drive, counted from A = 0.
  EXPECT_EQ(info & 0x3F, 3);     // drive D
  EXPECT_EQ(info & 0x40, 0x40);  // not written yet
  Dos().Write(f.value, "x", 1);
  EXPECT_EQ(Dos().DeviceInfo(f.value).value & 0x40, 0);
  // Bit 7 marks a device, and bits 0 and 1 mark it as console input and console output.
  EXPECT_EQ(Dos().DeviceInfo(1).value & 0x83, 0x83);  // standard output: the console
}

}  // namespace
}  // namespace machine
