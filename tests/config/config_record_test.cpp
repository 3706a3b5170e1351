// The configuration record: every field at its byte position, the round
// trip through the file, files that are no whole valid record, and writing
// that keeps the old file when it fails.
#include "config/config_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "store/files.h"
#include "store/image_desc.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;
using config::ConfigRecord;
using config::ReadResult;

// Builds one fully populated record and checks it at two levels, first as an encoded byte array
// and then as a file. The byte tests call only the encoder and decoder. The file tests go through
// the ConfigFile fixture, which reaches the same file by its T: name inside tm_.Run and by its
// host path outside. Between runs they damage or protect the host file, then compare the result
// code, the bytes left behind and the directory listing.
ConfigRecord SampleRecord() {
  ConfigRecord r;
  r.version = "5.49";
  r.adapter = 10;
  // Word i holds 0x100 + i, so both its bytes are nonzero for i above 0 and neighbours differ. A
  // shifted offset or swapped bytes would show.
  for (int i = 0; i < config::kModeWordCount; ++i)
    r.modeWords[i] = static_cast<uint16_t>(0x100 + i);
  r.modeWords[22] = 0x802E;
  r.printer = 24;
  r.port = 5;
  r.paper = 7;
  for (uint8_t m = 0; m < 4; ++m) r.margins[m] = {uint8_t(0x81 + m), 1, 2, 3, 4, uint8_t(m)};
  r.prePrintFile = "C:\\QUOLL\\PREPRINT.PRN";
  // 79 characters fill the field completely: length byte at 370, text from 371 to 449, directly
  // before the reserved bytes.
  r.postPrintFile = std::string(79, 'P');
  return r;
}

TEST(ConfigRecordLayout, EveryFieldStandsAtItsOffset) {
  const ConfigRecord r = SampleRecord();
  const config::ConfigBytes b = config::EncodeConfigRecord(r);
  ASSERT_EQ(b.size(), 454u);
  // A length byte, then the characters. The adapter follows at 6, so the field has room for five
  // characters and byte 5 is unused here.
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 5), "5.49");
  EXPECT_EQ(b[6], 10);
  EXPECT_EQ(b[7], 0x00);  // word 0 = 0100h, low byte first
  EXPECT_EQ(b[8], 0x01);
  EXPECT_EQ(b[7 + 2 * 22], 0x2E);
  EXPECT_EQ(b[8 + 2 * 22], 0x80);
  EXPECT_EQ(b[261], 0x7F);  // word 127 = 017Fh
  EXPECT_EQ(b[262], 0x01);
  EXPECT_EQ(b[263], 24);
  EXPECT_EQ(b[264], 5);
  EXPECT_EQ(b[265], 7);
  // Six bytes per margin from 266 on. Margin 3 takes 284 to 289, which puts the next length byte
  // at 290.
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(b[266 + 6 * m], 0x81 + m) << "margin " << m;
    EXPECT_EQ(b[271 + 6 * m], m) << "margin " << m;
  }
  EXPECT_EQ(b[290], r.prePrintFile.size());
  EXPECT_EQ(std::string(b.begin() + 291, b.begin() + 291 + b[290]), r.prePrintFile);
  EXPECT_EQ(b[370], 79);
  EXPECT_EQ(b[449], 'P');
  for (int i = 450; i < 454; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
}

TEST(ConfigRecordLayout, DecodeRejectsForeignRecords) {
  struct Case {
    size_t offset;
    uint8_t value;
  };
  // A string length beyond its field, adapter 17, port 6, paper 8.
  for (Case c :
       {Case{0, 6}, Case{290, 80}, Case{370, 200}, Case{6, 17}, Case{264, 6}, Case{265, 8}}) {
    // A fresh good record for each case, so the refusal comes from the one changed byte. The
    // version field holds 5 characters and the file names 79, hence the lengths 6 and 80 just past
    // the limit.
    config::ConfigBytes b = config::EncodeConfigRecord(SampleRecord());
    b[c.offset] = c.value;
    ConfigRecord r;
    EXPECT_FALSE(config::DecodeConfigRecord(b, r)) << "offset " << c.offset;
  }
}

