// What the TIFF reader tests share: a machine with the line store and an
// image channel, quiet hooks with scripted answers, a small TIFF builder
// and the store's contents as rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"

namespace tiff_testing {

// Hooks that record what the reader shows and asks.
struct Recorder {
  // The hook functions below are static and have no object to work on, so their records are static
  // too. They outlive a single test and must be emptied with Reset().
  static inline std::vector<std::string> lines;
  static inline std::vector<std::string> questions;
  static inline std::vector<bool> answers;  // consumed in order; then "no"
  // Set for both the line hook and the text hook, so the two kinds of output stand in one list in
  // the order they came.
  static void Line(std::string_view t) { lines.emplace_back(t); }
  static bool Ask(std::string_view q) {
    // Recorded before the answer is looked up, so questions that get the default "no" are counted
    // as well.
    questions.emplace_back(q);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  static void Progress(int32_t, int32_t) {}
  // Empties the scripted answers too, so a test has to set them after this call.
  static void Reset() {
    lines.clear();
    questions.clear();
    answers.clear();
  }
};

// Gives each test its own machine, a set-up store and a channel pointed at it. Tests write files
// with Put() or name them with DosName(), run the reader, and compare StoreBytes() and the store's
// globals.
class ReaderTest : public ::testing::Test {
 protected:
  explicit ReaderTest(uint64_t heapBytes = 256ull << 20) : m_(Options(heapBytes)) {}
  // Static because it is called while m_ is still being constructed.
  static testing_support::TestMachineOptions Options(uint64_t heap) {
    testing_support::TestMachineOptions o;
    o.heapBytes = heap;
    return o;
  }
  void SetUp() override {
    // Must come before the hooks are set further down, or it would undo them.
    store::ResetHooks();
    store::ResetChannels();
    store::KeyboardStartup();
    store::StoreStartup();
    store::StoreInit();
    // A fatal failure in SetUp keeps the test body from running with no valid channel.
    ASSERT_TRUE(store::AllocChannel(channel_));
    store::PointChannelAtStore(channel_);
    Recorder::Reset();
    store::ShowLineHook = Recorder::Line;
    store::ShowTextHook = Recorder::Line;
    store::AskHook = Recorder::Ask;
    store::ProgressHook = Recorder::Progress;
    store::AbortHook = store::NeverAbort;
    store::LastErrorText.clear();
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the store is closed while its machine
    // still exists.
    store::StoreDone();
    store::FreeChannel(channel_);
  }

  // Writes bytes to a file in the machine's drive T: and returns its DOS name.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the reader opens it. Writing to a name again replaces the earlier file.
    std::ofstream(m_.Dir().Path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return DosName(m_.Dir().Path() / name);
  }
  std::string DosName(const std::filesystem::path& host) {
    return m_.Pc().Dos().HostPathToDos(host.string());
  }

  // The image bytes from ImageStart to ImageEnd.
  std::vector<uint8_t> StoreBytes() {
    std::vector<uint8_t> bytes(static_cast<size_t>(store::ImageEnd - store::ImageStart));
    store::StoreSeek(store::ImageStart);
    uint32_t got = 0;
    store::StoreRead(bytes.data(), static_cast<uint32_t>(bytes.size()), got);
    // A short read shortens the result, so it shows as a difference in size instead of as trailing
    // zeros.
    bytes.resize(got);
    return bytes;
  }

  // Declared before m_ and therefore destroyed after it.
  testing_support::ScopedStoreHooks hooks_;
  testing_support::TestMachine m_;
  int channel_ = -1;
};

// Builds a TIFF file: entries are sorted by tag; values that do not fit into
// an entry go behind the directory.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool motorola = false) : motorola_(motorola) {}

  // Types 3 and 4 are the TIFF codes for 16-bit and 32-bit values. Both are held as 32 bits here,
  // and Build() writes only the low two bytes of a Short.
  TiffBuilder& Short(uint16_t tag, std::vector<uint32_t> values) { return Add(tag, 3, values); }
  TiffBuilder& Long(uint16_t tag, std::vector<uint32_t> values) { return Add(tag, 4, values); }
  // Held as two values, which Build() counts as one.
  TiffBuilder& Rational(uint16_t tag, uint32_t num, uint32_t den) {
    return Add(tag, 5, {num, den});
  }
  TiffBuilder& Ascii(uint16_t tag, const std::string& text) {
    std::vector<uint32_t> bytes(text.begin(), text.end());
    // The closing zero belongs to the text in TIFF and is counted, so "Ada" has length 4.
    bytes.push_back(0);
    return Add(tag, 2, bytes);
  }
  TiffBuilder& Remove(uint16_t tag) {
    std::erase_if(entries_, [tag](const Entry& e) { return e.tag == tag; });
    return *this;
  }
  // Pixel data placed right after the header; StripOffsets of `offsetsTag`
  // values relative to the data start are fixed up when built.
  TiffBuilder& Data(std::vector<uint8_t> data) {
    // Leaves the byte counts alone; a caller with packed data sets tag 279 itself.
    data_ = std::move(data);
    return *this;
  }
  // A simple image: one strip per `rowsPerStrip` rows of uncompressed data.
  TiffBuilder& Image(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples,
                     uint16_t photometric, const std::vector<uint8_t>& data,
                     uint32_t rowsPerStrip = 0) {
    Long(256, {width}).Long(257, {height}).Short(262, {photometric}).Short(277, {samples});
    Short(258, std::vector<uint32_t>(samples, bits));
    // Rounded up to whole bytes: 16385 pixels of 1 bit take 2049.
    uint32_t rowBytes = (width * samples * bits + 7) / 8;
    if (rowsPerStrip == 0) rowsPerStrip = height;
    Long(278, {rowsPerStrip});
    std::vector<uint32_t> offsets, counts;
    // The last strip may be shorter. Ten rows of 40 bytes in threes give offsets 0, 120, 240, 360
    // and counts 120, 120, 120, 40.
    for (uint32_t r = 0; r < height; r += rowsPerStrip) {
      offsets.push_back(r * rowBytes);
      counts.push_back(std::min(rowsPerStrip, height - r) * rowBytes);
    }
    Long(273, offsets).Long(279, counts);
    // Stays set, so offsets given later with Long(273, ...) are shifted to the data start as well.
    relativeOffsets_ = true;
    return Data(data);
  }
  std::vector<uint8_t> Build() const;
  // The offset of the next-IFD field (to make chains and loops).
  size_t NextIfdField() const { return nextField_; }

