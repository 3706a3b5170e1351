/*
 * Builds the video adapter object for an adapter number and later lets it put its own functions
 * into the video BIOS. The numbers are those of kAdapterNames, so a change in one place needs the
 * same change in the other. Several boards share a class and differ only in a constructor
 * argument.
 */
#include "machine/adapters.h"

#include "machine/svga_ati.h"
#include "machine/svga_hicolor.h"
#include "machine/svga_oak.h"
#include "machine/svga_paradise.h"
#include "machine/svga_trident.h"
#include "machine/svga_tseng.h"
#include "machine/svga_video7.h"
#include "machine/vesa_bios.h"

namespace machine {

// The caller owns the result. Number 0 and numbers outside the table take the default and give a
// plain VGA.
std::unique_ptr<Vga> CreateAdapter(Machine& machine, int adapter) {
  switch (adapter) {
    case 1:
      return std::make_unique<TsengEt3000>(machine);
    case 2:
      return std::make_unique<TsengEt4000>(machine);
    case 3:
      return std::make_unique<VideoSeven>(machine);
    case 4:
      return std::make_unique<AtiVgaWonder>(machine, /*xl=*/false);
    case 5:
      return std::make_unique<Trident>(machine, /*is8900=*/false);
    case 6:
      return std::make_unique<Trident>(machine, /*is8900=*/true);
    case 7:
      return std::make_unique<Paradise>(machine, /*speedStar24x=*/false);
    case 8:
      return std::make_unique<Oak>(machine);
    case 9:
      return std::make_unique<VesaBoard>(machine);
    case 10:
      return std::make_unique<TsengHiColor>(machine, HiColorBoard::kSpeedStar24);
    case 11:
      // Adapters 10 and 11 have similar names but different classes.
      return std::make_unique<Paradise>(machine, /*speedStar24x=*/true);
    case 12:
      return std::make_unique<TsengHiColor>(machine, HiColorBoard::kEt4000HiColor);
    case 13:
      return std::make_unique<TsengHiColor>(machine, HiColorBoard::kGenoa7900);
    case 14:
      return std::make_unique<TsengHiColor>(machine, HiColorBoard::kMegaEva);
    case 15:
      return std::make_unique<AtiVgaWonder>(machine, /*xl=*/true);
    case 16:
      return std::make_unique<TsengW32>(machine);
    default:
      return std::make_unique<Vga>(machine);
  }
}

void HookAdapterBios(Vga& adapter) {
  // The pointer form of dynamic_cast gives null for an adapter that is no SvgaChip, which is then
  // left alone.
  if (auto* chip = dynamic_cast<SvgaChip*>(&adapter)) chip->HookVideoBios();
}

}  // namespace machine
