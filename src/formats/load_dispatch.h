// The choice of the image format by the file name's extension, and the
// load pass with its checks. Each format offers a header part (fills
// ImageDesc and reports lines) and a data part (writes the rows into a
// channel); the readers register them here.
#pragma once

#include <string_view>

#include "store/pstring.h"

namespace formats {

enum class ImageFormat { kTiff, kPcx, kTarga, kBmp, kGif, kPhotoCd, kJpeg, kUnknown };

using FormatHeaderProc = bool (*)(const store::PString& fileName);
using FormatDataProc = bool (*)(const store::PString& fileName, int channel);
using FormatReleaseProc = void (*)();

// Installs a format's two parts (and what releases its state when the user
// leaves the information screen with Esc). TIFF, GIF, Targa and Photo
// CD are installed from the start.
void RegisterImageFormat(ImageFormat format, FormatHeaderProc header, FormatDataProc data,
                         FormatReleaseProc release = nullptr);
FormatHeaderProc HeaderPartOf(ImageFormat format);
FormatDataProc DataPartOf(ImageFormat format);
FormatReleaseProc ReleasePartOf(ImageFormat format);

// The upper-case extension of at most 4 characters, with its dot ("" when
// the name has none).
store::PString FileExtension(const store::PString& fileName);
// The format by the tests of the information pass (Targa before BMP) and of
// the load pass (BMP before Targa); both reach the same format.
ImageFormat InfoPassFormat(std::string_view extension);
ImageFormat LoadPassFormat(std::string_view extension);

// The name in upper case, with ".TIF" appended when it has no dot.
store::PString NormaliseImageName(const store::PString& fileName);

// Settings of the start-up that change how loading talks to the user
// (/Q quick start, /QQ quiet start, image list mode); the driver sets them.
struct LoadSettings {
  bool quickStart = false;
  bool quietStart = false;
  bool listMode = false;
};
extern LoadSettings LoadFlags;

// The load pass: checks the compression and the width, shows the load
// status and runs the format's data part into the channel.
bool LoadImage(const store::PString& fileName, int channel);

}  // namespace formats
