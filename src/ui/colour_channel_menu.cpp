/*
 * Selects the channels a colour correction acts on and wraps the slow correction steps in a small
 * waiting window. The choice is kept as a bit mask in the shared CorrectionState, and the
 * histogram and the tables are rebuilt after it. Each window closes through its destructor, on
 * success and on failure alike.
 */
#include "ui/colour_channel_menu.h"

#include <array>

#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/colour_correction_apply.h"
#include "process/colour_histogram.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/text_output.h"

namespace ui {
namespace {

constexpr int kChannelCount = 7;

// Entry n (from 1) is the channel mask n: 1 red, 2 green, 4 blue.
const std::array<PString, kChannelCount>& ChannelNames() {
  // The order is fixed, because the index plus one becomes the mask: "Gelb" at index 2 gives mask
  // 3, red and green together.
  static const std::array<PString, kChannelCount> names = {
      PString("<R>ot"),     "<G>rün"_cp437.Str(), PString("G<e>lb"),  PString("<B>lau"),
      PString("<M>agenta"), PString("<C>yan"),    PString("Ge<s>amt")};
  return names;
}

// A command's window that leaves the channel behind the image when closed.
class CorrectionWindow {
 public:
  CorrectionWindow(std::string_view title, int width, int rows) {
    OpenDialog(save_, title, width, rows, true, store::ImageChannel);
    UseDialogColour(DialogColour::kText);
  }
  ~CorrectionWindow() {
    CloseDialog(save_);
    // Seeks after CloseDialog, so the final position holds whatever closing did to the channel.
    process::SeekImageEnd();
  }
  CorrectionWindow(const CorrectionWindow&) = delete;
  CorrectionWindow& operator=(const CorrectionWindow&) = delete;

 private:
  DialogSave save_;
};

bool ShowFailure() {
  WriteLine(store::LastErrorText);
  PressAnyKey();
  return false;
}

}  // namespace

bool BuildHistogramWindow() {
  CorrectionWindow window("Histogrammerzeugung", 30, 2);
  WriteLine("Moment bitte...");
  // ShowFailure runs only when the build fails, and while the window is still open: the destructor
  // waits until the return value is known.
  return process::BuildHistogram() || ShowFailure();
}

bool ChooseChannel() {
  process::CorrectionStateRecord& state = process::CorrectionState;
  const store::ImageDescRecord& d = store::ImageDesc;
  if (d.Photometric > 1) {
    std::array<uint8_t, kChannelCount> enabled;
    enabled.fill(1);
    // A mask outside 1 to 7 presets entry 6, all channels. Esc returns before the state is
    // touched.
    int selection = state.mask >= 1 && state.mask <= kChannelCount ? state.mask - 1 : 6;
    if (!ChoiceDialog("Farbkanal", "", true, kChannelCount, enabled.data(), ChannelNames().data(),
                      10, selection, store::ImageChannel))
      return false;
    state.mask = static_cast<uint8_t>(selection + 1);
  }
  state.channelChosen = true;
  // The result is not checked: after a failed histogram the tables are still built and the choice
  // stands.
  if (d.Photometric > 1 || d.BitsPerSample > 1) BuildHistogramWindow();
  process::BuildTables();
  state.pending = true;
  return true;
}

bool ApplyCorrectionWindow() {
  CorrectionWindow window("Graustufen-/Farbkorrektur", 30, 2);
  WriteLine("Moment bitte...");
  return process::ApplyCorrectionToImage() || ShowFailure();
}

}  // namespace ui
