// The command processor runs the batch files the programs write: ECHO and
// its redirections, CTTY, FOR over wildcard sets, and program lines through
// DOS exec; unknown commands are reported, never skipped silently.
#include "machine/command_processor.h"

#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/dos_fixture.h"

namespace machine {
namespace {

// One call of the startProgram hook, kept so that a test can check what the host would have been
// asked to run.
struct Started {
  std::string hostPath;
  std::vector<std::string> arguments;
  std::string hostDirectory;
};

// Replaces the start of host programs with a hook that records the request and answers exitCode_.
// The hook captures this fixture, so both fields are read and written while a batch runs.
class CommandProcessorTest : public DosFixture {
 protected:
  MachineConfig Config() override {
    MachineConfig c = DosFixture::Config();
    c.environment["COMSPEC"] = "C:\\COMMAND.COM";
    c.startProgram = [this](const std::string& path, const std::vector<std::string>& args,
                            const std::string& dir) {
      started_.push_back({path, args, dir});
      return exitCode_;
    };
    return c;
  }

  // Writes the batch file and runs it as DOS exec of COMSPEC with /C would.
  int RunBatch(const std::string& lines) {
    MakeHostFile("job.bat", lines);
    // kDosOk says only that the command processor itself ran; the errorlevel the batch left behind
    // comes from ReturnCode.
    EXPECT_EQ(Dos().Exec("C:\\COMMAND.COM", "/C D:\\JOB.BAT"), kDosOk);
    return Dos().ReturnCode();
  }

  std::vector<Started> started_;
  // The hook reads this at each call, so a test can change it between two Exec calls.
  int exitCode_ = 0;
};

// The set mixes both separators, comma and blank, and ends in a word without a wildcard, which
// needs no matching file and is passed on as it stands.
TEST_F(CommandProcessorTest, ForExpandsWildcardsWithTheirDirectoryIntoAppendedEchoes) {
  MakeHostFile("pics/b.tif");
  MakeHostFile("pics/a.tif");
  MakeHostFile("pics/c.pcx");
  MakeHostFile("pics/d.gif");
  MakeHostFile("list.txt", "old\r\n");
  EXPECT_EQ(
      RunBatch("@echo off\r\nctty nul\r\n"
               "for %%f in (D:\\PICS\\*.TIF,D:\\PICS\\*.PCX literal) do echo %%f>>D:\\LIST.TXT\r\n"
               "ctty con\r\n"),
      0);
  std::string list = ReadHostFile("list.txt");
  // The old line stays; each set item expands in its own order.
  EXPECT_EQ(list.substr(0, 5), "old\r\n");
  EXPECT_NE(list.find("D:\\PICS\\A.TIF\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("D:\\PICS\\B.TIF\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("D:\\PICS\\C.PCX\r\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("GIF"), std::string::npos) << list;
  EXPECT_TRUE(list.size() >= 7 && list.substr(list.size() - 9) == "literal\r\n") << list;
}

TEST_F(CommandProcessorTest, EchoRedirectionsCreateOrAppend) {
  RunBatch(
      "@echo off\r\necho first>D:\\OUT.TXT\r\necho second >>D:\\OUT.TXT\r\n"
      "echo.>>D:\\OUT.TXT\r\nrem echo never>D:\\OUT.TXT\r\n");
  // The blank before >> belongs to the echoed text, so the second line is "second " with its
  // blank, and "echo." adds an empty line. REM also swallows its redirection: carried out, it
  // would have truncated the file.
  EXPECT_EQ(ReadHostFile("out.txt"), "first\r\nsecond \r\n\r\n");
  RunBatch("@echo off\r\necho again>D:\\OUT.TXT\r\n");
  EXPECT_EQ(ReadHostFile("out.txt"), "again\r\n");
}

TEST_F(CommandProcessorTest, ProgramLinesStartTheHostProgramWithTheirWordsAndErrorlevel) {
  MakeHostFile("prog/quoll.exe", "MZ");
  MakeHostDir("pics");
  exitCode_ = 7;
  Dos().ChangeDir("D:\\PICS");
  // The errorlevel of the last program becomes that of the batch. The program path and the current
  // directory reach the hook as host paths, while the arguments stay DOS words in their original
  // case.
  EXPECT_EQ(RunBatch("D:\\PROG\\quoll.exe @D:\\LIST.LST -W5 /NoScale\r\n"), 7);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].hostPath, Host("prog/quoll.exe"));
  EXPECT_EQ(started_[0].arguments, (std::vector<std::string>{"@D:\\LIST.LST", "-W5", "/NoScale"}));
  EXPECT_EQ(started_[0].hostDirectory, Host("pics"));
}

TEST_F(CommandProcessorTest, UnknownCommandsAndMissingProgramsAreReportedWithErrorlevelOne) {
  // In order: a command that is not supported, a program that is not there, an unknown device for
  // CTTY, a FOR inside a FOR, and a FOR variable with one percent sign where a batch file needs
  // two.
  const std::vector<std::string> lines = {"copy a b", "D:\\NOWHERE\\X.EXE", "ctty lpt9",
                                          "for %%f in (*.*) do for %%g in (x) do echo",
                                          "for f in (x) do echo %f"};
  for (const std::string& line : lines) {
    // The errorlevel is still 1 although an ECHO succeeded after the failing line, so ECHO does
    // not reset it.
    EXPECT_EQ(RunBatch("@echo off\r\n" + line + "\r\necho after>D:\\AFTER.TXT\r\n"), 1) << line;
    // The batch goes on after the error, as DOS goes on.
    EXPECT_EQ(ReadHostFile("after.txt"), "after\r\n") << line;
  }
  EXPECT_TRUE(started_.empty());
}

TEST_F(CommandProcessorTest, ExecOfAnOrdinaryProgramNeedsTheFileAndAStarter) {
  EXPECT_EQ(Dos().Exec("D:\\MISSING.EXE", ""), kDosFileNotFound);
  MakeHostDir("dir.exe");
  // The name exists but is a directory, which gives access denied and not file not found.
  EXPECT_EQ(Dos().Exec("D:\\DIR.EXE", ""), kDosAccessDenied);
  MakeHostFile("tool.exe", "MZ");
  exitCode_ = -1;  // the host could not start it
  EXPECT_EQ(Dos().Exec("D:\\TOOL.EXE", "x"), kDosBadFormat);
  exitCode_ = 3;
  // A nonzero exit code is no Exec error. The command tail is split at runs of blanks, and the
  // leading and trailing ones yield no empty arguments.
  EXPECT_EQ(Dos().Exec("D:\\TOOL.EXE", "  a   b "), kDosOk);
  EXPECT_EQ(Dos().ReturnCode(), 3);
  EXPECT_EQ(started_.back().arguments, (std::vector<std::string>{"a", "b"}));
  Registers r;
  // Function 4Dh returns the exit code in AL and the kind of termination in AH, so AX = 3 also
  // means a normal end. The earlier ReturnCode call has not used the code up.
  r.SetAH(0x4D);
  Dos().Int21(r);
  EXPECT_EQ(r.ax, 3);
}

TEST_F(CommandProcessorTest, CallingAnotherBatchFileHandsOverForGood) {
  MakeHostFile("second.bat", "@echo off\r\necho second>>D:\\OUT.TXT\r\n");
  // D:\SECOND is found as second.bat without its extension. Started without CALL, it replaces the
  // running batch, so the last line is not reached.
  RunBatch("@echo off\r\necho first>>D:\\OUT.TXT\r\nD:\\SECOND\r\necho never>>D:\\OUT.TXT\r\n");
  EXPECT_EQ(ReadHostFile("out.txt"), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace machine
