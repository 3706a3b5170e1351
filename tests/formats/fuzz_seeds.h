// Replays a fuzz target's committed inputs (fuzz/seeds/<target>/) through a
// reader: the seeds are peers' files and must load; inputs a fuzzer found
// are named found-* and may be refused, but only with a text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/image_desc.h"
#include "store/line_store.h"

namespace fuzz_seeds {

// load(bytes) runs both passes of the reader on the file's bytes.
template <typename Load>
void ExpectSeedsRead(const std::string& target, Load load) {
  const std::filesystem::path seeds =
      std::filesystem::path(QUOLL_SOURCE_DIR) / "fuzz" / "seeds" / target;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(seeds)) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    store::StoreDone();
    store::StoreInit();
    store::LastErrorText.clear();
    const bool loaded = load(bytes);
    if (name.starts_with("found-")) {
      EXPECT_TRUE(loaded || !store::LastErrorText.empty());
    } else {
      EXPECT_TRUE(loaded) << store::LastErrorText;
    }
    ++files;
  }
  EXPECT_GT(files, 0) << "no seeds in " << seeds;
}

}  // namespace fuzz_seeds
