// Finding the adapter at start-up: a VESA BIOS (unless the user asked for
// none), an ATI or Video Seven BIOS, or plain VGA.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

// Selects the adapter found. Without noVesa a VESA BIOS is probed for and,
// when one answers, its modes are added to adapter 9's table.
void DetectAdapter(bool noVesa);

bool IsAtiBios();
bool IsVideoSevenBios();

// Appends the VESA BIOS's modes to adapter 9's table.
void EnumerateVesaModes(const std::vector<uint16_t>& modes);

}  // namespace display
