/*
 * Finds the graphics adapter at start-up and makes it current, through BIOS calls and a look at
 * the video ROM. With VESA allowed, the mode list is copied first, each mode is then queried and
 * written into adapter 9's rows, and finally the finished row is copied into CurrentAdapter.
 * Without VESA, ATI is tried before Video Seven, and plain VGA is what remains.
 */
#include "display/detect.h"

#include <vector>

#include "display/adapters.h"
#include "display/vesa.h"
#include "machine/cp437.h"
#include "machine/machine.h"

namespace display {
namespace {

using machine::Pc;

constexpr auto kNoVesaHint =
    "Wenn Ihr Rechner hängt, starten Sie bitte mit Parameter /NoVESA"_cp437;

// BIOS teletype output, function 0Eh. The cast to an unsigned byte matters for umlauts: a negative
// char would be sign-extended and overwrite the function number in AH.
void Teletype(char c) {
  machine::Registers r;
  r.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
  r.bx = 0x0007;
  Pc().Intr(0x10, r);
}

// Fixed geometry of the standard VESA numbers: width, height, bits per
// plane, planes.
struct KnownVesaMode {
  uint16_t number, width, height, bitsPerPlane, planes;
};
constexpr KnownVesaMode kKnownVesaModes[] = {
    {0x100, 640, 400, 8, 1},   {0x101, 640, 480, 8, 1},   {0x102, 800, 600, 1, 4},
    {0x103, 800, 600, 8, 1},   {0x104, 1024, 768, 1, 4},  {0x105, 1024, 768, 8, 1},
    {0x106, 1280, 1024, 1, 4}, {0x107, 1280, 1024, 8, 1}, {0x10D, 320, 200, 15, 1},
    {0x10E, 320, 200, 16, 1},  {0x10F, 320, 200, 24, 1},  {0x110, 640, 480, 15, 1},
    {0x111, 640, 480, 16, 1},  {0x112, 640, 480, 24, 1},  {0x113, 800, 600, 15, 1},
    {0x114, 800, 600, 16, 1},  {0x115, 800, 600, 24, 1},  {0x116, 1024, 768, 15, 1},
    {0x117, 1024, 768, 16, 1}, {0x118, 1024, 768, 24, 1},
};

const KnownVesaMode* FindKnown(uint16_t number) {
  for (const auto& k : kKnownVesaModes) {
    if (k.number == number) return &k;
  }
  return nullptr;
}

MemoryKind KindOfSegment(uint16_t segment) {
  switch (segment) {
    case 0xA000:
      return MemoryKind::kA000;
    case 0xB000:
      return MemoryKind::kB000;
    case 0xB800:
      return MemoryKind::kB800;
    default:
      return MemoryKind::kElsewhere;
  }
}

constexpr uint16_t kExtendedInfo = 0x0002;
constexpr uint16_t kGraphicsMode = 0x0010;

// The mode list the far pointer at offset 0Eh of the information block
// addresses, up to FFFFh. A BIOS may keep it inside the buffer the block
// came in, which is free again by now: then it is read from the copy.
std::vector<uint16_t> ReadModeList(const VesaBuffer& info, uint16_t bufferSegment) {
  std::vector<uint16_t> list;
  const uint16_t offset = Word(info, 0x0E);
  const uint16_t segment = Word(info, 0x10);
  // Real-mode addresses are compared in linear form, since different segment and offset pairs can
  // name the same byte. With the buffer at segment 2000h, a pointer 2000:0022 gives 20022h and so
  // index 22h in the copy.
  const uint32_t linear = segment * 16u + offset;
  const uint32_t buffer = bufferSegment * 16u;
  if (linear >= buffer && linear < buffer + info.size()) {
    for (size_t at = linear - buffer; at + 1 < info.size(); at += 2) {
      uint16_t mode = Word(info, at);
      if (mode == 0xFFFF) break;
      list.push_back(mode);
    }
    return list;
  }
  // DPMI function 0002h turns the real-mode segment into a selector that protected mode can read
  // through. If it fails, the list comes back empty.
  machine::Registers r;
  r.ax = 0x0002;
  r.bx = segment;
  Pc().Intr(0x31, r);
  if (r.Carry()) return list;
  machine::Segment view = Pc().Selector(r.ax);
  // The bound ends the walk at the end of the segment should the FFFFh mark not turn up.
  for (uint32_t at = offset; at + 1 <= 0xFFFF; at += 2) {
    uint16_t mode = view.Read16(at);
    if (mode == 0xFFFF) break;
    list.push_back(mode);
  }
  return list;
}

}  // namespace

bool IsAtiBios() {
  machine::Segment rom = Pc().RealSegment(0xC000);
  constexpr char kSignature[] = "761295520";
  // Compares nine characters, leaving out the string's closing zero.
  for (uint32_t i = 0; i < 9; ++i) {
    if (rom.Read8(0x31 + i) != static_cast<uint8_t>(kSignature[i])) return false;
  }
  return rom.Read8(0x40) == '3' && rom.Read8(0x41) == '1';
}

// The call answers with the characters V7 in BX. BX is cleared first, so a BIOS that ignores the
// call cannot match by leftover contents.
bool IsVideoSevenBios() {
  machine::Registers r;
  r.ax = 0x6F00;
  r.bx = 0;
  Pc().Intr(0x10, r);
  return r.bx == 0x5637;
}

// Writing starts behind the fixed rows, so a second call replaces the modes of the first. Modes
// that cannot be queried are passed over, and the list is cut off when the table is full.
void EnumerateVesaModes(const std::vector<uint16_t>& modes) {
  AdapterDef& vesa = AdapterTable()[kVesaAdapter];
  uint16_t rows = kVesaFixedRows;
  for (uint16_t number : modes) {
    if (rows >= kMaxModeRows) break;
    VesaBuffer info{};
    if (!VesaModeInfo(number, info)) continue;
    uint16_t attributes = Word(info, 0x00);
    VideoMode m;
    // Numbers in the list above take their geometry from it, so they also work with a BIOS that
    // leaves out the optional size fields.
    if (const KnownVesaMode* known = FindKnown(number)) {
      m.width = known->width;
      m.height = known->height;
      m.bitsPerPlane = known->bitsPerPlane;
      m.planes = known->planes;
    } else {
      // For other numbers the size comes from the block itself, so it must say that those fields
      // are present and that this is a graphics mode.
      if ((attributes & kGraphicsMode) == 0 || (attributes & kExtendedInfo) == 0) continue;
      if (info[0x18] != 1) continue;
      m.width = Word(info, 0x12);
      m.height = Word(info, 0x14);
      m.planes = 1;
      m.bitsPerPlane = info[0x19];
      bool duplicate = false;
      // Searches the fixed rows as well as those just added, so a BIOS-specific number does not
      // repeat a size and depth already on offer.
      for (uint16_t i = 0; i < rows && !duplicate; ++i) {
        const VideoMode& r = vesa.modeTable[i];
        duplicate = r.width == m.width && r.height == m.height && r.bitsPerPlane == m.bitsPerPlane;
      }
      if (duplicate) continue;
    }
    m.modeNumber = number;
    m.aspectX = AspectFor(m.width, m.height);
    m.aspectY = 10000;
    m.bytesPerLine = Word(info, 0x10);
    m.memoryKind = KindOfSegment(Word(info, 0x08));
    m.blueFirst = true;
    vesa.modeTable[rows++] = m;
  }
  // Opens the fixed rows too: even an empty list raises the count from 1 to 9.
  vesa.modeCount = rows;
}

void DetectAdapter(bool noVesa) {
  if (noVesa) {
    if (IsAtiBios()) {
      SelectAdapter(kAti);
    } else if (IsVideoSevenBios()) {
      SelectAdapter(kVideoSeven);
    } else {
      SelectAdapter(kVgaStandard);
    }
    return;
  }
  // Noted before the first VESA call, so that a stack which was already there is not freed at the
  // end.
  bool stackExisted = VesaStackAllocated();
  VesaBuffer info{};
  machine::Registers r;
  r.ax = 0x4F00;
  uint16_t bufferSegment = 0;
  bool present = VesaBufferCall(r, info, &bufferSegment) && r.ax == 0x004F && info[0] == 'V' &&
                 info[1] == 'E' && info[2] == 'S' && info[3] == 'A';
  if (!present) {
    SelectAdapter(kVgaStandard);
    return;
  }
  // Read before the mode queries, which may reuse the memory the list lies in.
  std::vector<uint16_t> modes = ReadModeList(info, bufferSegment);
  SelectAdapter(kVesaAdapter);
  // The hint has to be on the screen before the enumeration, so that it can still be read if a
  // BIOS call hangs.
  for (char c : kNoVesaHint.View()) Teletype(c);
  EnumerateVesaModes(modes);
  // Backspace only moves the cursor, so each character is overwritten with a space and stepped
  // back over again.
  for (size_t i = 0; i < kNoVesaHint.size(); ++i) {
    Teletype('\b');
    Teletype(' ');
    Teletype('\b');
  }
  if (!stackExisted) FreeVesaStack();
  // The adapter row now holds the enumerated modes; make them current.
  CurrentAdapter.def = AdapterTable()[kVesaAdapter];
}

}  // namespace display
