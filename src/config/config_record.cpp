/*
 * Turns the settings record into its fixed 454-byte image and back, and moves that image through
 * DOS files. Both directions share one set of offsets, which is the on-disk layout. Reading checks
 * the file's length before it decodes, and the caller's record changes only when the whole image
 * was accepted. Writing encodes first, then creates, writes and closes a temporary file, and only
 * then deletes the old file and renames.
 */
#include "config/config_record.h"

#include <algorithm>

#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/services.h"

namespace config {
namespace {

// Each offset follows from the field before it. A string takes a length byte plus its capacity, so
// the version fills bytes 0-5 and the adapter sits at 6. The 128 words from 7 end at 262, the four
// 6-byte margins from 266 end at 289, and the second file name ends at 449, which leaves 450-453
// reserved.
constexpr size_t kVersionOffset = 0;
constexpr size_t kAdapterOffset = 6;
constexpr size_t kModeWordsOffset = 7;
constexpr size_t kPrinterOffset = 263;
constexpr size_t kPortOffset = 264;
constexpr size_t kPaperOffset = 265;
constexpr size_t kMarginsOffset = 266;
constexpr size_t kPrePrintOffset = 290;
constexpr size_t kPostPrintOffset = 370;
// Indices 0-16 pass. ApplyConfiguration indexes the adapter table with the decoded byte and has no
// range check of its own.
constexpr uint8_t kAdapterCount = 17;
// The run time's "disk write error": fewer bytes written than asked.
constexpr uint16_t kDiskFullError = 101;

// Stores a length byte, then the characters. Bytes behind a short text are not touched, so they
// are zero only because the encoder starts from a zeroed array.
void PutString(ConfigBytes& bytes, size_t offset, size_t capacity, const PString& text) {
  size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// The length byte is checked first: a larger one would pull the bytes of the following fields into
// the text.
bool GetString(const ConfigBytes& bytes, size_t offset, size_t capacity, PString& text) {
  size_t length = bytes[offset];
  if (length > capacity) return false;
  text.assign(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
  return true;
}

}  // namespace

ConfigBytes EncodeConfigRecord(const ConfigRecord& record) {
  ConfigBytes bytes{};
  PutString(bytes, kVersionOffset, kVersionLength, record.version);
  bytes[kAdapterOffset] = record.adapter;
  for (int i = 0; i < kModeWordCount; ++i) {
    // Low byte first, whatever the host's byte order: 0x8101 is stored as 01 81.
    bytes[kModeWordsOffset + 2 * i] = static_cast<uint8_t>(record.modeWords[i]);
    bytes[kModeWordsOffset + 2 * i + 1] = static_cast<uint8_t>(record.modeWords[i] >> 8);
  }
  bytes[kPrinterOffset] = record.printer;
  bytes[kPortOffset] = record.port;
  bytes[kPaperOffset] = record.paper;
  for (size_t m = 0; m < record.margins.size(); ++m)
    std::copy(record.margins[m].begin(), record.margins[m].end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(kMarginsOffset + 6 * m));
  PutString(bytes, kPrePrintOffset, kFileNameLength, record.prePrintFile);
  PutString(bytes, kPostPrintOffset, kFileNameLength, record.postPrintFile);
  return bytes;
}

bool DecodeConfigRecord(const ConfigBytes& bytes, ConfigRecord& record) {
  // Decoded into a local, so a refused image leaves the caller's record as it was.
  ConfigRecord r;
  if (!GetString(bytes, kVersionOffset, kVersionLength, r.version)) return false;
  if (!GetString(bytes, kPrePrintOffset, kFileNameLength, r.prePrintFile)) return false;
  if (!GetString(bytes, kPostPrintOffset, kFileNameLength, r.postPrintFile)) return false;
  r.adapter = bytes[kAdapterOffset];
  for (int i = 0; i < kModeWordCount; ++i)
    r.modeWords[i] = static_cast<uint16_t>(bytes[kModeWordsOffset + 2 * i] |
                                           bytes[kModeWordsOffset + 2 * i + 1] << 8);
  r.printer = bytes[kPrinterOffset];
  r.port = bytes[kPortOffset];
  r.paper = bytes[kPaperOffset];
  for (size_t m = 0; m < r.margins.size(); ++m)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(kMarginsOffset + 6 * m), 6,
                r.margins[m].begin());
  // The printer index is not judged here, because its meaning depends on the file's version;
  // ApplyConfiguration migrates it and then checks it.
  if (r.adapter >= kAdapterCount || r.port >= kPortCount || r.paper >= kPaperCount) return false;
  record = r;
  return true;
}

PString ConfigFileName() {
  PString program = machine::Machine::Current().Dos().ProgramPath();
  PString directory, name, extension;
  store::SplitPath(program, directory, name, extension);
  // The name follows the program file: VIEW.EXE reads VIEW.CFG. ConfigDir is joined without a
  // separator, so it has to bring its own.
  return store::ConfigDir + store::UpperStr(name) + ".CFG";
}

ReadResult ReadConfigFile(const PString& fileName, ConfigRecord& record) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  auto opened = dos.Open(fileName, machine::kOpenRead);
  if (!opened.Ok()) return ReadResult::kMissing;
  // One byte more than a record tells a long file from a whole one.
  std::array<uint8_t, kConfigRecordSize + 1> buffer{};
  auto got = dos.Read(opened.value, buffer.data(), static_cast<uint32_t>(buffer.size()));
  // Closed before the result is examined, so no return path leaves the handle open.
  dos.Close(opened.value);
  if (!got.Ok() || got.value != kConfigRecordSize) return ReadResult::kUnreadable;
  ConfigBytes bytes;
  std::copy_n(buffer.begin(), kConfigRecordSize, bytes.begin());
  return DecodeConfigRecord(bytes, record) ? ReadResult::kRead : ReadResult::kUnreadable;
}

bool WriteConfigFile(const PString& fileName, const ConfigRecord& record) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  PString directory, name, extension;
  store::SplitPath(fileName, directory, name, extension);
  // In the target's directory, so the rename stays on one drive; VIEW.CFG is prepared as VIEW.$$$.
  const PString temporary = directory + name + ".$$$";

  auto created = dos.Create(temporary);
  if (!created.Ok()) {
    store::DosErrorText(static_cast<int16_t>(created.error));
    return false;
  }
  const ConfigBytes bytes = EncodeConfigRecord(record);
  auto written = dos.Write(created.value, bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint16_t error = written.error;
  // DOS reports a full disk as a successful write with a smaller count, so the count has to be
  // compared too.
  if (error == machine::kDosOk && written.value != bytes.size()) error = kDiskFullError;
  // The file is closed even after a failed write, but the first error is the one reported.
  uint16_t closeError = dos.Close(created.value);
  if (error == machine::kDosOk) error = closeError;
  if (error == machine::kDosOk) {
    // A missing old file is normal on the first save. A successful delete passes through the
    // assignment as kDosOk.
    uint16_t removed = dos.Delete(fileName);
    if (removed != machine::kDosFileNotFound) error = removed;
  }
  if (error != machine::kDosOk) {
    // The old file still exists here, since the failure came before its deletion or from the
    // deletion itself.
    dos.Delete(temporary);
    store::DosErrorText(static_cast<int16_t>(error));
    return false;
  }
  // DOS renames only onto a free name. The old file is gone now and the
  // temporary file holds the whole new record, so it stays even when the
  // rename fails.
  error = dos.Rename(temporary, fileName);
  return !store::DosErrorText(static_cast<int16_t>(error));
}

}  // namespace config
