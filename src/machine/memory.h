// The PC's first megabyte: conventional memory, the BIOS data area, the
// video window A0000h-BFFFFh (handed to the video adapter, which decides
// what a read or write there means) and the video BIOS ROM at C0000h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

// Receives every access to A0000h-BFFFFh. The adapter routes it through its
// memory map, plane and bank registers. Block operations exist so that an
// adapter can offer a fast path for packed modes; the defaults loop.
class VideoWindow {
 public:
  virtual ~VideoWindow() = default;
  virtual uint8_t ReadWindow(uint32_t address) = 0;
  virtual void WriteWindow(uint32_t address, uint8_t value) = 0;
  virtual void ReadWindowBlock(uint32_t address, uint8_t* out, size_t count);
  virtual void WriteWindowBlock(uint32_t address, const uint8_t* in, size_t count);
  // The video memory that count bytes written from address would land in,
  // unchanged and in order, so that a writer can build them there; null
  // where the adapter's registers route or transform the bytes (planar and
  // odd/even modes, logical operations). Bytes stored through the pointer
  // are what WriteWindowBlock of them would have stored.
  virtual uint8_t* WindowWriteSpan(uint32_t address, size_t count);
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  static constexpr uint32_t kVideoWindowStart = 0xA0000;
  static constexpr uint32_t kVideoWindowEnd = 0xC0000;
  static constexpr uint32_t kVideoRomStart = 0xC0000;
  static constexpr uint32_t kVideoRomEnd = 0xC8000;
  static constexpr uint32_t kBiosDataArea = 0x400;

  Memory();

  uint8_t Read8(uint32_t address);
  void Write8(uint32_t address, uint8_t value);
  uint16_t Read16(uint32_t address);
  void Write16(uint32_t address, uint16_t value);
  uint32_t Read32(uint32_t address);
  void Write32(uint32_t address, uint32_t value);
  void ReadBlock(uint32_t address, void* out, size_t count);
  void WriteBlock(uint32_t address, const void* in, size_t count);
  void Fill(uint32_t address, uint8_t value, size_t count);
  // Writable video memory behind a span of the window (see
  // VideoWindow::WindowWriteSpan), counted as one write into the window; null
  // when the span leaves the window or the adapter offers none.
  uint8_t* VideoWriteSpan(uint32_t address, size_t count);

  // The video ROM ignores program writes; the adapter fills it through here.
  void LoadRom(uint32_t address, const void* in, size_t count);

  void AttachVideoWindow(VideoWindow* window) { video_ = window; }
  // Writes into the video window so far: work a loop that only polls
  // does not do.
  uint64_t VideoWrites() const { return videoWrites_; }

  // Direct bytes outside the video window (devices and the BIOS use them for
  // the BIOS data area and ROM). The range must lie below A0000h or in ROM.
  uint8_t* Direct(uint32_t address, size_t count);

 private:
  static bool InVideoWindow(uint32_t a) { return a >= kVideoWindowStart && a < kVideoWindowEnd; }
  static bool InRom(uint32_t a) { return a >= kVideoRomStart && a < kVideoRomEnd; }
  void CheckRange(uint32_t address, size_t count) const;

  std::array<uint8_t, kSize> bytes_{};
  VideoWindow* video_ = nullptr;
  uint64_t videoWrites_ = 0;
};

}  // namespace machine