 private:
  struct Entry {
    uint16_t tag, type;
    std::vector<uint32_t> values;
  };
  TiffBuilder& Add(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    // Removing first keeps each tag unique, so setting one again overrides it. The sort keeps the
    // ascending order that TIFF asks of a directory.
    Remove(tag);
    entries_.push_back({tag, type, std::move(values)});
    std::sort(entries_.begin(), entries_.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
    return *this;
  }
  bool motorola_;
  std::vector<Entry> entries_;
  std::vector<uint8_t> data_;
  bool relativeOffsets_ = false;
  // Set by Build(), which is const, and 0 until then.
  mutable size_t nextField_ = 0;
};

// Writes the 8-byte header, the pixel data, the directory and then the values that do not fit into
// their entries.
inline std::vector<uint8_t> TiffBuilder::Build() const {
  std::vector<uint8_t> out;
  // Writes in the file's byte order: 42 in two bytes is 2A 00 for Intel and 00 2A for Motorola.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      int shift = motorola_ ? 8 * (bytes - 1 - i) : 8 * i;
      out.push_back(static_cast<uint8_t>(v >> shift));
    }
  };
  auto putAt = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      int shift = motorola_ ? 8 * (bytes - 1 - i) : 8 * i;
      out[at + i] = static_cast<uint8_t>(v >> shift);
    }
  };
  out.push_back(motorola_ ? 'M' : 'I');
  out.push_back(motorola_ ? 'M' : 'I');
  put(42, 2);
  const uint32_t dataStart = 8;
  // The directory has to start at an even offset. Three data bytes are padded to four, which puts
  // it at 12; the extra zero is written further down.
  const uint32_t ifd = dataStart + static_cast<uint32_t>(data_.size() + (data_.size() & 1));
  put(ifd, 4);
  out.insert(out.end(), data_.begin(), data_.end());
  if (data_.size() & 1) out.push_back(0);
  put(static_cast<uint32_t>(entries_.size()), 2);
  // Where the tail will start: behind the entry count, 12 bytes per entry and the 4-byte next
  // field. With 400 data bytes and 8 entries that is 408 + 2 + 96 + 4 = 510.
  uint32_t extra = ifd + 2 + 12 * static_cast<uint32_t>(entries_.size()) + 4;
  std::vector<uint8_t> tail;
  std::vector<std::pair<size_t, std::vector<uint8_t>>> pending;
  for (const auto& e : entries_) {
    int size = e.type == 3 ? 2 : e.type == 4 ? 4 : 1;
    if (e.type == 5) size = 4;
    bool offsets = relativeOffsets_ && e.tag == 273;
    std::vector<uint8_t> bytes;
    for (uint32_t v : e.values) {
      uint32_t value = offsets ? v + dataStart : v;
      for (int i = 0; i < size; ++i) {
        int shift = motorola_ ? 8 * (size - 1 - i) : 8 * i;
        bytes.push_back(static_cast<uint8_t>(value >> shift));
      }
    }
    put(e.tag, 2);
    put(e.type, 2);
    // TIFF counts values, not bytes, and a Rational is one value made of two numbers.
    put(static_cast<uint32_t>(e.type == 5 ? e.values.size() / 2 : e.values.size()), 4);
    // Up to four bytes stand in the entry itself, filled with zeros at the end in both byte
    // orders. Texts are kept out whatever their length.
    if (bytes.size() <= 4 && e.type != 2) {
      bytes.resize(4, 0);
      out.insert(out.end(), bytes.begin(), bytes.end());
    } else {
      // The offset must be taken before the bytes are added to the tail.
      put(extra + static_cast<uint32_t>(tail.size()), 4);
      tail.insert(tail.end(), bytes.begin(), bytes.end());
      if (tail.size() & 1) tail.push_back(0);
    }
  }
  nextField_ = out.size();
  put(0, 4);
  // Has to follow the next field directly, since the offsets in the entries count on it.
  out.insert(out.end(), tail.begin(), tail.end());
  (void)putAt;
  return out;
}

}  // namespace tiff_testing
