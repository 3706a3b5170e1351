/*
 * Connects the driver and the format unit through function hooks, which take effect once
 * InstallFormatsInDriver has run. The driver then reaches the information screen, the loader and
 * the logo through them.
 */
#include "formats/driver_link.h"

#include "driver/load_and_view.h"
#include "driver/module_hooks.h"
#include "driver/options.h"
#include "formats/image_info.h"
#include "formats/load_dispatch.h"
#include "formats/save_dialog.h"
#include "formats/start_logo.h"
#include "store/channels.h"

namespace formats {
namespace {

// The driver's start-up options as the load screens use them.
void TakeDriverFlags() {
  LoadFlags.quickStart = driver::QuickStart;
  LoadFlags.quietStart = driver::QuietStart;
  LoadFlags.listMode = driver::ListMode;
}

void InfoAndLoad(const store::PString& directory, const store::PString& name,
                 const store::PString& extension) {
  // Copied on every call, so options changed after installation still reach the load screens.
  TakeDriverFlags();
  ShowImageInfo(directory + name + extension);
}

bool LoadIntoImageChannel(const store::PString& fileName) {
  TakeDriverFlags();
  return LoadImage(fileName, store::ImageChannel);
}

}  // namespace

void InstallFormatsInDriver() {
  driver::ImageInfoAndLoadHook = InfoAndLoad;
  driver::LoadImageHook = LoadIntoImageChannel;
  // This hook runs the other way, from the format unit back into the driver.
  LoadAndViewHook = driver::LoadAndView;
  driver::ShowLogoHook = ShowLogo;
  InstallSaveCommand();
}

}  // namespace formats
