/*
 * Routes every byte access through a table of device pointers indexed by port number, so a claim
 * just overwrites a run of entries and word accesses reduce to two byte accesses.
 */
#include "machine/ports.h"

#include <algorithm>

namespace machine {

Ports::Ports() : owner_(0x10000, nullptr) {}

void Ports::Claim(uint16_t first, uint16_t last, PortDevice* device) {
  // The 32-bit counter can pass FFFFh; a 16-bit one would wrap to 0 and never end the loop.
  for (uint32_t p = first; p <= last; ++p) owner_[p] = device;
}

void Ports::Release(PortDevice* device) { std::replace(owner_.begin(), owner_.end(), device, static_cast<PortDevice*>(nullptr)); }

uint8_t Ports::In8(uint16_t port) {
  PortDevice* d = owner_[port];
  return d ? d->In(port) : 0xFF;
}

void Ports::Out8(uint16_t port, uint8_t value) {
  ++writes_;
  if (PortDevice* d = owner_[port]) d->Out(port, value);
}

uint16_t Ports::In16(uint16_t port) {
  uint8_t low = In8(port);
  uint8_t high = In8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void Ports::Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace machine
