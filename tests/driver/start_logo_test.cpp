// The start-up logo on an emulated VGA: drawn in a graphics mode, then
// gone again with its temporary file.
#include "driver/start_logo.h"

#include <set>

#include "display/graphics_fixture.h"
#include "machine/dos.h"
#include "machine/host_link.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"

namespace {

// Keeps the most colourful picture of the screen seen while the program
// waits (the logo's one second) or polls.
class FirstWaitCamera : public machine::HostLink {
 public:
  explicit FirstWaitCamera(machine::Machine& pc) : pc_(pc) {}
  void Idle(machine::IdleKind) override { Take(); }
  void Poll() override { Take(); }
  machine::Frame frame;

 private:
  void Take() {
    if (++calls_ > 5000) return;
    machine::Frame f;
    pc_.Adapter().RenderFrame(f);
    size_t n = std::set<uint32_t>(f.pixels.begin(), f.pixels.end()).size();
    if (n > best_) best_ = n, frame = f;
  }
  int calls_ = 0;
  size_t best_ = 0;
  machine::Machine& pc_;
};

void Quiet(std::string_view) {}

TEST(StartLogo, IsDrawnInGraphicsModeAndLeavesNothingBehind) {
  testing_support::ScopedStoreHooks hooks;
  testing_support::GraphicsMachine m(0);
  store::ResetChannels();
  store::ResetHooks();
  store::StoreStartup();
  store::ShowLineHook = Quiet;
  store::AbortHook = store::NeverAbort;
  FirstWaitCamera camera(m.Pc());
  m.Pc().SetHost(&camera);
  const store::PString swap = store::SwapFileName;
  driver::ShowLogo();
  m.Pc().SetHost(nullptr);

  // The picture holds the logo's colours: its blue ramp, its gold and white.
  ASSERT_GT(camera.frame.width, 0);
  std::set<uint32_t> colours(camera.frame.pixels.begin(), camera.frame.pixels.end());
  EXPECT_GE(colours.size(), 12u);
  // Colours pass the 6-bit DAC: 250, 200, 40 shows as 251, 203, 40.
  EXPECT_TRUE(colours.count(0xFBCB28)) << "gold";
  EXPECT_TRUE(colours.count(0xFCFCFC) || colours.count(0xFFFFFF)) << "white";
  // Afterwards: the hooks as they were, no logo file, the store empty.
  EXPECT_EQ(store::ShowLineHook, Quiet);
  std::string logo = swap.substr(0, swap.find_last_of('.')) + ".TIF";
  EXPECT_FALSE(m.Pc().Dos().Open(logo, machine::kOpenRead).Ok());
  EXPECT_EQ(store::StoreSize(), 0);
  for (int h = 0; h < store::kChannelCount; ++h) EXPECT_FALSE(store::Channels[h].inUse);
}

}  // namespace
