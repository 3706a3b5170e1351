// Which PCL driver, resolution, compression and planes each printer of the
// list has.
#include "print/deskjet.h"
#include "print/mt92.h"
#include "print/pcl.h"

namespace print {

bool IsPclPrinter(uint8_t printer) {
  return (printer >= 3 && printer <= 13) || printer == 21 || printer == 22;
}

bool PrintOnPclPrinter(uint8_t printer, PclJob job) {
  // Tested first, because 21 and 22 would also pass the test for 10 and above.
  if (printer == 21 || printer == 22) {
    job.resolution = printer == 21 ? 150 : 300;
    job.compression = 2;
    return PrintMt92(job);
  }
  if (printer >= 10) {
    // Printer 12 gets 150 dpi and four planes, printer 11 gets 300 dpi and three.
    job.resolution = printer % 2 == 0 ? 150 : 300;
    job.planes = printer <= 11 ? 3 : 4;
    return PrintDeskJetColour(job);
  }
  // Only 3 to 9 arrive here; 4, 6 and 9 get 300 dpi.
  job.resolution = printer == 7 ? 600 : printer == 3 || printer == 5 || printer == 8 ? 150 : 300;
  job.compression = printer <= 4 ? 0 : 2;
  job.deskJet = printer >= 8;
  return PrintPcl(job);
}

}  // namespace print
