/*
 * Sends each access to the first megabyte where its address belongs: plain bytes to the array,
 * A0000h-BFFFFh to the attached adapter, and program writes from C0000h up nowhere. Words and
 * double words are built from byte accesses, while blocks are cut at the region borders.
 * CheckRange guards the array by throwing a MachineFault. Writes into the window are also counted,
 * which Machine::Activity uses to notice that a program is drawing.
 */
#include "machine/memory.h"

#include <algorithm>
#include <cstring>

#include "machine/fault.h"

namespace machine {

void VideoWindow::ReadWindowBlock(uint32_t address, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = ReadWindow(address + static_cast<uint32_t>(i));
}

void VideoWindow::WriteWindowBlock(uint32_t address, const uint8_t* in, size_t count) {
  for (size_t i = 0; i < count; ++i) WriteWindow(address + static_cast<uint32_t>(i), in[i]);
}

// Null sends the caller back to ordinary writes, so an adapter without directly writable memory
// need not override this.
uint8_t* VideoWindow::WindowWriteSpan(uint32_t, size_t) { return nullptr; }

Memory::Memory() {
  // Unused ROM space reads FFh, as an empty socket does.
  std::memset(bytes_.data() + kVideoRomStart, 0xFF, kSize - kVideoRomStart);
}

void Memory::CheckRange(uint32_t address, size_t count) const {
  // Compares with the room left instead of adding, since address + count could wrap. At FFFF0h
  // there is room for 10h bytes: a count of 10h passes, 11h throws.
  if (address > kSize || count > kSize - address) {
    throw MachineFault("memory access beyond the first megabyte");
  }
}

uint8_t Memory::Read8(uint32_t address) {
  CheckRange(address, 1);
  if (InVideoWindow(address)) return video_ ? video_->ReadWindow(address) : 0xFF;
  return bytes_[address];
}

void Memory::Write8(uint32_t address, uint8_t value) {
  CheckRange(address, 1);
  if (InVideoWindow(address)) {
    // Counted even with no adapter attached, because the program did work either way.
    ++videoWrites_;
    if (video_) video_->WriteWindow(address, value);
    return;
  }
  if (address >= kVideoRomStart) return;  // ROM ignores writes
  bytes_[address] = value;
}

uint16_t Memory::Read16(uint32_t address) {
  // Low byte first: 34h at 500h and 12h at 501h read as 1234h. Going byte by byte lets a word at
  // 9FFFFh take one half from memory and the other from the window.
  return static_cast<uint16_t>(Read8(address) | (Read8(address + 1) << 8));
}

void Memory::Write16(uint32_t address, uint16_t value) {
  Write8(address, static_cast<uint8_t>(value));
  Write8(address + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Memory::Read32(uint32_t address) {
  return Read16(address) | (static_cast<uint32_t>(Read16(address + 2)) << 16);
}

void Memory::Write32(uint32_t address, uint32_t value) {
  Write16(address, static_cast<uint16_t>(value));
  Write16(address + 2, static_cast<uint16_t>(value >> 16));
}

void Memory::ReadBlock(uint32_t address, void* out, size_t count) {
  CheckRange(address, count);
  auto* dst = static_cast<uint8_t*>(out);
  // Each round handles the part up to the next border. 20h bytes from 9FFF0h become 10h from the
  // array and 10h from the adapter.
  while (count > 0) {
    if (InVideoWindow(address)) {
      size_t n = std::min<size_t>(count, kVideoWindowEnd - address);
      if (video_) {
        video_->ReadWindowBlock(address, dst, n);
      } else {
        std::memset(dst, 0xFF, n);
      }
      address += static_cast<uint32_t>(n);
      dst += n;
      count -= n;
    } else {
      uint32_t limit = address < kVideoWindowStart ? kVideoWindowStart : kSize;
      size_t n = std::min<size_t>(count, limit - address);
      std::memcpy(dst, bytes_.data() + address, n);
      address += static_cast<uint32_t>(n);
      dst += n;
      count -= n;
    }
  }
}

void Memory::WriteBlock(uint32_t address, const void* in, size_t count) {
  CheckRange(address, count);
  const auto* src = static_cast<const uint8_t*>(in);
  while (count > 0) {
    if (InVideoWindow(address)) {
      size_t n = std::min<size_t>(count, kVideoWindowEnd - address);
      // A whole piece counts as one write; pollers only compare the figure for change, not for
      // size.
      ++videoWrites_;
      if (video_) video_->WriteWindowBlock(address, src, n);
      address += static_cast<uint32_t>(n);
      src += n;
      count -= n;
    } else if (address >= kVideoRomStart) {
      // Nothing above this address takes writes, so the rest of the block can be dropped at once.
      return;  // writes into ROM are lost
    } else {
      // The window and ROM are ruled out by now, so the address is below A0000h and the window is
      // the next border.
      size_t n = std::min<size_t>(count, kVideoWindowStart - address);
      std::memcpy(bytes_.data() + address, src, n);
      address += static_cast<uint32_t>(n);
      src += n;
      count -= n;
    }
  }
}

uint8_t* Memory::VideoWriteSpan(uint32_t address, size_t count) {
  CheckRange(address, count);
  if (!video_ || !InVideoWindow(address) || count > kVideoWindowEnd - address) return nullptr;
  uint8_t* span = video_->WindowWriteSpan(address, count);
  // Counted when the span is handed out, since stores through the pointer bypass the write
  // methods.
  if (span) ++videoWrites_;
  return span;
}

void Memory::Fill(uint32_t address, uint8_t value, size_t count) {
  CheckRange(address, count);
  // Block writes of a buffer of the value, so that the video window takes
  // the fill as spans.
  uint8_t chunk[4096];
  // The chunk is filled once and reused: 10000 bytes go out as 4096, 4096 and 1808.
  std::memset(chunk, value, std::min(count, sizeof chunk));
  while (count > 0) {
    const size_t n = std::min(count, sizeof chunk);
    WriteBlock(address, chunk, n);
    address += static_cast<uint32_t>(n);
    count -= n;
  }
}

void Memory::LoadRom(uint32_t address, const void* in, size_t count) {
  CheckRange(address, count);
  if (address < kVideoRomStart) throw MachineFault("ROM image loaded below C0000h");
  // Copies straight into the array because Write8 and WriteBlock discard data for this area.
  std::memcpy(bytes_.data() + address, in, count);
}

uint8_t* Memory::Direct(uint32_t address, size_t count) {
  CheckRange(address, count);
  // Catches a range that starts below the window and runs into it; the test after it catches one
  // that starts inside. The array holds no screen data there, so a pointer would bypass the
  // adapter.
  if (address < kVideoWindowStart && count > kVideoWindowStart - address) {
    throw MachineFault("direct access reaches into the video window");
  }
  if (InVideoWindow(address)) throw MachineFault("direct access into the video window");
  return bytes_.data() + address;
}

}  // namespace machine
