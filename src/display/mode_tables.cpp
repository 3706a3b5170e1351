// The built-in mode tables of the 17 adapters.

#include <algorithm>
#include <array>
#include <cstddef>

#include "display/adapters.h"

namespace display {
namespace {

// Builds one table at compile time, keeping the order of the parts and of their rows. The size is
// the sum of the part sizes: 8 standard rows and 7 more give 15.
template <size_t... N>
constexpr auto Join(const std::array<VideoMode, N>&... parts) {
  std::array<VideoMode, (N + ...)> out{};
  // The next free row. The comma fold runs left to right, so each part is copied before its size
  // is added.
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N),
   ...);
  return out;
}

// Works on a copy, so the table passed in keeps its own last row. N must be at least 1.
template <size_t N>
constexpr auto WithLast(std::array<VideoMode, N> rows, VideoMode last) {
  rows[N - 1] = last;
  return rows;
}

using Rows = std::array<VideoMode, 1>;

// The standard VGA modes at the head of most tables: the four monochrome
// rows use the 16-colour BIOS modes with one plane.
constexpr std::array<VideoMode, 4> kMono{{
    MakeMode(320, 200, 1, 1, 0x0D, 40),
    MakeMode(640, 200, 1, 1, 0x0E, 80),
    MakeMode(640, 350, 1, 1, 0x10, 80),
    MakeMode(640, 480, 1, 1, 0x11, 80),
}};
// Four planes of one bit, with the bytes per line counted for one plane: 640 / 8 = 80. The numbers
// match the monochrome rows except at 640x480, which is 12h here and 11h there.
constexpr std::array<VideoMode, 4> kColour16{{
    MakeMode(320, 200, 1, 4, 0x0D, 40),
    MakeMode(640, 200, 1, 4, 0x0E, 80),
    MakeMode(640, 350, 1, 4, 0x10, 80),
    MakeMode(640, 480, 1, 4, 0x12, 80),
}};
constexpr auto kStandard = Join(kMono, kColour16);
// One byte per pixel, so the line is as long as the screen is wide.
constexpr Rows kMode13{{MakeMode(320, 200, 8, 1, 0x13, 320)}};

// Mode 13h lands at index 8, behind the eight standard rows.
constexpr auto kVga = Join(kStandard, kMode13);

// Planar rows take width / 8 bytes per line, 960 / 8 = 120, and the 8-bit rows take the full
// width.
constexpr auto kEt3000 = Join(kStandard, std::array<VideoMode, 7>{{
                                             MakeMode(800, 600, 1, 4, 0x29, 100),
                                             MakeMode(960, 720, 1, 4, 0x36, 120),
                                             MakeMode(1024, 768, 1, 4, 0x37, 128),
                                             MakeMode(320, 200, 8, 1, 0x13, 320),
                                             MakeMode(640, 350, 8, 1, 0x2D, 640),
                                             MakeMode(640, 480, 8, 1, 0x2E, 640),
                                             MakeMode(800, 600, 8, 1, 0x30, 800),
                                         }});

// Several numbers of the 8-bit rows come back in the HiColor tables below at another depth, so a
// number alone does not identify a row.
constexpr auto kEt4000 = Join(kStandard, std::array<VideoMode, 9>{{
                                             MakeMode(800, 600, 1, 4, 0x29, 100),
                                             MakeMode(1024, 768, 1, 4, 0x37, 128),
                                             MakeMode(1280, 1024, 1, 4, 0x3D, 160),
                                             MakeMode(320, 200, 8, 1, 0x13, 320),
                                             MakeMode(640, 350, 8, 1, 0x2D, 640),
                                             MakeMode(640, 400, 8, 1, 0x2F, 640),
                                             MakeMode(640, 480, 8, 1, 0x2E, 640),
                                             MakeMode(800, 600, 8, 1, 0x30, 800),
                                             MakeMode(1024, 768, 8, 1, 0x38, 1024),
                                         }});

// The extra monochrome row is joined between the two groups to keep the one-bit rows together. It
// has its own number, 63h, while 1024x768 in 16 colours is 65h. The sum is 4 + 1 + 4 + 7 = 16
// rows.
constexpr auto kVideoSevenModes =
    Join(kMono, Rows{{MakeMode(1024, 768, 1, 1, 0x63, 128)}}, kColour16,
         std::array<VideoMode, 7>{{
             MakeMode(720, 540, 1, 4, 0x61, 90),
             MakeMode(800, 600, 1, 4, 0x62, 100),
             MakeMode(1024, 768, 1, 4, 0x65, 128),
             MakeMode(320, 200, 8, 1, 0x13, 320),
             MakeMode(640, 400, 8, 1, 0x66, 640),
             MakeMode(640, 480, 8, 1, 0x67, 640),
             MakeMode(800, 600, 8, 1, 0x69, 800),
         }});

