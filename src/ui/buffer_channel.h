// Exchange channels whose operations copy to and from a heap buffer of
// their own: room for screen areas that must not go into the line store
// (the menu pointer, and windows open while the store itself moves).
#pragma once

namespace ui {

// Takes a free channel and points it at an empty buffer; false when all
// channels are in use.
bool OpenBufferChannel(int& handle);
// Frees the buffer and the channel.
void CloseBufferChannel(int handle);

}  // namespace ui
