/*
 * Collects output in a heap buffer and sends it to a temporary file that is renamed at the end.
 * The calls run in the order BufferedAssign, BufferedRewrite, any writes and seeks, then
 * BufferedCommit or BufferedDiscard. The first error stays in error_ and makes later writes and
 * the commit fail, so a caller may test late. Destroying an object whose file is still open
 * discards that file.
 */
#include "formats/buffered_file.h"

#include <algorithm>
#include <cstring>

#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/machine.h"
#include "store/services.h"

namespace formats {

namespace {

constexpr int16_t kDosWriteFault = 101;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }
machine::Heap& ProgramHeap() { return machine::Machine::Current().ProgramHeap(); }

// The directory part of a DOS path, with its final backslash or colon.
store::PString DirectoryOf(const store::PString& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == store::PString::npos ? store::PString() : path.substr(0, cut + 1);
}

}  // namespace

BufferedFile::~BufferedFile() {
  if (open_) BufferedDiscard();
  ReleaseBuffer();
}

void BufferedFile::BufferedAssign(const store::PString& name, uint32_t bufferBytes) {
  name_ = name;
  wantedBytes_ = std::max<uint32_t>(bufferBytes, 1);
  error_ = 0;
}

bool BufferedFile::BufferedRewrite() {
  error_ = 0;
  fill_ = 0;
  filePos_ = 0;
  const uint64_t free = ProgramHeap().LargestFreeBlock();
  // A nearly full heap only makes the buffer smaller, which costs more DOS writes; the request
  // fails when no block can be had at all.
  capacity_ = static_cast<uint32_t>(std::min<uint64_t>(wantedBytes_, free));
  buffer_ = capacity_ > 0 ? static_cast<uint8_t*>(ProgramHeap().Allocate(capacity_)) : nullptr;
  if (!buffer_) {
    capacity_ = 0;
    error_ = machine::kDosInsufficientMemory;
    return false;
  }
  // A fresh name beside the target, so that a rename can put it in place.
  const store::PString dir = DirectoryOf(name_);
  const uint32_t seed = static_cast<uint32_t>(store::TimeHundredths());
  for (uint32_t attempt = 0; attempt < 100; ++attempt) {
    // Adding 1000000 and cutting the first digit keeps leading zeros: 42 becomes 1000042 and then
    // ~Q000042.TMP, which fits an 8.3 name. The step 7919 shares no factor with 1000000, so a
    // retry moves to a different number.
    tempName_ =
        dir + "~Q" + std::to_string(1000000 + (seed + attempt * 7919) % 1000000).substr(1) + ".TMP";
    machine::DosResult<uint16_t> r = Dos().CreateNew(tempName_);
    if (r.Ok()) {
      handle_ = r.value;
      open_ = true;
      return true;
    }
    if (r.error != machine::kDosFileExists) {
      error_ = static_cast<int16_t>(r.error);
      break;
    }
  }
  // No error here means that all 100 names were already taken.
  if (error_ == 0) error_ = machine::kDosAccessDenied;
  ReleaseBuffer();
  return false;
}

bool BufferedFile::FlushBuffer() {
  // An earlier error is reported even with nothing buffered; BufferedCommit depends on this to
  // notice a write that failed before.
  if (fill_ == 0) return error_ == 0;
  machine::DosResult<uint32_t> r = Dos().Write(handle_, buffer_, fill_);
  if (r.value > 0) filePos_ += static_cast<int32_t>(r.value);
  if (!r.Ok()) {
    error_ = static_cast<int16_t>(r.error);
  } else if (r.value < fill_) {
    error_ = kDosWriteFault;
  }
  // The buffer is emptied after a failure too. The lost bytes cannot be followed by others, since
  // error_ blocks further writes.
  fill_ = 0;
  return error_ == 0;
}

bool BufferedFile::BufferedWrite(const void* data, uint32_t count, uint32_t& written) {
  written = 0;
  if (!open_ || error_ != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (written < count) {
    // A full buffer is flushed at once, so there is room on each pass. With 16000 of 16384 bytes
    // filled, a write of 1000 copies 384, flushes, then copies 616.
    const uint32_t n = std::min(count - written, capacity_ - fill_);
    std::memcpy(buffer_ + fill_, bytes + written, n);
    fill_ += n;
    written += n;
    if (fill_ == capacity_ && !FlushBuffer()) return false;
  }
  return true;
}

bool BufferedFile::BufferedSeek(int32_t position) {
  if (!open_ || !FlushBuffer()) return false;
  machine::DosResult<uint32_t> r = Dos().Seek(handle_, position, machine::SeekOrigin::kStart);
  if (!r.Ok()) {
    error_ = static_cast<int16_t>(r.error);
    return false;
  }
  filePos_ = static_cast<int32_t>(r.value);
  return true;
}

bool BufferedFile::BufferedCommit() {
  if (!open_) return false;
  if (!FlushBuffer()) {
    BufferedDiscard();
    return false;
  }
  open_ = false;
  // An error from closing is kept as well, and it stops the steps below before they touch the file
  // that has the target name.
  if (uint16_t e = Dos().Close(handle_); e != 0 && error_ == 0) error_ = static_cast<int16_t>(e);
  ReleaseBuffer();
  if (error_ == 0) {
    machine::DosResult<uint8_t> old = Dos().GetAttributes(name_);
    if (old.Ok()) {
      if (uint16_t e = Dos().Delete(name_); e != 0) error_ = static_cast<int16_t>(e);
    }
  }
  if (error_ == 0) {
    if (uint16_t e = Dos().Rename(tempName_, name_); e != 0) error_ = static_cast<int16_t>(e);
  }
  if (error_ != 0) {
    Dos().Delete(tempName_);
    return false;
  }
  return true;
}

void BufferedFile::BufferedDiscard() {
  // When no file is open only the buffer is released, so a second call is harmless. error_ is left
  // alone for ErrorText.
  if (open_) {
    Dos().Close(handle_);
    Dos().Delete(tempName_);
    open_ = false;
  }
  ReleaseBuffer();
}

bool BufferedFile::ErrorText() const { return store::DosErrorText(error_); }

void BufferedFile::ReleaseBuffer() {
  if (buffer_) ProgramHeap().Free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  fill_ = 0;
}

}  // namespace formats
