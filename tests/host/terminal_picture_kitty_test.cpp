/*
 * Takes apart the kitty graphics bytes that EncodePicture writes and compares the picture inside
 * with the frame scaled by ComposeArea. ReadKittyCommands splits the bytes into commands, and
 * ReadKittyPicture joins their payloads, decodes them with FromBase64, inflates them with zlib and
 * packs the RGB bytes into pixels. These helpers record a failure and mostly carry on, so the
 * tests assert the number of commands or the picture's size before they rely on it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "host/picture_frames.h"
#include "host/terminal_picture.h"
#include "host/terminal_picture_scale.h"

namespace host {
namespace {

// One kitty graphics command: its keys and its payload as sent.
struct KittyCommand {
  // Absent keys matter as well as values: count shows that a key was not sent, while at throws and
  // so fails the test.
  std::map<std::string, std::string> keys;
  std::string payload;
};

std::vector<KittyCommand> ReadKittyCommands(const std::string& bytes) {
  std::vector<KittyCommand> commands;
  for (size_t at = bytes.find("\x1b_G"); at != std::string::npos;
       at = bytes.find("\x1b_G", at + 1)) {
    const size_t end = bytes.find("\x1b\\", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "command not ended";
      break;
    }
    // Skips the three bytes ESC _ G and stops before the closing ESC \. If that closes at 11 in a
    // command starting at 0, the body is the 8 characters from 3 to 10.
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    KittyCommand command;
    // Without a semicolon the position is npos, so the whole body is taken as keys and the payload
    // stays empty.
    const std::string control = body.substr(0, semicolon);
    if (semicolon != std::string::npos) command.payload = body.substr(semicolon + 1);
    size_t start = 0;
    while (start < control.size()) {
      size_t comma = control.find(',', start);
      // The last pair has no comma after it. Ending it at the size puts start past the end, which
      // stops the loop.
      if (comma == std::string::npos) comma = control.size();
      const std::string pair = control.substr(start, comma - start);
      const size_t equals = pair.find('=');
      EXPECT_NE(equals, std::string::npos) << pair;
      // If the equals sign is missing, npos + 1 wraps to 0 and the whole pair becomes both key and
      // value, so nothing throws after the failure above.
      command.keys[pair.substr(0, equals)] = pair.substr(equals + 1);
      start = comma + 1;
    }
    commands.push_back(command);
  }
  return commands;
}

std::vector<uint8_t> FromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=')
      break;
    else {
      ADD_FAILURE() << "not base64: " << int(c);
      return out;
    }
    bits = (bits << 6) | v;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// The picture a transmission carries, after joining its chunks.
machine::Frame ReadKittyPicture(const std::vector<KittyCommand>& commands) {
  machine::Frame picture;
  if (commands.empty()) return picture;
  std::string base64;
  for (size_t i = 0; i < commands.size(); ++i) {
    const KittyCommand& c = commands[i];
    EXPECT_LE(c.payload.size(), 4096u) << "chunk " << i;
    // m=1 says that more chunks follow and m=0 ends the picture. q=2 keeps the terminal from
    // answering, as its answers would arrive among the typed keys.
    EXPECT_EQ(c.keys.at("m"), i + 1 < commands.size() ? "1" : "0") << "chunk " << i;
    EXPECT_EQ(c.keys.at("q"), "2") << "chunk " << i;
    if (i + 1 < commands.size()) {
      EXPECT_EQ(c.payload.size() % 4, 0u) << "a chunk but the last ends on a whole group";
    }
    base64 += c.payload;
  }
  const KittyCommand& first = commands.front();
  // Only the first command carries the size; the later ones have just m and q.
  picture.width = std::stoi(first.keys.at("s"));
  picture.height = std::stoi(first.keys.at("v"));
  const std::vector<uint8_t> packed = FromBase64(base64);
  std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
  // Holds the room in rgb before the call and the bytes written after it, so the second check
  // catches data that is too short for the size.
  uLongf size = static_cast<uLongf>(rgb.size());
  EXPECT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  EXPECT_EQ(size, rgb.size());
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    picture.pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
  return picture;
}

TEST(KittyTest, SendsTheWholeScreenInChunksThatJoinToThePicture) {
  const machine::Frame frame = Pattern(640, 480, 4.0 / 3.0);
  const std::string bytes = EncodePicture(frame, PictureProtocol::kKitty, {100, 30, 9, 18});
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(bytes.rfind("\x1b[1;1H\x1b_G", 0), 0u) << "starts at home";
  const std::vector<KittyCommand> commands = ReadKittyCommands(bytes);
  ASSERT_GT(commands.size(), 2u) << "a picture this size needs several chunks";
  const auto& keys = commands.front().keys;
  EXPECT_EQ(keys.at("a"), "T");
  // Three bytes of RGB per pixel, compressed with zlib as o=z says.
  EXPECT_EQ(keys.at("f"), "24");
  EXPECT_EQ(keys.at("o"), "z");
  EXPECT_EQ(keys.at("i"), "1");  // the same id every time: it replaces the last picture
  EXPECT_EQ(keys.at("C"), "1");
  EXPECT_EQ(keys.count("c"), 0u) << "known cells: the picture is sent at their size";
  for (size_t i = 1; i < commands.size(); ++i) EXPECT_EQ(commands[i].keys.size(), 2u);
  const machine::Frame got = ReadKittyPicture(commands);
  // 100 columns of 9 and 30 rows of 18 pixels: the picture covers the last row too.
  ASSERT_EQ(got.width, 900);
  ASSERT_EQ(got.height, 540);
  EXPECT_EQ(got.pixels, ComposeArea(frame, 900, 540, ScaleAreaAverage).pixels);
}

TEST(KittyTest, LetsTheTerminalFitThePictureWhenTheCellsAreUnknown) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const std::vector<KittyCommand> commands =
      ReadKittyCommands(EncodePicture(frame, PictureProtocol::kKitty, {80, 24, 0, 0}));
  ASSERT_FALSE(commands.empty());
  // With no cell size given, the picture is made for cells of 10 x 20, hence 800 x 480 below. c
  // and r then have the terminal stretch it over 80 x 24 of its real cells.
  EXPECT_EQ(commands.front().keys.at("c"), "80");
  EXPECT_EQ(commands.front().keys.at("r"), "24");
  const machine::Frame got = ReadKittyPicture(commands);
  ASSERT_EQ(got.width, 800);
  ASSERT_EQ(got.height, 480);
  EXPECT_EQ(got.pixels, ComposeArea(frame, 800, 480, ScaleAreaAverage).pixels);
}

TEST(KittyTest, ASmallPictureIsOneChunkAndTheClearDeletesIt) {
  const std::vector<KittyCommand> commands = ReadKittyCommands(
      EncodePicture(MakeFrame(1, 1, 1.0, {0xABCDEF}), PictureProtocol::kKitty, {2, 1, 8, 16}));
  ASSERT_EQ(commands.size(), 1u);
  // Two cells of 8 x 16 make a square of 16 x 16, which a frame of aspect 1 fills without a
  // border.
  EXPECT_EQ(ReadKittyPicture(commands).pixels, (std::vector<uint32_t>(16 * 16, 0xABCDEF)));
  const std::vector<KittyCommand> clear =
      ReadKittyCommands(PictureClearSequence(PictureProtocol::kKitty));
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_EQ(clear[0].keys.at("a"), "d");
  EXPECT_EQ(clear[0].keys.at("d"), "I");
  EXPECT_EQ(clear[0].keys.at("i"), "1");
  // Half-blocks are ordinary text cells, so the terminal stores no picture that would need
  // deleting.
  EXPECT_EQ(PictureClearSequence(PictureProtocol::kHalfBlocks), "");
}

}  // namespace
}  // namespace host
