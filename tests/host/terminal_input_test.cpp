/*
 * Feeds raw terminal bytes to a TerminalInputParser and checks the events that come out: keys as
 * BIOS words, mouse reports and the terminal's answers. Most tests go through Parse, which gives a
 * string to a fresh parser in one piece and flushes it at the timeout, or through Keys, which
 * keeps the key events of that. Tests of split input and timing call Feed, Flush and Deadline
 * themselves on one parser, since it holds unfinished bytes between calls. Time is a number passed
 * in, so no test has to wait.
 */
#include "host/terminal_input.h"

#include <gtest/gtest.h>

#include <random>

#include "machine/cp437.h"

namespace host {
namespace {

using Kind = TerminalEvent::Kind;

// Everything the bytes give once the Esc timeout has passed.
std::vector<TerminalEvent> Parse(std::string_view bytes, uint8_t erase = 0x7F) {
  TerminalInputParser parser(erase);
  std::vector<TerminalEvent> events;
  parser.Feed(bytes, 1000, events);
  // Flushes at exactly the timeout, not later: a lone ESC must already come out at this moment,
  // while one millisecond earlier it must not.
  parser.Flush(1000 + TerminalInputParser::kEscTimeoutMs, events);
  return events;
}

std::vector<BiosKey> Keys(std::string_view bytes) {
  std::vector<BiosKey> keys;
  for (const TerminalEvent& e : Parse(bytes)) {
    // Mouse events and replies are skipped without a failure, so a test that uses Keys can't
    // notice an unexpected one.
    if (e.kind == Kind::kKey) keys.push_back(e.key);
  }
  return keys;
}

// Each key name of the key scripts, as the terminals send it: the xterm
// forms (CSI and SS3, modifiers as CSI 1;m), the VT220 forms (CSI n ~),
// the Linux console's F1-F5, rxvt's ESC-prefixed Alt, CSI u and
// modifyOtherKeys. Every form must give the word the key script gives.
TEST(TerminalInputTest, EveryFormOfEveryKeyGivesTheKeyScriptsBiosWord) {
  // The number after the semicolon is one more than the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8.
  // So 1;5 is Ctrl (5 - 1 = 4), and 1;9 is Meta, which must count as Alt. The digits of Alt-1 and
  // Alt-0 stand in a literal of their own because \x takes every hex digit that follows: "\x1b1"
  // would be a single, too large escape.
  const std::pair<const char*, std::vector<const char*>> table[] = {
      {"Esc", {"\x1b", "\x1b[27u"}},
      {"Enter", {"\r", "\x1bOM"}},
      {"Tab", {"\t"}},
      {"Backspace", {"\x7f"}},
      {"Space", {" "}},
      {"Up", {"\x1b[A", "\x1bOA"}},
      {"Down", {"\x1b[B", "\x1bOB"}},
      {"Right", {"\x1b[C", "\x1bOC"}},
      {"Left", {"\x1b[D", "\x1bOD"}},
      {"Home", {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
      {"End", {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
      {"PgUp", {"\x1b[5~"}},
      {"PgDn", {"\x1b[6~"}},
      {"Ins", {"\x1b[2~"}},
      {"Del", {"\x1b[3~"}},
      {"F1", {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
      {"F2", {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
      {"F3", {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
      {"F4", {"\x1bOS", "\x1b[14~", "\x1b[[D"}},
      {"F5", {"\x1b[15~", "\x1b[[E"}},
      {"F6", {"\x1b[17~"}},
      {"F7", {"\x1b[18~"}},
      {"F8", {"\x1b[19~"}},
      {"F9", {"\x1b[20~"}},
      {"F10", {"\x1b[21~"}},
      {"F11", {"\x1b[23~"}},
      {"F12", {"\x1b[24~"}},
      {"Shift-F1", {"\x1b[1;2P", "\x1bO2P"}},
      {"Ctrl-F1", {"\x1b[1;5P"}},
      {"Alt-F1", {"\x1b[1;3P", "\x1b\x1bOP", "\x1b[1;9P"}},
      {"Alt-F4", {"\x1b[1;3S", "\x1b\x1b[14~"}},
      {"Shift-F5", {"\x1b[15;2~"}},
      {"Ctrl-F10", {"\x1b[21;5~"}},
      {"Alt-F12", {"\x1b[24;3~"}},
      {"Ctrl-Left", {"\x1b[1;5D"}},
      {"Ctrl-Right", {"\x1b[1;5C"}},
      {"Ctrl-Home", {"\x1b[1;5H"}},
      {"Ctrl-End", {"\x1b[1;5F"}},
      {"Ctrl-PgUp", {"\x1b[5;5~"}},
      {"Ctrl-PgDn", {"\x1b[6;5~"}},
      {"Ctrl-Ins", {"\x1b[2;5~"}},
      {"Ctrl-Del", {"\x1b[3;5~"}},
      {"Alt-Up", {"\x1b[1;3A", "\x1b\x1b[A"}},
      {"Alt-Down", {"\x1b[1;3B"}},
      {"Alt-Del", {"\x1b[3;3~"}},
      {"Shift-Home", {"\x1b[1;2H"}},
      {"Shift-Up", {"\x1b[1;2A"}},
      {"Shift-Tab", {"\x1b[Z"}},
      {"Alt-Tab", {"\x1b\t"}},
      {"Alt-Enter", {"\x1b\r"}},
      {"Alt-Backspace", {"\x1b\x7f"}},
      {"Ctrl-Backspace", {"\x08", "\x1b[127;5u"}},
      {"Ctrl-Enter", {"\n", "\x1b[13;5u", "\x1b[27;5;13~"}},
      {"Alt-Space", {"\x1b "}},
      {"Alt-X", {"\x1bx", "\x1bX", "\x1b[120;3u"}},
      {"Alt-1",
       {"\x1b"
        "1"}},
      {"Alt-0",
       {"\x1b"
        "0"}},
      {"Alt-ß", {"\x1bß"}},
      {"Ctrl-A", {"\x01", "\x1b[97;5u", "\x1b[27;5;97~"}},
      {"Ctrl-H", {"\x1b[104;5u"}},
      {"Ctrl-Z", {"\x1a"}},
      {"Shift-A", {"A", "\x1b[97;2u"}},
  };
  for (const auto& [name, forms] : table) {
    const std::optional<BiosKey> want = NamedKey(name);
    // A name that NamedKey doesn't know ends the test here, before want is dereferenced.
    ASSERT_TRUE(want) << name;
    for (const char* bytes : forms) {
      // Comparing whole vectors also catches a form that gives the right key and then a stray one
      // from leftover bytes.
      EXPECT_EQ(Keys(bytes), std::vector<BiosKey>{*want})
          << name << " from " << testing::PrintToString(std::string(bytes));
    }
  }
}

TEST(TerminalInputTest, ModifiersAreReportedForTheShiftFlags) {
  struct Case {
    const char* bytes;
    bool shift, ctrl, alt;
  };
  // With the same sums, 6 - 1 = 5 is Shift and Ctrl, and 8 - 1 = 7 is all three. The byte 0x01 has
  // no modifier parameter, yet must report Ctrl.
  const Case cases[] = {{"\x1b[1;2A", true, false, false}, {"\x1b[1;6C", true, true, false},
                        {"\x1b[1;3H", false, false, true}, {"\x1b[1;8D", true, true, true},
                        {"a", false, false, false},        {"\x01", false, true, false},
                        {"\x1bq", false, false, true},     {"\x1b[A", false, false, false}};
  for (const Case& c : cases) {
    std::vector<TerminalEvent> e = Parse(c.bytes);
    ASSERT_EQ(e.size(), 1u) << c.bytes;
    EXPECT_EQ(e[0].shift, c.shift) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(e[0].ctrl, c.ctrl) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(e[0].alt, c.alt) << testing::PrintToString(std::string(c.bytes));
  }
  // NUL: Ctrl-Space (terminals send it for Ctrl-@ too).
  EXPECT_EQ(Keys(std::string_view("\0", 1)), std::vector<BiosKey>{*NamedKey("Ctrl-Space")});
  // Ctrl-Alt-Left: Alt is the stronger modifier the BIOS has a code for.
  EXPECT_EQ(Keys("\x1b[1;7D"), std::vector<BiosKey>{*NamedKey("Alt-Left")});
}

TEST(TerminalInputTest, TextIsTypedInCodePage437OnTheGermanKeyboard) {
  EXPECT_EQ(Keys("aZ1"),
            (std::vector<BiosKey>{CharacterKey('a'), CharacterKey('Z'), CharacterKey('1')}));
  // Five characters go in and four keys come out: the euro sign leaves no key at all, not even a
  // substitute.
  EXPECT_EQ(Keys("äÖß€§"),
            (std::vector<BiosKey>{CharacterKey(0x84), CharacterKey(0x99), CharacterKey(0xE1),
                                  CharacterKey(0x15)}));  // € has no code page 437 byte
  // The upper byte of a BIOS word is the scan code. 0x28 is the key that has the apostrophe on a
  // US keyboard and ä on a German one.
  EXPECT_EQ(Keys("ä").front() >> 8, 0x28);
  // A character split between two reads is typed once it is whole.
  TerminalInputParser parser;
  std::vector<TerminalEvent> events;
  // 0xC3 opens a two-byte UTF-8 character, so nothing may come out yet. With 0xBC it makes (3 <<
  // 6) | 0x3C = 0xFC, which is ü.
  parser.Feed("\xc3", 0, events);
  EXPECT_TRUE(events.empty());
  parser.Feed("\xbc", 1, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, CharacterKey(0x81));  // ü
}

TEST(TerminalInputTest, EraseCharacterDecidesWhichByteIsBackspace) {
  const auto backspace = *NamedKey("Backspace"), ctrlBackspace = *NamedKey("Ctrl-Backspace");
  // The two bytes swap roles: whichever is the erase character is plain Backspace, and the other
  // one becomes Ctrl-Backspace.
  EXPECT_EQ(Parse("\x08", 0x08).at(0).key, backspace);
  EXPECT_EQ(Parse("\x7f", 0x08).at(0).key, ctrlBackspace);
  EXPECT_EQ(Parse("\x7f", 0x7F).at(0).key, backspace);
}

TEST(TerminalInputTest, EscAloneIsToldApartFromASequenceByTheTimeout) {
  TerminalInputParser parser;
  std::vector<TerminalEvent> events;
  // The parser can't know yet whether this is the Esc key or the start of a sequence, so it holds
  // the byte and sets a deadline.
  parser.Feed("\x1b", 100, events);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(parser.Deadline());
  EXPECT_EQ(*parser.Deadline(), 100 + TerminalInputParser::kEscTimeoutMs);
  parser.Flush(100 + TerminalInputParser::kEscTimeoutMs - 1, events);
  EXPECT_TRUE(events.empty());
  // The rest of the sequence in time: one key.
  parser.Feed("[1;5", 120, events);
  // The parameters wait across the two reads until the final byte D ends the sequence.
  parser.Feed("D", 130, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, *NamedKey("Ctrl-Left"));
  // With nothing held back there must be no deadline, or a caller would wait for a flush that has
  // nothing to give.
  EXPECT_FALSE(parser.Deadline());

  // Esc, then after the timeout a letter: Esc and the letter, not Alt.
  events.clear();
  parser.Feed("\x1b", 200, events);
  parser.Flush(200 + TerminalInputParser::kEscTimeoutMs, events);
  // The flush has already given out Esc, so x starts afresh. Without it the two bytes would read
  // as Alt-X.
  parser.Feed("x", 300, events);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(events.at(0).key, *NamedKey("Esc"));
  EXPECT_EQ(events.at(1).key, CharacterKey('x'));

  // Esc pressed twice, and ESC [ that nothing completes (Alt-[ typed).
  EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<BiosKey>{*NamedKey("Esc"), *NamedKey("Esc")}));
  // ESC O also opens keys such as F1 (ESC O P), so only the timeout shows that it was Alt-O.
  EXPECT_EQ(Keys("\x1bO"), std::vector<BiosKey>{*NamedKey("Alt-O")});
}

TEST(TerminalInputTest, SgrMouseReportsAndTheTerminalsAnswers) {
  // A mouse report is button;column;row counted from 1, ended by M for a press or motion and by m
  // for a release. The events count from 0, so 10;5 becomes column 9, row 4.
  std::vector<TerminalEvent> e = Parse(
      "\x1b[<0;10;5M\x1b[<35;3;4M\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<64;1;1M"
      "\x1b[?62;4;22c\x1b[6;20;10t");
  // Seven sequences go in, but the wheel report (button 64) yields no event.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].kind, Kind::kMouse);
  EXPECT_EQ(e[0].column, 9);
  EXPECT_EQ(e[0].row, 4);
  EXPECT_EQ(e[0].button, 0);
  EXPECT_TRUE(e[0].pressed);
  // 35 is the motion flag 32 plus 3, which stands for no button.
  EXPECT_EQ(e[1].button, -1);  // motion
  EXPECT_EQ(e[1].column, 2);
  EXPECT_EQ(e[1].row, 3);
  EXPECT_EQ(e[2].button, 1);  // right
  EXPECT_TRUE(e[2].pressed);
  EXPECT_FALSE(e[3].pressed);  // released; the wheel gives nothing
  EXPECT_EQ(e[4].kind, Kind::kDeviceAttributes);
  EXPECT_EQ(e[4].reply, "\x1b[?62;4;22c");
  EXPECT_EQ(e[5].kind, Kind::kCellSize);
  // The answer to the cell size query names the height before the width.
  EXPECT_EQ(e[5].cellHeight, 20);
  EXPECT_EQ(e[5].cellWidth, 10);
}

TEST(TerminalInputTest, UnknownSequencesAreDroppedAndWhatFollowsStillCounts) {
  // If only part of a sequence were dropped, its remaining characters would show up here as typed
  // keys next to the a.
  EXPECT_EQ(Keys("\x1b[99X\x1b[?1;2$y\x1b[200~a\x1b[I"), std::vector<BiosKey>{CharacterKey('a')});
}

// Whatever arrives, in whatever pieces: the parser ends every item and
// leaves nothing pending once the timeout has passed.
TEST(TerminalInputTest, ArbitraryBytesInArbitraryPiecesNeverStick) {
  // The fixed seed makes each run draw the same bytes, so the round number in a failure is enough
  // to find it again.
  std::mt19937 random(27);
  // Mostly characters that open, continue or end sequences, so that random strings often get deep
  // into the parser. The last bytes are a whole ä and the first two of a three-byte character, to
  // cut UTF-8 short as well.
  const std::string alphabet = "\x1b[O;<?0123456789~ABCDHFPQRSZumMtc\x7f\x08\r\xc3\xa4\xe2\x82";
  for (int round = 0; round < 200; ++round) {
    TerminalInputParser parser;
    std::vector<TerminalEvent> events;
    uint64_t now = 0;
    for (int piece = 0; piece < 20; ++piece) {
      std::string bytes;
      for (int n = random() % 6; n > 0; --n) bytes += alphabet[random() % alphabet.size()];
      // A piece may be empty, and the clock moves 0 to 79 ms before it. The flush below uses the
      // advanced time.
      parser.Feed(bytes, now += random() % 80, events);
      parser.Flush(now, events);
    }
    parser.Flush(now + TerminalInputParser::kEscTimeoutMs, events);
    EXPECT_FALSE(parser.Deadline()) << round;
  }
}

}  // namespace
}  // namespace host
