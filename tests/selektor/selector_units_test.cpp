// The selector's page lists, its batch line and its file names, on a test
// machine.
#include <gtest/gtest.h>

#include <fstream>

#include "selektor/selector_main.h"
#include "store/image_desc.h"
#include "store/test_machine.h"

namespace selektor {
namespace {

// The mask is compared for accepted texts and the error for refused ones; the other field is a
// filler.
struct PageCase {
  const char* text;
  bool valid;
  uint32_t mask;
  const char* error;
};

// Page n sets bit n - 1, so 1,3:5 sets bits 0, 2, 3 and 4, and page 32 the top bit. An empty text
// selects all 32 pages.
TEST(PageList, RangesSeparatorsAndRefusals) {
  // The message is in code page 437, where 0x81 is the u umlaut. The escape ends there because the
  // following s is no hex digit.
  const char* range = "Seitennummern m\x81ssen zwischen 1 und 32 liegen.";
  const char* syntax = "Syntaxfehler in Seitenangabe.";
  const PageCase cases[] = {
      {"", true, 0xFFFFFFFFu, ""},    {"1,3:5", true, 0b11101u, ""}, {"2&4", true, 0b1010u, ""},
      {"32", true, 0x80000000u, ""},  {"5:3", true, 0, ""},  // a range that ends before it starts
                                                             // sets nothing
      {"2:0", true, 0, ""},                                  // 0 ends a range
      {"1:3,6", true, 0b100111u, ""}, {"0", false, 0, range},        {"33", false, 0, range},
      {"33,1", false, 0, range},      {"1:33", false, 0, range},     {"1;2", false, 0, syntax},
      {"x", false, 0, syntax},
  };
  testing_support::TestMachine pc;
  for (const PageCase& c : cases) {
    // A start value that no case expects, so an accepted text that left the mask unwritten would
    // fail.
    uint32_t mask = 12345;
    // The error text outlives a call; without clearing, the text of an earlier refusal could pass
    // for this one's.
    store::LastErrorText.clear();
    EXPECT_EQ(ParsePageList(c.text, mask), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(mask, c.mask) << c.text;
    } else {
      EXPECT_EQ(store::LastErrorText, c.error) << c.text;
    }
  }
}

TEST(BatchLine, ComposedFromTheOptionsInTheirOrder) {
  struct Case {
    SelectorOptions options;
    const char* line;
  };
  // Starts each case from default options with BILD.TIF as the image, then applies the case's own
  // changes.
  auto with = [](auto change) {
    SelectorOptions o;
    o.ImageArg = "BILD.TIF";
    change(o);
    return o;
  };
  const Case cases[] = {
      {with([](SelectorOptions& o) {
         o.Mode = 'W';
         o.WaitTime = 5;
       }),
       "Q:\\quoll.exe BILD.TIF -W5\r\n"},
      {with([](SelectorOptions& o) {
         o.Mode = 'W';
         // A wait of -1 is written as a bare -W with no number.
         o.WaitTime = -1;
         o.RepeatShow = true;
         o.NoAutoScale = true;
       }),
       "Q:\\quoll.exe BILD.TIF -W -r /NoScale\r\n"},
      {with([](SelectorOptions& o) {
         o.ImageArg = "@Q:\\AUTOQLL.LST";
         o.Mode = 'P';
         // With no print argument the copies follow -P directly after a comma.
         o.Copies = 2;
       }),
       "Q:\\quoll.exe @Q:\\AUTOQLL.LST -P,2\r\n"},
      {with([](SelectorOptions& o) {
         o.Mode = 'P';
         o.PrintArg = "x";
         o.Quiet = true;
         o.InvertFlag = true;
         o.PageText = "1,3:5";
       }),
       "Q:\\quoll.exe BILD.TIF -Px -q -i -s1,3:5\r\n"},
      {with([](SelectorOptions& o) {
         // Mode Q leaves the quiet flag off the line. A comment comes last, and the line then ends
         // without CR LF.
         o.Mode = 'Q';
         o.Quiet = true;
         o.CommentText = "Urlaub";
       }),
       "Q:\\quoll.exe BILD.TIF -Q -cUrlaub"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchLine(c.options, "Q:\\quoll.exe"), c.line);
}

TEST(SelectorFiles, LiveInTheProgramDirectoryAndFallBackToZebu) {
  testing_support::TestMachine pc;
  SelectorFiles files = MakeSelectorFiles();
  EXPECT_EQ(files.listFile, "Q:\\AUTOQLL.LST");
  EXPECT_EQ(files.batchFile, "Q:\\AUTOQLL.BAT");
  EXPECT_EQ(files.viewer, "Q:\\zebu.exe");
  // Drive Q: is the prog folder of the test machine. The temporary stream closes at the end of
  // this statement, so the file exists before the next call looks for it; until then the viewer is
  // zebu.exe.
  std::ofstream(pc.Dir().Path() / "prog" / "quoll.exe") << "MZ";
  EXPECT_EQ(MakeSelectorFiles().viewer, "Q:\\quoll.exe");
}

TEST(ForBatchName, IsFreeAndInTemp) {
  testing_support::TestMachine pc;
  const PString first = MakeForBatchName();
  ASSERT_EQ(first.substr(0, 7), "T:\\~TMP");
  // Seven characters of drive and prefix plus four more make an eight-character DOS name, still
  // without an extension.
  ASSERT_EQ(first.size(), 11u);
  // The clock stands still on the test machine: the taken name is passed over.
  std::ofstream(pc.Dir().Path() / (first.substr(3) + ".BAT")) << "x";
  const PString second = MakeForBatchName();
  EXPECT_NE(second, first);
  EXPECT_EQ(second.size(), 11u);
}

}  // namespace
}  // namespace selektor
