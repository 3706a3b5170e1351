// The work buffer of one image command, taken from the program heap for the
// command's duration. Its size never changes a result, only the number of
// passes: it is as large as the command can use, as far as the free heap
// allows (half of what lies above the store's reserve, so that the new
// image still finds heap pages, or the reserve when the image fills the
// heap), and never below the command's minimum.
#pragma once

#include <cstdint>

namespace process {

// The least a work buffer has: one 64-KB segment as DOS gives it.
constexpr uint32_t kWorkBufferMinimum = 65521;

class WorkBuffer {
 public:
  WorkBuffer() = default;
  ~WorkBuffer();
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  // False with "Nicht genügend Speicher" when not even `minimum` bytes are
  // free (or the minimum exceeds what one block can hold).
  bool Take(uint64_t minimum, uint64_t wanted);
  void Release();

  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace process
