/*
 * Runs the DOS drive and directory services on temporary host directories and checks how host
 * paths, permissions, mounts and size limits appear to a DOS program. Drive numbers come in two
 * forms: DriveExists, SelectDrive and CurrentDrive count from A = 0, while CurrentDir and
 * FreeSpace take 0 for the current drive and count from A = 1. The fixtures that mount a disk boot
 * the machine after mounting and destroy it before unmounting.
 */
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "machine/dos_fixture.h"

namespace machine {
namespace {

class DosDrivesTest : public DosFixture {
 protected:
  MachineConfig Config() override {
    MachineConfig c = DosFixture::Config();
    c.programDir = root_ + "/home";
    c.programDrive = 'Q';
    c.currentHostDir = root_ + "/work/deep";
    // The lower-case name is there for the environment test, which expects to find it in upper
    // case.
    c.environment = {{"temp", "D:\\TMP"}, {"COMSPEC", "C:\\COMMAND.COM"}};
    return c;
  }
  // Does not call the base SetUp. Config builds its paths from root_, so root_ and both
  // directories have to exist before Boot.
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be a writable copy and not a
    // pointer to the literal.
    char pattern[] = "/tmp/quoll-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    MakeHostDir("home");
    MakeHostDir("work/deep");
    Boot();
  }
};

TEST_F(DosDrivesTest, DrivesAndTheStartingDirectory) {
  EXPECT_TRUE(Dos().DriveExists(2));   // C: the host root
  EXPECT_TRUE(Dos().DriveExists(3));   // D: mapped
  EXPECT_TRUE(Dos().DriveExists(16));  // Q: the program directory
  EXPECT_FALSE(Dos().DriveExists(0));
  EXPECT_FALSE(Dos().DriveExists(25));
  EXPECT_EQ(Dos().ProgramPath(), "Q:\\QUOLL.EXE");
  EXPECT_EQ(Dos().DosPathToHost("Q:\\QUOLL.CFG"), root_ + "/home/quoll.cfg");
  // The current directory is the host's, on the drive that holds it.
  EXPECT_EQ(Dos().CurrentDrive(), 3);
  EXPECT_EQ(Dos().CurrentDir(0).value, "WORK\\DEEP");
  EXPECT_EQ(Dos().CurrentDir(4).value, "WORK\\DEEP");
  // C: is the host root and so contains the starting directory too, but D: was chosen for it and
  // C: stays at its own root.
  EXPECT_EQ(Dos().CurrentDir(3).value, "");
  EXPECT_EQ(Dos().CurrentDir(1).error, kDosInvalidDrive);

  // The result is the number of drives, not a success code, so only CurrentDrive tells whether the
  // selection worked.
  EXPECT_EQ(Dos().SelectDrive(16), 26);
  EXPECT_EQ(Dos().CurrentDrive(), 16);
  EXPECT_EQ(Dos().SelectDrive(0), 26);  // A: is not there: nothing changes
  EXPECT_EQ(Dos().CurrentDrive(), 16);

  Registers r;
  r.ax = 0x1900;
  M().Intr(0x21, r);
  EXPECT_EQ(r.AL(), 16);
  r.ax = 0x0E00;
  r.dx = 3;
  M().Intr(0x21, r);
  EXPECT_EQ(r.AL(), 26);
  EXPECT_EQ(Dos().CurrentDrive(), 3);
}

TEST_F(DosDrivesTest, ChangeDirKeepsADirectoryPerDrive) {
  MakeHostDir("home/Config Files");
  // A long host name appears as an 8.3 name, here four letters of it followed by four hex digits.
  EXPECT_EQ(Dos().ChangeDir("Q:\\CONF53EB"), kDosOk);
  EXPECT_EQ(Dos().CurrentDrive(), 3);  // changing Q:'s directory does not select Q:
  EXPECT_EQ(Dos().CurrentDir(17).value, "CONF53EB");
  // Without a drive letter the change applies to the current drive D:, from WORK\DEEP up to WORK.
  EXPECT_EQ(Dos().ChangeDir(".."), kDosOk);
  EXPECT_EQ(Dos().CurrentDir(0).value, "WORK");
  EXPECT_EQ(Dos().ChangeDir("\\"), kDosOk);
  EXPECT_EQ(Dos().CurrentDir(0).value, "");
  // The root has no parent, so ".." fails there and does not stay put silently.
  EXPECT_EQ(Dos().ChangeDir(".."), kDosPathNotFound);
  EXPECT_EQ(Dos().ChangeDir("NOWHERE"), kDosPathNotFound);
  MakeHostFile("afile.txt");
  EXPECT_EQ(Dos().ChangeDir("AFILE.TXT"), kDosPathNotFound);
  // A directory without read or search permission is refused and the
  // current one stays.
  for (auto perms : {std::filesystem::perms::owner_exec, std::filesystem::perms::owner_read}) {
    MakeHostDir("closed");
    std::filesystem::permissions(Host("closed"), perms);
    EXPECT_EQ(Dos().ChangeDir("CLOSED"), kDosAccessDenied);
    EXPECT_EQ(Dos().CurrentDir(0).value, "");
    // With full permission back, the same directory is accepted, which shows that the refusal came
    // from the permissions alone.
    std::filesystem::permissions(Host("closed"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Dos().ChangeDir("CLOSED"), kDosOk);
    EXPECT_EQ(Dos().ChangeDir("\\"), kDosOk);
  }
  // A relative name on another drive starts at that drive's directory.
  MakeHostFile("home/Config Files/setup.ini", "ini");
  // Q: still has CONF53EB as its directory from the first ChangeDir, though D: is the current
  // drive.
  auto h = Dos().Open("Q:SETUP.INI", kOpenRead);
  EXPECT_TRUE(h.Ok());
}

TEST_F(DosDrivesTest, MakeAndRemoveDirectories) {
  EXPECT_EQ(Dos().MakeDir("D:\\NEWDIR"), kDosOk);
  EXPECT_TRUE(std::filesystem::is_directory(Host("newdir")));
  EXPECT_EQ(Dos().MakeDir("D:\\newdir"), kDosAccessDenied);
  EXPECT_EQ(Dos().MakeDir("D:\\NODIR\\X"), kDosPathNotFound);
  EXPECT_EQ(Dos().MakeDir("D:\\NEWDIR\\INNER"), kDosOk);
  EXPECT_EQ(Dos().RemoveDir("D:\\NEWDIR"), kDosAccessDenied);  // not empty
  EXPECT_EQ(Dos().RemoveDir("D:\\NEWDIR\\INNER"), kDosOk);
  EXPECT_EQ(Dos().RemoveDir("D:\\NEWDIR\\INNER"), kDosPathNotFound);
  // WORK\DEEP is still D:'s current directory from the configuration, and that is reported with
  // its own error code.
  EXPECT_EQ(Dos().RemoveDir("D:\\WORK\\DEEP"), kDosRemoveCurrentDirectory);
  EXPECT_EQ(Dos().RemoveDir("D:\\NEWDIR"), kDosOk);
  EXPECT_FALSE(HostExists("newdir"));
}

TEST_F(DosDrivesTest, EnvironmentNamesAreUpperCaseAndMatchExactly) {
  EXPECT_EQ(Dos().GetEnv("TEMP"), "D:\\TMP");
  // Names are raised to upper case when stored but not when looked up, so even the spelling used
  // in the configuration finds nothing.
  EXPECT_EQ(Dos().GetEnv("temp"), "");
  EXPECT_EQ(Dos().GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(Dos().GetEnv("TMP"), "");
  auto env = Dos().Environment();
  EXPECT_EQ(env, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "TEMP=D:\\TMP"}));
}

TEST_F(DosDrivesTest, FreeSpaceFitsSixteenBitFields) {
  auto f = Dos().FreeSpace(3);  // C: the host root, usually a big disk
  ASSERT_TRUE(f.Ok());
  EXPECT_EQ(f.value.bytesPerSector, 512);
  // The cluster size must be a power of two from 1 to 64 sectors: n & (n - 1) clears the lowest
  // set bit and leaves 0 only if there was no other.
  EXPECT_TRUE(f.value.sectorsPerCluster >= 1 && f.value.sectorsPerCluster <= 64 &&
              (f.value.sectorsPerCluster & (f.value.sectorsPerCluster - 1)) == 0);
  // The largest size that fits is 65535 clusters of 64 sectors, 2147450880 bytes, so bigger host
  // disks are reported as smaller.
  EXPECT_LE(f.value.FreeBytes(), 65535ull * 64 * 512);
  EXPECT_EQ(Dos().FreeSpace(2).error, kDosInvalidDrive);  // B:

  Registers r;
  r.ax = 0x3600;
  r.dx = 2;
  M().Intr(0x21, r);
  // Function 36h signals an invalid drive by FFFFh in AX; otherwise AX holds the sectors per
  // cluster.
  EXPECT_EQ(r.ax, 0xFFFF);
  r.ax = 0x3600;
  r.dx = 0;
  M().Intr(0x21, r);
  EXPECT_EQ(r.cx, 512);
  EXPECT_EQ(r.ax, f.value.sectorsPerCluster);
}

// A small tmpfs, when this process may mount one.
class SmallDiskTest : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    if (mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
    }
    mounted_ = true;
    // Boots only now, so that the machine finds the tmpfs under D: and not the directory it
    // covers.
    Boot();
  }
  void TearDown() override {
    // A file still open in the machine would keep the tmpfs busy and make umount fail, so the
    // machine goes first.
    machine_.reset();
    // TearDown also runs after a skipped SetUp, when there is nothing to unmount.
    if (mounted_) umount(root_.c_str());
    DosFixture::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(SmallDiskTest, AFullDiskGivesAShortCountAndFreeSpaceIsExact) {
  auto f = Dos().FreeSpace(4);
  ASSERT_TRUE(f.Ok());
  EXPECT_EQ(f.value.sectorsPerCluster, 1);
  // 64 KB in clusters of one 512-byte sector makes 128.
  EXPECT_EQ(f.value.totalClusters, 128);
  EXPECT_EQ(f.value.availableClusters, 128);

  auto h = Dos().Create("D:\\BIG.BIN");
  ASSERT_TRUE(h.Ok());
  std::string block(100 * 1024, 'x');
  auto w = Dos().Write(h.value, block.data(), static_cast<uint32_t>(block.size()));
  EXPECT_TRUE(w.Ok());  // no error: the count tells
  EXPECT_GT(w.value, 0u);
  EXPECT_LE(w.value, 64u * 1024);
  auto again = Dos().Write(h.value, block.data(), 4096);
  EXPECT_TRUE(again.Ok());
  EXPECT_EQ(again.value, 0u);
  Dos().Close(h.value);
  EXPECT_EQ(Dos().FreeSpace(4).value.availableClusters, 0);
}

TEST_F(DosDrivesTest, AFileSizeLimitAlsoGivesAShortCount) {
  // The same short count where the host refuses growth by a size limit.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the write
  // report the failure.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. Keeping the hard limit lets an unprivileged process raise the
  // soft one again.
  struct rlimit limit = {10000, old.rlim_max};
  auto h = Dos().Create("D:\\LIMITED.BIN");
  ASSERT_TRUE(h.Ok());
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string block(16384, 'y');
  auto w = Dos().Write(h.value, block.data(), 16384);
  // Restored before the checks, so the limit does not affect later writes by the test program.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(w.Ok());
  EXPECT_EQ(w.value, 10000u);
  Dos().Close(h.value);
}

}  // namespace
}  // namespace machine

