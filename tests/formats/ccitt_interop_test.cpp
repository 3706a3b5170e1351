// Fax files of Ghostscript, tiffcp, fax2tiff, ImageMagick and Pillow read
// through the TIFF reader pixel for pixel as libtiff decodes them.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "ccitt_libtiff.h"
#include "formats/tiff_reader.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

class CcittInterop : public ReaderTest {};

TEST_F(CcittInterop, ThirdPartyFaxFilesReadLikeLibtiff) {
  const std::string dir = (m_.Dir().Path() / "fax").string();
  const std::string command = "/usr/bin/python3 " + std::string(QUOLL_SOURCE_DIR) +
                              "/tests/formats/ccitt_fixtures.py " + dir;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream manifest(dir + "/manifest.txt");
  std::string name;
  int compared = 0;
  std::set<uint32_t> codings;
  while (manifest >> name) {
    SCOPED_TRACE(name);
    const ccitt_peer::FaxFile peer = ccitt_peer::ReadFaxFile(dir + "/" + name);
    ASSERT_TRUE(peer.ok);
    codings.insert(peer.compression * 10 + (peer.t4options & 1));
    const std::string dos = DosName(m_.Dir().Path() / "fax" / name);
    store::StoreInit();
    ASSERT_TRUE(formats::ReadTiffHeader(dos)) << store::LastErrorText;
    ASSERT_TRUE(formats::ReadTiffImage(dos, channel_)) << store::LastErrorText;
    EXPECT_EQ(store::ImageDesc.Width, peer.width);
    EXPECT_EQ(store::ImageDesc.Height, peer.height);
    const std::vector<uint8_t> ours = StoreBytes();
    ASSERT_EQ(ours.size(), peer.decoded.rows.size());
    // Count differing rows rather than printing megabytes.
    int wrongRows = 0;
    for (int32_t r = 0; r < peer.height; ++r) {
      const size_t at = static_cast<size_t>(r) * peer.decoded.BytesPerRow();
      if (!std::equal(ours.begin() + at, ours.begin() + at + peer.decoded.BytesPerRow(),
                      peer.decoded.rows.begin() + at))
        ++wrongRows;
    }
    EXPECT_EQ(wrongRows, 0);
    ++compared;
  }
  EXPECT_GE(compared, 20);
  // Compression 2, 3 one- and two-dimensional, and 4 were all among them.
  EXPECT_EQ(codings, (std::set<uint32_t>{20, 30, 31, 40}));
}

}  // namespace
