// Finding the adapter at start-up: a VESA BIOS (unless the user asked for
// none), an ATI or Video Seven BIOS, or plain VGA.
#pragma once

#include <cstdint>

namespace display {

// Selects the adapter found. Without noVesa a VESA BIOS is probed for and,
// when one answers, its modes are added to adapter 9's table.
void DetectAdapter(bool noVesa);

bool IsAtiBios();
bool IsVideoSevenBios();

// Appends the VESA BIOS's modes to adapter 9's table; the list is the far
// pointer at offset 0Eh of the information block the probe returned.
void EnumerateVesaModes(uint16_t listSegment, uint16_t listOffset);

}  // namespace display
