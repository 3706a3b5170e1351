/*
 * Maps a file name's extension to an image format and runs that format's reader functions through
 * a table of function pointers. LoadImage works from the global ImageDesc, so a header part must
 * have filled it before the load pass starts. It refuses unsupported compression or width first,
 * then draws the status line, and only then looks up and calls the data part. The table and
 * LoadFlags are shared mutable state, and registering a format changes later lookups.
 */
#include "formats/load_dispatch.h"

#include <array>

#include "formats/bmp_reader.h"
#include "formats/gif_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/pcd_reader.h"
#include "formats/pcx_reader.h"
#include "formats/targa_reader.h"
#include "formats/tiff_reader.h"
#include "machine/cp437.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace formats {

LoadSettings LoadFlags;

namespace {

// A null member means the format has no such part, so callers must test what the lookup functions
// return before calling it.
struct FormatParts {
  FormatHeaderProc header = nullptr;
  FormatDataProc data = nullptr;
  FormatReleaseProc release = nullptr;
};

// Indexed by the enumerator's value: the seven formats take 0 to 6, and kUnknown is 7, one past
// the end, which is why each access below tests for it first. A new format placed before kUnknown
// needs a larger array.
std::array<FormatParts, 7> parts = [] {
  std::array<FormatParts, 7> p{};
  p[static_cast<int>(ImageFormat::kTiff)] = {ReadTiffHeader, ReadTiffImage, nullptr};
  p[static_cast<int>(ImageFormat::kPcx)] = {ReadPcxHeader, ReadPcxImage, nullptr};
  p[static_cast<int>(ImageFormat::kBmp)] = {ReadBmpHeader, ReadBmpImage, nullptr};
  p[static_cast<int>(ImageFormat::kGif)] = {ReadGifHeader, ReadGifImage, nullptr};
  p[static_cast<int>(ImageFormat::kTarga)] = {ReadTargaHeader, ReadTargaImage, nullptr};
  p[static_cast<int>(ImageFormat::kPhotoCd)] = {ReadPcdHeader, ReadPcdImage, nullptr};
  p[static_cast<int>(ImageFormat::kJpeg)] = {ReadJpegHeader, ReadJpegImage, ReleaseJpeg};
  return p;
}();

// A substring test over a packed list: ".DIB" is found at offset 4 of ".BMP.DIB.RLE".
bool Contains(std::string_view list, std::string_view extension) {
  return list.find(extension) != std::string_view::npos;
}

void WaitForKey() { store::ReadKeyNonZero(); }

}  // namespace

// Replaces the whole entry, so registering JPEG again without a release argument also drops
// ReleaseJpeg.
void RegisterImageFormat(ImageFormat format, FormatHeaderProc header, FormatDataProc data,
                         FormatReleaseProc release) {
  if (format == ImageFormat::kUnknown) return;
  parts[static_cast<int>(format)] = {header, data, release};
}

FormatHeaderProc HeaderPartOf(ImageFormat f) {
  return f == ImageFormat::kUnknown ? nullptr : parts[static_cast<int>(f)].header;
}
FormatDataProc DataPartOf(ImageFormat f) {
  return f == ImageFormat::kUnknown ? nullptr : parts[static_cast<int>(f)].data;
}
FormatReleaseProc ReleasePartOf(ImageFormat f) {
  return f == ImageFormat::kUnknown ? nullptr : parts[static_cast<int>(f)].release;
}

store::PString FileExtension(const store::PString& fileName) {
  size_t nameStart = fileName.find_last_of("\\:");
  nameStart = nameStart == store::PString::npos ? 0 : nameStart + 1;
  // The search starts after the last backslash or colon, so dots in directory names don't count.
  // It takes the first dot of the name itself: "C:\A.B\pic.jpeg" gives ".JPE".
  size_t dot = fileName.find('.', nameStart);
  if (dot == store::PString::npos) return "";
  return store::UpperStr(fileName.substr(dot, 4));
}