class ConfigFile : public ::testing::Test {
 protected:
  testing_support::TestMachine tm_;
  // Files the program creates carry its name in lower case.
  fs::path Host() const { return tm_.Dir().Path() / "quoll.cfg"; }
  const std::string name_ = "T:\\QUOLL.CFG";

  void WriteHost(const std::vector<uint8_t>& bytes) {
    std::ofstream out(Host(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty vector, not an error.
  std::vector<uint8_t> ReadHost() {
    std::ifstream in(Host(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(ConfigFile, RoundTripKeepsEveryFieldAndLeavesNoTemporaryFile) {
  const ConfigRecord written = SampleRecord();
  ConfigRecord read;
  // A failed ASSERT_TRUE leaves only the lambda, not the test. Starting from kMissing keeps a
  // skipped read from passing as kRead.
  ReadResult result = ReadResult::kMissing;
  tm_.Run([&] {
    ASSERT_TRUE(config::WriteConfigFile(name_, written));
    result = config::ReadConfigFile(name_, read);
  });
  EXPECT_EQ(result, ReadResult::kRead);
  EXPECT_EQ(read, written);
  EXPECT_EQ(fs::file_size(Host()), 454u);
  EXPECT_EQ(tm_.Dir().Files(), (std::vector<std::string>{"prog", "quoll.cfg"}));
}

TEST_F(ConfigFile, ShortLongAndForeignFilesAreUnreadableAndAMissingOneIsMissing) {
  ConfigRecord r;
  tm_.Run([&] { EXPECT_EQ(config::ReadConfigFile(name_, r), ReadResult::kMissing); });
  const config::ConfigBytes good = config::EncodeConfigRecord(SampleRecord());
  std::vector<uint8_t> whole(good.begin(), good.end());
  // 453 and 455 bytes, one to either side of the valid 454. The foreign file has the right length
  // but an adapter number out of range, and the empty one must count as unreadable, not missing.
  std::vector<uint8_t> shortFile(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> longFile = whole;
  longFile.push_back(0);
  std::vector<uint8_t> foreign = whole;
  foreign[6] = 200;
  for (const auto& bytes : {shortFile, longFile, foreign, std::vector<uint8_t>{}}) {
    WriteHost(bytes);
    tm_.Run([&] {
      EXPECT_EQ(config::ReadConfigFile(name_, r), ReadResult::kUnreadable) << bytes.size();
    });
  }
  WriteHost(whole);
  tm_.Run([&] { EXPECT_EQ(config::ReadConfigFile(name_, r), ReadResult::kRead); });
}

TEST_F(ConfigFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  ConfigRecord old = SampleRecord();
  // Differs from the 24 of SampleRecord, so an overwritten file could not equal the bytes saved
  // before.
  old.printer = 3;
  tm_.Run([&] { ASSERT_TRUE(config::WriteConfigFile(name_, old)); });
  const std::vector<uint8_t> before = ReadHost();
  // Only the file loses its write permission, not the directory. A host rename could still replace
  // it, so the writer has to respect the file's own permission.
  fs::permissions(Host(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  bool ok = true;
  tm_.Run([&] {
    // Cleared first, so that a text found afterwards comes from this write.
    store::LastErrorText.clear();
    ok = config::WriteConfigFile(name_, SampleRecord());
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(store::LastErrorText.empty());
  EXPECT_EQ(ReadHost(), before);
  EXPECT_EQ(tm_.Dir().Files(), (std::vector<std::string>{"prog", "quoll.cfg"}));

  // A directory that does not exist: nothing is written anywhere.
  tm_.Run([&] { EXPECT_FALSE(config::WriteConfigFile("T:\\NODIR\\QUOLL.CFG", old)); });
  EXPECT_EQ(tm_.Dir().Files(), (std::vector<std::string>{"prog", "quoll.cfg"}));
}

TEST_F(ConfigFile, FileIsNamedAfterTheProgramInTheConfigDirectory) {
  tm_.Run([&] {
    store::DirectoriesStartup();
    std::string name = config::ConfigFileName();
    EXPECT_EQ(name, store::ConfigDir + "QUOLL.CFG");
  });
}

}  // namespace
