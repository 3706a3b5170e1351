/*
 * Decides how a terminal can show pictures, works out its size in pixels and hands each frame to
 * the matching encoder. Both kinds of terminal reply go through ReplyNumbers, which rejects
 * malformed ones, so a missing or garbled answer leaves half-blocks as the protocol and the cell
 * size as it was. PixelArea then replaces an unknown cell size with the guessed one.
 */
#include "host/terminal_picture.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "host/terminal_picture_encoders.h"

namespace host {

namespace {

// The numbers of a CSI reply between its introducer and final byte, e.g.
// "\x1b[?63;4c" with introducer "\x1b[?" and final 'c' gives 63, 4. False
// when the reply is not of that form.
bool ReplyNumbers(std::string_view reply, std::string_view introducer, char final,
                  std::vector<int>& numbers) {
  // The introducer may stand anywhere in the reply, so stray bytes before it do no harm.
  const size_t start = reply.find(introducer);
  if (start == std::string_view::npos) return false;
  const size_t end = reply.find(final, start + introducer.size());
  if (end == std::string_view::npos) return false;
  std::string_view body = reply.substr(start + introducer.size(), end - start - introducer.size());
  numbers.clear();
  while (!body.empty()) {
    int value = 0;
    auto [next, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // An empty item, as in "6;;10", or a number too big for int rejects the whole reply.
    if (error != std::errc() || next == body.data()) return false;
    numbers.push_back(value);
    body.remove_prefix(static_cast<size_t>(next - body.data()));
    if (!body.empty()) {
      if (body.front() != ';') return false;
      body.remove_prefix(1);
    }
  }
  return !numbers.empty();
}

}  // namespace

PictureProtocol ChoosePictureProtocol(std::string_view term, std::string_view termProgram,
                                      std::string_view deviceAttributesReply) {
  // Terminals known to speak the kitty graphics protocol.
  if (term == "xterm-kitty" || term == "xterm-ghostty" || term == "wezterm") {
    return PictureProtocol::kKitty;
  }
  for (std::string_view name : {"kitty", "WezTerm", "ghostty"}) {
    if (termProgram == name) return PictureProtocol::kKitty;
  }
  // The first number names the terminal's class; the attributes follow, and
  // 4 among them is sixel graphics.
  std::vector<int> numbers;
  if (ReplyNumbers(deviceAttributesReply, "\x1b[?", 'c', numbers)) {
    // Starts at 1 because a 4 in first place is the class: "62;4" means sixel, "4;62" does not.
    for (size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] == 4) return PictureProtocol::kSixel;
    }
  }
  return PictureProtocol::kHalfBlocks;
}

bool ParseCellSizeReply(std::string_view reply, CellGeometry& geometry) {
  std::vector<int> numbers;
  if (!ReplyNumbers(reply, "\x1b[", 't', numbers) || numbers.size() != 3) return false;
  const int height = numbers[1], width = numbers[2];
  if (height <= 0 || width <= 0) return false;
  if (numbers[0] == 6) {
    geometry.cellWidth = width;
    geometry.cellHeight = height;
    return true;
  }
  // The text area is divided by the cells: 4;480;800 with 80 columns and 24 rows gives cells of
  // 10x20. Requiring at least one pixel per cell keeps the quotients from becoming 0, which means
  // unknown.
  if (numbers[0] == 4 && geometry.columns > 0 && geometry.rows > 0 && width >= geometry.columns &&
      height >= geometry.rows) {
    geometry.cellWidth = width / geometry.columns;
    geometry.cellHeight = height / geometry.rows;
    return true;
  }
  return false;
}

PictureArea PixelArea(const CellGeometry& geometry) {
  const int64_t cellWidth = geometry.cellWidth > 0 ? geometry.cellWidth : kGuessedCellWidth;
  const int64_t cellHeight = geometry.cellHeight > 0 ? geometry.cellHeight : kGuessedCellHeight;
  // Clamping the cells and multiplying in 64 bits keeps a huge cell size from overflowing before
  // the cut to kMaxAreaSide. 80x24 cells of unknown size give 800x480.
  const int64_t width = std::clamp(geometry.columns, 1, kMaxCellsSide) * cellWidth;
  const int64_t height = std::clamp(geometry.rows, 1, kMaxCellsSide) * cellHeight;
  return {static_cast<int>(std::min<int64_t>(width, kMaxAreaSide)),
          static_cast<int>(std::min<int64_t>(height, kMaxAreaSide))};
}

std::string PictureClearSequence(PictureProtocol protocol) {
  // Kitty keeps pictures apart from the text: delete ours and its data.
  if (protocol == PictureProtocol::kKitty) return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
  return "";
}

std::string EncodePicture(const machine::Frame& frame, PictureProtocol protocol,
                          const CellGeometry& geometry) {
  switch (protocol) {
    case PictureProtocol::kSixel:
      return EncodeSixel(frame, geometry);
    case PictureProtocol::kKitty:
      return EncodeKitty(frame, geometry);
    case PictureProtocol::kHalfBlocks:
      // Leaves the switch for the half-block encoder below, which needs no graphics support from
      // the terminal.
      break;
  }
  return EncodeHalfBlocks(frame, geometry);
}

}  // namespace host