// Mode numbers hold for one adapter only: 62h is 640x480 in 256 colours here but 800x600 in 16
// colours in the table above.
constexpr auto kAtiModes = Join(kStandard, std::array<VideoMode, 7>{{
                                               MakeMode(800, 600, 1, 4, 0x54, 100),
                                               MakeMode(1024, 768, 1, 4, 0x55, 128),
                                               MakeMode(320, 200, 8, 1, 0x13, 320),
                                               MakeMode(640, 400, 8, 1, 0x61, 640),
                                               MakeMode(640, 480, 8, 1, 0x62, 640),
                                               MakeMode(800, 600, 8, 1, 0x63, 800),
                                               MakeMode(1024, 768, 8, 1, 0x64, 1024),
                                           }});

constexpr auto kTrident8800Modes = Join(kStandard, std::array<VideoMode, 5>{{
                                                       MakeMode(800, 600, 1, 4, 0x5B, 100),
                                                       MakeMode(1024, 768, 1, 4, 0x5F, 128),
                                                       MakeMode(320, 200, 8, 1, 0x13, 320),
                                                       MakeMode(640, 400, 8, 1, 0x5C, 640),
                                                       MakeMode(640, 480, 8, 1, 0x5D, 640),
                                                   }});

// Starts with the whole preceding table, so a change there shows up here too and moves the two
// rows added at indices 13 and 14. The larger one fills 1024 x 768 = 786432 bytes, exactly 12
// windows of 64 KB.
constexpr auto kTrident8900Modes =
    Join(kTrident8800Modes, std::array<VideoMode, 2>{{
                                MakeMode(800, 600, 8, 1, 0x5E, 800),
                                MakeMode(1024, 768, 8, 1, 0x62, 1024),
                            }});

// As with the other table that has an extra monochrome row, that row follows kMono directly. Here
// 800x600 is 59h with one plane and 58h with four.
constexpr auto kParadiseModes = Join(kMono, Rows{{MakeMode(800, 600, 1, 1, 0x59, 100)}}, kColour16,
                                     std::array<VideoMode, 7>{{
                                         MakeMode(800, 600, 1, 4, 0x58, 100),
                                         MakeMode(1024, 768, 1, 4, 0x5D, 128),
                                         MakeMode(320, 200, 8, 1, 0x13, 320),
                                         MakeMode(640, 400, 8, 1, 0x5E, 640),
                                         MakeMode(640, 480, 8, 1, 0x5F, 640),
                                         MakeMode(800, 600, 8, 1, 0x5C, 800),
                                         MakeMode(1024, 768, 8, 1, 0x60, 1024),
                                     }});

// At 1280x1024 one plane takes 160 x 1024 = 163840 bytes, two and a half windows of 64 KB, so even
// a planar mode can need bank switching.
constexpr auto kOakModes = Join(kStandard, std::array<VideoMode, 7>{{
                                               MakeMode(800, 600, 1, 4, 0x52, 100),
                                               MakeMode(1024, 768, 1, 4, 0x56, 128),
                                               MakeMode(1280, 1024, 1, 4, 0x58, 160),
                                               MakeMode(320, 200, 8, 1, 0x13, 320),
                                               MakeMode(640, 480, 8, 1, 0x53, 640),
                                               MakeMode(800, 600, 8, 1, 0x54, 800),
                                               MakeMode(1024, 768, 8, 1, 0x59, 1024),
                                           }});

// The same nine rows as kVga, but with mode 13h at index 0. All their numbers are among those
// SetModeVesa passes to the plain BIOS call.
constexpr auto kVesaModes = Join(kMode13, kStandard);

// Two bytes per pixel, so 640 pixels take 1280 bytes. All five numbers also stand in kEt4000 for
// 8-bit modes of the same size; the set-mode routines look at the depth to choose the call.
constexpr std::array<VideoMode, 5> kTsengHiColor15{{
    MakeMode(320, 200, 15, 1, 0x13, 640),
    MakeMode(640, 350, 15, 1, 0x2D, 1280),
    MakeMode(640, 400, 15, 1, 0x2F, 1280),
    MakeMode(640, 480, 15, 1, 0x2E, 1280),
    MakeMode(800, 600, 15, 1, 0x30, 1600),
}};

