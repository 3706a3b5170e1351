// The video adapter a machine is built with: plain VGA or one of the
// Super-VGA chips, by the adapter numbers 0-16.
#pragma once

#include <memory>

namespace machine {

class Machine;
class Vga;

std::unique_ptr<Vga> CreateAdapter(Machine& machine, int adapter);

// Once the video BIOS is in place: a chip's own int 10h functions go in
// front of it.
void HookAdapterBios(Vga& adapter);

}  // namespace machine
