// The real quoll binary run headless on one image with a key script, in a
// folder of its own: the pictures in root/pics (the current directory and
// drive D:), TEMP in root/tmp (drive E:), the program directory in
// root/home, set up as a first start leaves it.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "configured_home.h"

namespace e2e {

inline void MakeViewerFolders(const std::filesystem::path& root) {
  for (const char* sub : {"pics", "tmp", "home"}) std::filesystem::create_directories(root / sub);
}

// quoll /Q image (only that image, then the program ends); the exit code.
// adapter is the machine's QUOLL_ADAPTER.
inline int RunViewer(const std::filesystem::path& root, const std::string& image,
                     const std::string& keys, const std::string& adapter = "vga") {
  const std::string pics = (root / "pics").string(), tmp = (root / "tmp").string();
  testing_support::ConfigureHome(root / "home", "QUOLL_ADAPTER=" + adapter);
  const std::string command = "cd '" + pics +
                              "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=" + adapter +
                              " QUOLL_KEYS='" + keys + "' QUOLL_DRIVES='D=" + pics + ";E=" + tmp +
                              "' QUOLL_HOME='" + (root / "home").string() + "' TMPDIR='" + tmp +
                              "' '" QUOLL_BINARY "' /Q " + image + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ImageMagick's built-in photo (a rose) resized to width x height, as an
// uncompressed 8-bit RGB TIFF; false when convert failed.
inline bool WriteRosePhoto(const std::filesystem::path& file, int width, int height) {
  const std::string make = "convert rose: -resize " + std::to_string(width) + "x" +
                           std::to_string(height) + "! -depth 8 -type TrueColor -compress none '" +
                           file.string() + "' 2>/dev/null";
  return std::system(make.c_str()) == 0;
}
inline constexpr const char* kNoConvert =
    "ImageMagick's convert is missing (Debian package imagemagick)";

// The file of the folder with this DOS name, whatever case the drive gave
// it; empty when there is none.
inline std::filesystem::path FindByDosName(const std::filesystem::path& folder,
                                           const std::string& dosName) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == dosName) return e.path();
  }
  return {};
}

}  // namespace e2e
