// The output channel of print jobs: printer ports through the printer BIOS
// with their status questions, the retry loop of a send that the output
// does not take (ignore, abort, the skip flag, the wait), a device that
// refuses writes, a print file on a full disk, and the abort check of
// raster sends. A fake printer on int 17h plays the port; the questions
// are answered from a script.
#include "print/print_output.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "process/image_store_fixture.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace {

// A printer on LPT1 that takes `room` bytes and then reports `refusal`
// until it is given room again.
struct FakePrinter {
  uint8_t status = 0x90;   // not busy, selected
  uint8_t refusal = 0x29;  // out of paper, I/O error, time-out
  size_t room = SIZE_MAX;
  std::string received;
  int statusCalls = 0;
};
FakePrinter* Printer = nullptr;

// Scripted answers of AskHook and AbortHook, and what was asked.
std::deque<bool> Answers;
std::vector<std::string> Asked;
std::deque<bool> AbortAnswers;
int AbortCalls = 0;
bool ScriptedAsk(std::string_view question) {
  Asked.emplace_back(question);
  if (Answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << question;
    return true;
  }
  const bool a = Answers.front();
  Answers.pop_front();
  return a;
}
bool ScriptedAbort() {
  ++AbortCalls;
  Printer->room = SIZE_MAX;  // the user has put paper in meanwhile
  if (AbortAnswers.empty()) return false;
  const bool a = AbortAnswers.front();
  AbortAnswers.pop_front();
  return a;
}

class PrintOutputTest : public process_testing::ImageStoreTest {
 protected:
  void SetUp() override {
    ImageStoreTest::SetUp();
    Printer = &printer_;
    Answers.clear(), Asked.clear(), AbortAnswers.clear(), AbortCalls = 0;
    store::AskHook = ScriptedAsk;
    store::AbortHook = ScriptedAbort;
    print::SkipOutputQuestion = false;
    m_.Pc().Interrupts().Set(0x17, [](machine::Registers& r) {
      FakePrinter& p = *Printer;
      if (r.AH() == 0x02) {
        ++p.statusCalls;
        r.SetAH(p.status);
      } else if (r.AH() == 0x00) {
        if (p.room == 0) {
          r.SetAH(p.refusal);
          return;
        }
        --p.room;
        p.received += static_cast<char>(r.AL());
        r.SetAH(p.status);
      }
    });
  }
  void TearDown() override {
    print::SkipOutputQuestion = false;
    EXPECT_TRUE(Answers.empty()) << "unused answers";
    ImageStoreTest::TearDown();
  }
  FakePrinter printer_;
};

TEST_F(PrintOutputTest, EachFaultOfThePrinterStatusAsks) {
  const struct {
    uint8_t status;
    const char* question;
  } cases[] = {{0x00, "Drucker nicht bereit - abbrechen"},
               {0xB0, "Kein Papier - abbrechen"},
               {0x98, "I/O Fehler - abbrechen"}};
  for (const auto& c : cases) {
    printer_.status = c.status;
    Asked.clear();
    Answers = {true};
    EXPECT_FALSE(print::OpenPrintOutput("lpt1"));
    EXPECT_TRUE(print::PrintAborted);
    EXPECT_EQ(Asked, std::vector<std::string>{c.question});
  }
  // "No" looks again; a printer that became ready is used.
  printer_.status = 0x00;
  Asked.clear();
  Answers = {false};
  store::AskHook = [](std::string_view q) {
    Printer->status = 0x90;
    return ScriptedAsk(q);
  };
  EXPECT_TRUE(print::OpenPrintOutput("LPT1"));
  EXPECT_EQ(printer_.statusCalls, 3 + 2);
  print::PrintSend("\x1b@");
  EXPECT_TRUE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, "\x1b@");
}

TEST_F(PrintOutputTest, APrinterThatStopsTakingBytesIsWaitedForAndGetsEveryByteOnce) {
  ASSERT_TRUE(print::OpenPrintOutput("LPT1"));
  printer_.room = 3;
  Answers = {false};  // "Ausgabe nicht möglich - ignorieren": no
  const int32_t before = store::TimeHundredths();
  print::PrintSend("ABCDEFG");
  const int32_t waited = store::TimeHundredths() - before;
  EXPECT_EQ(Asked, std::vector<std::string>{"Ausgabe nicht möglich - ignorieren"_cp437.Str()});
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 300);
  EXPECT_EQ(AbortCalls, 1);
  print::PrintSend("H");
  EXPECT_TRUE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, "ABCDEFGH");
  EXPECT_EQ(store::LastErrorText, "");
}

TEST_F(PrintOutputTest, IgnoringGivesUpTheRestAndMayAbortTheJob) {
  ASSERT_TRUE(print::OpenPrintOutput("LPT1"));
  printer_.room = 2;
  Answers = {true, false};  // ignore: yes; abort the job: no
  print::PrintSend("ABCD");
  EXPECT_EQ(Asked, (std::vector<std::string>{"Ausgabe nicht möglich - ignorieren"_cp437.Str(),
                                             "Druckvorgang abbrechen"}));
  EXPECT_EQ(AbortCalls, 0);
  EXPECT_EQ(store::LastErrorText, "Fehler bei Ausgabe!");
  EXPECT_FALSE(print::PrintAborted);
  printer_.room = SIZE_MAX;
  print::PrintSend("EF");
  EXPECT_EQ(printer_.received, "ABEF");

  printer_.room = 0;
  Answers = {true, true};  // and now abort
  print::PrintSend("GH");
  EXPECT_TRUE(print::PrintAborted);
  printer_.room = SIZE_MAX;
  print::PrintSend("IJ");
  EXPECT_FALSE(print::PrintSendRaw("KL", 2));
  EXPECT_FALSE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, "ABEF");
}