// Number 2Eh appears here at 8, 15 and 24 bits. The 24-bit line needs 640 x 3 = 1920 bytes but is
// 2048 long; 32 such lines fill 64 KB exactly, so no line crosses a bank boundary. This row must
// stay last, because the two tables made with WithLast replace it.
constexpr auto kSpeedStar24Modes =
    Join(kEt4000, kTsengHiColor15, Rows{{MakeMode(640, 480, 24, 1, 0x2E, 2048)}});

constexpr auto kSpeedStar24XModes = Join(kStandard, std::array<VideoMode, 12>{{
                                                        MakeMode(800, 600, 1, 4, 0x58, 100),
                                                        MakeMode(1024, 768, 1, 4, 0x5D, 128),
                                                        MakeMode(1280, 960, 1, 4, 0x6C, 160),
                                                        MakeMode(1280, 1024, 1, 4, 0x64, 160),
                                                        MakeMode(320, 200, 8, 1, 0x13, 320),
                                                        MakeMode(640, 400, 8, 1, 0x5E, 640),
                                                        MakeMode(640, 480, 8, 1, 0x5F, 640),
                                                        MakeMode(800, 600, 8, 1, 0x5C, 800),
                                                        MakeMode(1024, 768, 8, 1, 0x60, 1024),
                                                        MakeMode(640, 480, 15, 1, 0x62, 1280),
                                                        MakeMode(800, 600, 15, 1, 0x63, 1600),
                                                        MakeMode(640, 480, 24, 1, 0x72, 1920),
                                                    }});

// Lists its HiColor rows itself instead of joining kTsengHiColor15, because it has no 320x200 row
// at 15 bits. With 17 rows before them, the four make 21.
constexpr auto kEt4000HiColorModes = Join(kEt4000, std::array<VideoMode, 4>{{
                                                       MakeMode(640, 350, 15, 1, 0x2D, 1280),
                                                       MakeMode(640, 400, 15, 1, 0x2F, 1280),
                                                       MakeMode(640, 480, 15, 1, 0x2E, 1280),
                                                       MakeMode(800, 600, 15, 1, 0x30, 1600),
                                                   }});

// Replaces the 24-bit row by one with its own number, 3Eh, and blue as the first byte of a pixel.
// The other 22 rows are those of kSpeedStar24Modes.
constexpr auto kGenoaModes =
    WithLast(kSpeedStar24Modes, MakeMode(640, 480, 24, 1, 0x3E, 2048, /*blueFirst=*/true));
// Differs from kSpeedStar24Modes only in the byte order of the 24-bit row. SetModeMegaEva programs
// the 2048-byte line itself, so the length here and the registers there must agree.
constexpr auto kMegaEvaModes =
    WithLast(kSpeedStar24Modes, MakeMode(640, 480, 24, 1, 0x2E, 2048, /*blueFirst=*/true));

// Both added rows have numbers of their own, and 800 pixels of two bytes make the 1600-byte line.
constexpr auto kAtiWonderXlModes = Join(kAtiModes, std::array<VideoMode, 2>{{
                                                       MakeMode(640, 480, 15, 1, 0x72, 1280),
                                                       MakeMode(800, 600, 15, 1, 0x73, 1600),
                                                   }});

