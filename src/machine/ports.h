// The I/O port space. Devices claim port ranges; a port nobody claims reads
// FFh and ignores writes, as an open ISA bus does. Word accesses are split
// into a byte to the port and a byte to the port + 1, low byte first.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

class Ports {
 public:
  Ports();

  // Later claims of the same port take precedence (a chip's extended
  // registers over the plain VGA's).
  void Claim(uint16_t first, uint16_t last, PortDevice* device);
  void Release(PortDevice* device);

  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  uint16_t In16(uint16_t port);
  void Out16(uint16_t port, uint16_t value);
  // Port writes so far (a loop that only polls makes none).
  uint64_t Writes() const { return writes_; }

 private:
  std::vector<PortDevice*> owner_;  // one entry per port, 65536 of them
  uint64_t writes_ = 0;
};

}  // namespace machine