namespace machine {
namespace {

// A read-only bind mount stands for a write-protected disk.
class WriteProtectedDiskTest : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    // The file must be made before the mount, as nothing can be written there afterwards.
    MakeHostFile("disk/old.txt", "kept");
    std::string disk = Host("disk");
    // A bind mount takes its read-only flag in a second step, a remount of the same directory.
    if (mount(disk.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, disk.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      // The bind may have succeeded and only the remount failed, so it is undone before skipping.
      umount(disk.c_str());
      GTEST_SKIP() << "cannot mount read-only here (needs root or CAP_SYS_ADMIN)";
    }
    mounted_ = true;
    Boot();
  }
  void TearDown() override {
    machine_.reset();
    if (mounted_) umount(Host("disk").c_str());
    DosFixture::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(WriteProtectedDiskTest, WritesAreRefusedAsWriteProtected) {
  EXPECT_EQ(Dos().Create("D:\\DISK\\NEW.TXT").error, kDosWriteProtected);
  EXPECT_EQ(Dos().Open("D:\\DISK\\OLD.TXT", kOpenReadWrite).error, kDosWriteProtected);
  EXPECT_EQ(Dos().Delete("D:\\DISK\\OLD.TXT"), kDosWriteProtected);
  EXPECT_EQ(Dos().MakeDir("D:\\DISK\\SUB"), kDosWriteProtected);
  auto h = Dos().Open("D:\\DISK\\OLD.TXT", kOpenRead);
  ASSERT_TRUE(h.Ok());
  char buffer[8];
  EXPECT_EQ(Dos().Read(h.value, buffer, sizeof buffer).value, 4u);
}

}  // namespace
}  // namespace machine