// The monochrome rows are written out because 640x480 comes second here, unlike in kMono. The
// larger planar modes appear with one plane and with four under the same number. Number 2Eh stands
// for four depths, 8, 15, 16 and 24 bits, which SetModeW32 tells apart. At 1280x1024 in 256
// colours the picture takes 1310720 bytes, or 20 windows of 64 KB. The parts add up to 4 + 4 + 13
// + 5 + 1 + 6 + 1 = 34 rows.
constexpr auto kW32Modes = Join(std::array<VideoMode, 4>{{
                                    MakeMode(320, 200, 1, 1, 0x0D, 40),
                                    MakeMode(640, 480, 1, 1, 0x11, 80),
                                    MakeMode(640, 200, 1, 1, 0x0E, 80),
                                    MakeMode(640, 350, 1, 1, 0x10, 80),
                                }},
                                kColour16,
                                std::array<VideoMode, 13>{{
                                    MakeMode(800, 600, 1, 1, 0x29, 100),
                                    MakeMode(1024, 768, 1, 1, 0x37, 128),
                                    MakeMode(1280, 1024, 1, 1, 0x3D, 160),
                                    MakeMode(800, 600, 1, 4, 0x29, 100),
                                    MakeMode(1024, 768, 1, 4, 0x37, 128),
                                    MakeMode(1280, 1024, 1, 4, 0x3D, 160),
                                    MakeMode(320, 200, 8, 1, 0x13, 320),
                                    MakeMode(640, 350, 8, 1, 0x2D, 640),
                                    MakeMode(640, 400, 8, 1, 0x2F, 640),
                                    MakeMode(640, 480, 8, 1, 0x2E, 640),
                                    MakeMode(800, 600, 8, 1, 0x30, 800),
                                    MakeMode(1024, 768, 8, 1, 0x38, 1024),
                                    MakeMode(1280, 1024, 8, 1, 0x3F, 1280),
                                }},
                                kTsengHiColor15, Rows{{MakeMode(1024, 768, 15, 1, 0x38, 2048)}},
                                std::array<VideoMode, 6>{{
                                    MakeMode(320, 200, 16, 1, 0x13, 640),
                                    MakeMode(640, 350, 16, 1, 0x2D, 1280),
                                    MakeMode(640, 400, 16, 1, 0x2F, 1280),
                                    MakeMode(640, 480, 16, 1, 0x2E, 1280),
                                    MakeMode(800, 600, 16, 1, 0x30, 1600),
                                    MakeMode(1024, 768, 16, 1, 0x38, 2048),
                                }},
                                Rows{{MakeMode(640, 480, 24, 1, 0x2E, 1920, /*blueFirst=*/true)}});

// Pins the row counts, so adding or removing a part stops the build until the number here is
// changed. The contents are not checked: an array declared for 7 rows but given 6 still counts 7,
// with a default row at its end.
static_assert(kVga.size() == 9 && kEt3000.size() == 15 && kEt4000.size() == 17);
static_assert(kVideoSevenModes.size() == 16 && kAtiModes.size() == 15);
static_assert(kTrident8800Modes.size() == 13 && kTrident8900Modes.size() == 15);
static_assert(kParadiseModes.size() == 16 && kOakModes.size() == 15 && kVesaModes.size() == 9);
static_assert(kSpeedStar24Modes.size() == 23 && kSpeedStar24XModes.size() == 20);
static_assert(kEt4000HiColorModes.size() == 21 && kGenoaModes.size() == 23);
static_assert(kMegaEvaModes.size() == 23 && kAtiWonderXlModes.size() == 17);
static_assert(kW32Modes.size() == 34);

// The tables are arrays of different sizes and so of different types; a pointer with a count lets
// one array hold them all.
struct BuiltIn {
  const VideoMode* rows;
  uint16_t count;
};

// Keeps a pointer into its argument, so the table passed must live as long as the program, as the
// constants above do.
template <size_t N>
constexpr BuiltIn Of(const std::array<VideoMode, N>& rows) {
  return {rows.data(), static_cast<uint16_t>(N)};
}

// The index is the adapter number, so the order must follow the numbering of the adapters: 0 is
// the standard VGA table and 2 is kEt4000. Too many entries do not compile, while too few would
// leave a null pointer at the end.
constexpr std::array<BuiltIn, kAdapterCount> kBuiltIn{{
    Of(kVga),
    Of(kEt3000),
    Of(kEt4000),
    Of(kVideoSevenModes),
    Of(kAtiModes),
    Of(kTrident8800Modes),
    Of(kTrident8900Modes),
    Of(kParadiseModes),
    Of(kOakModes),
    Of(kVesaModes),
    Of(kSpeedStar24Modes),
    Of(kSpeedStar24XModes),
    Of(kEt4000HiColorModes),
    Of(kGenoaModes),
    Of(kMegaEvaModes),
    Of(kAtiWonderXlModes),
    Of(kW32Modes),
}};

}  // namespace

// The caller passes a valid count pointer, which is written on both paths. The rows are constant
// and belong to this table; adapter 2 gives 17 of them.
const VideoMode* BuiltInModes(int adapter, uint16_t* count) {
  // An adapter number out of range, negative ones included, gives no rows and a count of 0, so a
  // loop over the count does nothing.
  if (adapter < 0 || adapter >= kAdapterCount) {
    *count = 0;
    return nullptr;
  }
  *count = kBuiltIn[static_cast<size_t>(adapter)].count;
  // The cast is made after the range check, since a negative number would turn into a huge index.
  return kBuiltIn[static_cast<size_t>(adapter)].rows;
}

}  // namespace display