TEST_F(PrintOutputTest, WithoutTheQuestionTheAbortHookDecides) {
  print::SkipOutputQuestion = true;
  ASSERT_TRUE(print::OpenPrintOutput("LPT1"));
  // The hook says stop: the rest of the bytes is given up, no question.
  printer_.room = 1;
  AbortAnswers = {true};
  print::PrintSend("AB");
  EXPECT_EQ(AbortCalls, 1);
  // The hook says go on, and once more after the wait: the bytes follow.
  printer_.room = 1;
  AbortAnswers = {false, false};
  print::PrintSend("CD");
  EXPECT_EQ(AbortCalls, 3);
  EXPECT_TRUE(Asked.empty());
  EXPECT_TRUE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, "ACD");
}

TEST_F(PrintOutputTest, AnAbortWhileWaitingEndsTheJob) {
  ASSERT_TRUE(print::OpenPrintOutput("LPT1"));
  printer_.room = 0;
  Answers = {false};
  AbortAnswers = {true};
  print::PrintSend("AB");
  EXPECT_TRUE(print::PrintAborted);
  EXPECT_EQ(store::LastErrorText, "Druckvorgang abgebrochen");
  EXPECT_FALSE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, "");
}

TEST_F(PrintOutputTest, RasterSendsCheckForAnAbortKey) {
  ASSERT_TRUE(print::OpenPrintOutput("LPT1"));
  // An Esc waits in the BIOS keyboard buffer.
  m_.Pc().Mem().Write16(0x41E, 0x011B);
  m_.Pc().Mem().Write16(0x41A, 0x1E);
  m_.Pc().Mem().Write16(0x41C, 0x20);
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(print::PrintSendRaw("x", 1)) << i;
  EXPECT_TRUE(Asked.empty());
  Answers = {false};
  EXPECT_TRUE(print::PrintSendRaw("y", 1));  // the 16th: asked, not aborted
  EXPECT_EQ(Asked, std::vector<std::string>{"Druckvorgang abbrechen"});
  // A large block is checked before it goes.
  m_.Pc().Mem().Write16(0x41C, 0x22);
  m_.Pc().Mem().Write16(0x420, 0x011B);
  Answers = {true};
  const std::string block(4096, 'z');
  EXPECT_FALSE(print::PrintSendRaw(block.data(), 4096));
  EXPECT_EQ(store::LastErrorText, "Druckvorgang abgebrochen");
  EXPECT_FALSE(print::ClosePrintOutput());
  EXPECT_EQ(printer_.received, std::string(15, 'x') + "y");
}

TEST_F(PrintOutputTest, ADeviceThatRefusesWritesMayEndTheProgram) {
  // COM1 has no sink: DOS reports it not ready. "No" goes on to the send's
  // own question; "yes" ends the program with exit code 1.
  ASSERT_TRUE(print::OpenPrintOutput("COM1"));
  Answers = {false, true, false};
  print::PrintSend("AB");
  EXPECT_EQ(Asked,
            (std::vector<std::string>{"Ausgabegerät nicht ansprechbar - abbrechen"_cp437.Str(),
                                      "Ausgabe nicht möglich - ignorieren"_cp437.Str(),
                                      "Druckvorgang abbrechen"}));
  EXPECT_FALSE(print::ClosePrintOutput());
  ASSERT_TRUE(print::OpenPrintOutput("COM1"));
  Answers = {true};
  EXPECT_EQ(m_.Run([] { print::PrintSend("AB"); }), 1);
}

TEST_F(PrintOutputTest, APrintFileUnfinishedWhenTheProgramEndsIsDeleted) {
  EXPECT_EQ(m_.Run([] {
    ASSERT_TRUE(print::OpenPrintOutput("T:\\OUT.PRN"));
    print::PrintSend(std::string(100000, 'x'));
    machine::Machine::Current().Terminate(3);
  }),
            3);
  EXPECT_EQ(m_.Dir().Files(), std::vector<std::string>{"prog"});
  // The next job starts afresh.
  ASSERT_TRUE(print::OpenPrintOutput("T:\\OUT.PRN"));
  print::PrintSend("ok");
  EXPECT_TRUE(print::ClosePrintOutput());
  EXPECT_EQ(m_.Dir().Files(), (std::vector<std::string>{"out.prn", "prog"}));
}

TEST_F(PrintOutputTest, AFullDiskLeavesNoPrintFileAndSaysWhy) {
  const std::filesystem::path disk = m_.Dir().Path() / "disk";
  std::filesystem::create_directories(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
  struct Unmount {
    const std::filesystem::path& at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{disk};
  ASSERT_TRUE(print::OpenPrintOutput("T:\\DISK\\OUT.PRN"));
  // The device question: no; give the bytes up: yes; abort: yes.
  Answers = {false, true, true};
  const std::string block(300000, 'x');
  print::PrintSend(block);
  EXPECT_TRUE(print::PrintAborted);
  EXPECT_FALSE(print::ClosePrintOutput());
  EXPECT_EQ(store::LastErrorText, "Schreibfehler - Disk voll?");
  EXPECT_TRUE(std::filesystem::is_empty(disk));
  // Ending the program at the device question leaves no file either.
  ASSERT_TRUE(print::OpenPrintOutput("T:\\DISK\\OUT.PRN"));
  Answers = {true};
  EXPECT_EQ(m_.Run([&block] { print::PrintSend(block); }), 1);
  EXPECT_TRUE(std::filesystem::is_empty(disk));
}

}  // namespace
