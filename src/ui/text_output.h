// Text on the graphics screen inside the current viewport: lines at the
// pen, text on the colour found below it, wrapped text that pages, the
// "press any key" line, the blinking cursor, the progress bar, and the
// graphics versions of the text and progress hooks.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

void WriteLine(std::string_view text);
void WriteOpaque(int x, int y, std::string_view text);
void WriteWrapped(std::string_view text);
void WriteMessageLine(std::string_view text);
// Places the pen as WriteWrapped does before writing width pixels.
void PlacePenForWrapped(int width);
void PressAnyKey();
void BlinkCursor(int x, int y);

void GraphProgress(int32_t done, int32_t total);
void GraphShowText(std::string_view text);
void GraphShowLine(std::string_view text);

}  // namespace ui
