/*
 * Wraps one DOS handle and tracks size and position beside it, so range checks need no DOS call.
 * Open must succeed before Seek or Read does anything; the number readers advance the position
 * through Read.
 */
#include "formats/tiff_file.h"

#include "machine/dos.h"
#include "machine/machine.h"
#include "store/services.h"

namespace formats {
namespace {
machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }
}  // namespace

bool TiffFile::Open(const store::PString& name, uint16_t& dosError) {
  // Frees the handle of an earlier Open; motorola keeps its setting.
  Close();
  auto opened = Dos().Open(name, machine::kOpenRead);
  if (!opened.Ok()) {
    dosError = opened.error;
    return false;
  }
  handle_ = opened.value;
  open_ = true;
  auto end = Dos().Seek(handle_, 0, machine::SeekOrigin::kEnd);
  // If the end cannot be found, size 0 makes Seek refuse every position but 0.
  size_ = end.Ok() ? end.value : 0;
  Dos().Seek(handle_, 0, machine::SeekOrigin::kStart);
  position_ = 0;
  dosError = 0;
  return true;
}

void TiffFile::Close() {
  // Without a machine (its end already ran) the handle went with it.
  if (open_ && machine::Machine::CurrentOrNull() != nullptr) Dos().Close(handle_);
  open_ = false;
}

bool TiffFile::Seek(int64_t position) {
  if (!open_ || position < 0 || position > size_) return false;
  auto r = Dos().Seek(handle_, static_cast<int32_t>(position), machine::SeekOrigin::kStart);
  if (!r.Ok()) return false;
  position_ = position;
  return true;
}

uint32_t TiffFile::Read(void* buffer, uint32_t count) {
  if (!open_ || count == 0) return 0;
  auto r = Dos().Read(handle_, buffer, count);
  // An error looks like end of file: 0 bytes, position unchanged.
  if (!r.Ok()) return 0;
  position_ += r.value;
  return r.value;
}

bool TiffFile::ReadWord(uint16_t& value) {
  uint8_t b[2];
  if (!ReadExact(b, 2)) return false;
  // Bytes 01 02 give 258 in Motorola order, 513 in Intel order.
  value =
      motorola ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
  return true;
}

bool TiffFile::ReadLong(uint32_t& value) {
  uint8_t b[4];
  if (!ReadExact(b, 4)) return false;
  // Widened first, since a byte of 0x80 or more shifted by 24 overflows a signed int.
  value = motorola ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3])
                   : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
  return true;
}

bool OpenForReading(TiffFile& file, const store::PString& name) {
  uint16_t dosError = 0;
  if (file.Open(name, dosError)) return true;
  store::DosErrorText(static_cast<int16_t>(dosError));
  return false;
}

}  // namespace formats