// The comparisons are case-sensitive and include the dot, so pass the result of FileExtension:
// ".tif" would give kUnknown.
ImageFormat InfoPassFormat(std::string_view e) {
  if (e == ".TIF" || e == ".EPS" || e == ".EXE") return ImageFormat::kTiff;
  if (e == ".PCX") return ImageFormat::kPcx;
  if (e == ".TGA") return ImageFormat::kTarga;
  if (Contains(".BMP.DIB.RLE", e)) return ImageFormat::kBmp;
  if (e == ".GIF") return ImageFormat::kGif;
  if (e == ".PCD") return ImageFormat::kPhotoCd;
  if (Contains(".JPG.JFF", e)) return ImageFormat::kJpeg;
  return ImageFormat::kUnknown;
}

ImageFormat LoadPassFormat(std::string_view e) {
  if (e == ".TIF" || e == ".EPS" || e == ".EXE") return ImageFormat::kTiff;
  if (e == ".PCX") return ImageFormat::kPcx;
  if (Contains(".BMP.DIB.RLE", e)) return ImageFormat::kBmp;
  if (e == ".TGA") return ImageFormat::kTarga;
  if (e == ".GIF") return ImageFormat::kGif;
  if (e == ".PCD") return ImageFormat::kPhotoCd;
  if (Contains(".JPG.JFF", e)) return ImageFormat::kJpeg;
  return ImageFormat::kUnknown;
}

store::PString NormaliseImageName(const store::PString& fileName) {
  store::PString name = store::UpperStr(fileName);
  if (name.find('.') == store::PString::npos) name += ".TIF";
  return name;
}

bool LoadImage(const store::PString& fileName, int channel) {
  using store::Write;
  using store::WriteLn;
  const auto& d = store::ImageDesc;
  const store::PString name = NormaliseImageName(fileName);
  const uint16_t c = d.Compression;
  // Compression is whatever the last header part stored, so this check and the width check say
  // nothing about fileName itself.
  if (c != 1 && c != 2 && c != 3 && c != 4 && c != 5 && c != 6 && c != 32773) {
    WriteLn();
    WriteLn("Diese Funktion ist z.Zt. leider nur auf unkomprimierte, LZW,");
    WriteLn("Packbits, CCITT 1-dim. und Fax G3 komprimierte Bilddaten beschränkt."_cp437);
    WaitForKey();
    return false;
  }
  // A width of exactly 16384 still passes.
  if (d.Width > 16384) {
    WriteLn();
    WriteLn("Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."_cp437);
    WaitForKey();
    return false;
  }
  store::GotoXY(1, store::WhereY());
  // Blanks the current line with 79 spaces, leaving column 80 of an 80-column window alone; the
  // cursor then goes back so the status text starts at column 1.
  Write(store::PString(79, ' '));
  store::GotoXY(1, store::WhereY());
  if (LoadFlags.quickStart && !LoadFlags.quietStart) {
    if (!LoadFlags.listMode) {
      const store::TextRect w = store::CurrentWindow();
      // Cursor positions are relative to the window, while its corners are screen coordinates:
      // with y1 = 3 and y2 = 24 the last line is 22.
      store::GotoXY(1, w.y2 - w.y1 + 1);
    }
    Write("Lade " + name + ". ");
  }
  if (!LoadFlags.quietStart) {
    Write("Moment bitte...");
    // Put straight into the cells so that the last column neither wraps nor
    // scrolls.
    constexpr std::string_view kHelp = "Hilfe mit [F1]";
    const store::TextRect w = store::CurrentWindow();
    const int row = w.y1 + store::WhereY() - 1;
    // Right-aligns the 14 characters: with x2 = 80 they fill columns 67 to 80.
    const int x = w.x2 - static_cast<int>(kHelp.size()) + 1;
    for (size_t i = 0; i < kHelp.size(); ++i) {
      store::PutCell(x + static_cast<int>(i), row, static_cast<uint8_t>(kHelp[i]), store::TextAttr);
    }
  }
  // Uses the normalised name, so "pic" is looked up as "PIC.TIF" and reaches the TIFF reader.
  FormatDataProc data = DataPartOf(LoadPassFormat(FileExtension(name)));
  if (data == nullptr) {
    WriteLn("Unbekannte Dateiendung.");
    WaitForKey();
    return false;
  }
  bool ok = data(name, channel);
  WriteLn();
  // Cleared whatever the data part returned; the caller learns of a failure only from the result.
  store::ImageModified = false;
  return ok;
}

}  // namespace formats
