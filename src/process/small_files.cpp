/*
 * Reads or writes a whole file in one DOS call between open and close. Once the file is open, an
 * error skips the remaining steps but not the close, and is turned into text only afterwards.
 */
#include "process/small_files.h"

#include "machine/dos.h"
#include "machine/machine.h"
#include "store/services.h"

namespace process {
namespace {

constexpr uint16_t kShortRead = 100;
constexpr uint16_t kShortWrite = 101;

bool Failed(uint16_t error) { return !store::DosErrorText(static_cast<int16_t>(error)); }

}  // namespace

bool ReadSmallFile(const store::PString& name, uint32_t maxBytes, bool keepTail,
                   std::vector<uint8_t>& bytes) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  const machine::DosResult<uint16_t> opened = dos.Open(name, machine::kOpenRead);
  if (!opened.Ok()) return Failed(opened.error);
  // Seeking to the end yields the file size; the position is set again before the read.
  const machine::DosResult<uint32_t> size = dos.Seek(opened.value, 0, machine::SeekOrigin::kEnd);
  uint16_t error = size.error;
  uint32_t from = 0, count = size.value;
  if (error == 0 && count > maxBytes) {
    if (!keepTail) error = kShortRead;
    // With 1000 bytes in the file and maxBytes 768, reading starts at 232 and takes the last 768.
    from = count - maxBytes;
    count = maxBytes;
  }
  if (error == 0)
    error = dos.Seek(opened.value, static_cast<int32_t>(from), machine::SeekOrigin::kStart).error;
  if (error == 0) {
    // The caller's vector is resized before the read, so its old contents are not kept if the read
    // fails.
    bytes.resize(count);
    const machine::DosResult<uint32_t> got = dos.Read(opened.value, bytes.data(), count);
    // A DOS error takes precedence over a short count.
    error = got.error != 0 ? got.error : got.value != count ? kShortRead : 0;
  }
  dos.Close(opened.value);
  return error == 0 || Failed(error);
}

bool WriteSmallFile(const store::PString& name, const std::vector<uint8_t>& bytes) {
  machine::DosServices& dos = machine::Machine::Current().Dos();
  const machine::DosResult<uint16_t> created = dos.Create(name);
  if (!created.Ok()) return Failed(created.error);
  const auto count = static_cast<uint32_t>(bytes.size());
  const machine::DosResult<uint32_t> put = dos.Write(created.value, bytes.data(), count);
  const uint16_t closeError = dos.Close(created.value);
  // The close has already happened, but its error counts only when the write itself was complete.
  const uint16_t error = put.error != 0 ? put.error : put.value != count ? kShortWrite : closeError;
  return error == 0 || Failed(error);
}

}  // namespace process
