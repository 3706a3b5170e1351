/*
 * Prints through the emulated PC and checks what arrives on the host. BIOS int 17h, addressed by
 * printer number, and DOS writes, addressed by handle or device name, end in the same sink for
 * each port. A sink is a host file, or a shell command when its string starts with a bar.
 */
#include "machine/printer.h"

#include <string>

#include "machine/dos_fixture.h"

namespace machine {
namespace {

class PrinterTest : public DosFixture {
 protected:
  // COM2 has no entry, which the not-ready test relies on, and LPT3 points into a directory that
  // does not exist.
  MachineConfig Config() override {
    MachineConfig c = DosFixture::Config();
    c.deviceSinks = {{"LPT1", Host("lpt1.out")},
                     {"LPT2", "|tr a-z A-Z > '" + Host("lpt2.out") + "'"},
                     {"COM1", Host("com1.out")},
                     {"LPT3", Host("no/such/dir/lpt3.out")}};
    return c;
  }
  // The function goes in AH and the character in AL. Printer numbers count from zero, so 0 is LPT1
  // and 2 is LPT3.
  uint8_t Bios(uint8_t function, uint16_t printer, uint8_t ch = 0) {
    Registers r;
    r.ax = static_cast<uint16_t>(function << 8 | ch);
    r.dx = printer;
    M().Intr(0x17, r);
    return r.AH();
  }
};

TEST_F(PrinterTest, BiosPrintsIntoTheSinkAndReportsStatus) {
  constexpr uint8_t kReady = PrinterPorts::kStatusNotBusy | PrinterPorts::kStatusSelected;
  EXPECT_EQ(Bios(0x01, 0), kReady);
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x1B
  // escape.
  for (char c : std::string("PCL\x1B"
                            "E"))
    EXPECT_EQ(Bios(0x00, 0, static_cast<uint8_t>(c)), kReady);
  EXPECT_EQ(Bios(0x02, 0), kReady);
  M().Printers().Flush();
  EXPECT_EQ(ReadHostFile("lpt1.out"),
            "PCL\x1B"
            "E");
  // LPT3's sink cannot be made: out of paper and an I/O error, the print
  // call also times out.
  uint8_t failed = Bios(0x00, 2, 'x');
  EXPECT_TRUE(failed & PrinterPorts::kStatusTimeout);
  EXPECT_TRUE(failed & PrinterPorts::kStatusOutOfPaper);
  EXPECT_FALSE(Bios(0x02, 2) & PrinterPorts::kStatusNotBusy);
}

TEST_F(PrinterTest, DosDevicesWriteToTheirPorts) {
  // Handle 4 is PRN = LPT1, handle 3 AUX = COM1.
  EXPECT_EQ(Dos().Write(4, "page", 4).value, 4u);
  EXPECT_EQ(Dos().Write(3, "modem", 5).value, 5u);
  auto lpt2 = Dos().Open("LPT2", kOpenWrite);
  ASSERT_TRUE(lpt2.Ok());
  EXPECT_EQ(Dos().Write(lpt2.value, "piped text", 10).value, 10u);
  auto prn = Dos().Create("D:\\SOMEDIR\\PRN.TXT");  // a device wherever it stands
  ASSERT_TRUE(prn.Ok());
  EXPECT_EQ(Dos().Write(prn.value, "+", 1).value, 1u);
  // Handle 4 and the PRN device share one sink, so the plus sign follows the earlier text and does
  // not replace it.
  EXPECT_EQ(ReadHostFile("lpt1.out"), "page+");
  EXPECT_EQ(ReadHostFile("com1.out"), "modem");
  machine_.reset();  // the pipe's command ends with the machine
  EXPECT_EQ(ReadHostFile("lpt2.out"), "PIPED TEXT");
}

TEST_F(PrinterTest, APortWithoutASinkIsNotReady) {
  auto com2 = Dos().Open("COM2", kOpenWrite);
  ASSERT_TRUE(com2.Ok());
  auto w = Dos().Write(com2.value, "lost", 4);
  // Opening the device succeeds even without a sink. The error appears at the write, with no bytes
  // counted.
  EXPECT_EQ(w.error, kDosNotReady);
  EXPECT_EQ(w.value, 0u);
  EXPECT_FALSE(M().Printers().Ready("COM2"));
  EXPECT_TRUE(M().Printers().Ready("PRN"));
}

TEST_F(PrinterTest, ACommandThatEndsEarlyMakesThePortFailNotTheProcess) {
  MachineConfig c = Config();
  c.deviceSinks = {{"LPT1", "|true"}};
  Machine m(c);
  std::string block(256 * 1024, 'z');
  uint16_t error = kDosOk;
  // The command exits without reading, but the first writes may still get through before it has
  // ended, so up to eight large blocks are tried until one fails.
  for (int i = 0; i < 8 && error == kDosOk; ++i) {
    error = m.Dos().Write(4, block.data(), static_cast<uint32_t>(block.size())).error;
  }
  EXPECT_EQ(error, kDosNotReady);
}

}  // namespace
}  // namespace machine
