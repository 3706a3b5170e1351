#include "machine/dos.h"

#include "machine/machine.h"

namespace machine {

struct DosServices::Impl {};

DosServices::DosServices(Machine& machine) : machine_(machine), impl_(std::make_unique<Impl>()) {}
DosServices::~DosServices() = default;

}  // namespace machine
