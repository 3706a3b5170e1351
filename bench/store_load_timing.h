// Times a reader loading one image into a fresh store per iteration; the
// reader's error text ends the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include "store/image_desc.h"
#include "store/line_store.h"

namespace bench {

// `load` reads the header and the image and says whether both worked.
template <typename Load>
void TimeStoreLoads(benchmark::State& state, Load load) {
  for (auto _ : state) {
    store::StoreInit();
    if (!load()) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
    store::StoreDone();
  }
}

}  // namespace bench
