// giflib's decoding of the first image of a GIF file (de-interlaced by
// DGifSlurp), as the reference the reader and the writer are held to.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gif_testing {

struct PeerImage {
  bool ok = false;
  int width = 0, height = 0;
  bool interlaced = false;
  int minimumCodeSize = 0;
  std::vector<uint8_t> indices;  // width x height
  std::vector<uint8_t> table;    // the colour table in effect, RGB triples
};

inline PeerImage GiflibDecode(const std::string& path) {
  PeerImage p;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return p;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& s = gif->SavedImages[0];
    p.width = s.ImageDesc.Width;
    p.height = s.ImageDesc.Height;
    p.interlaced = s.ImageDesc.Interlace;
    p.indices.assign(s.RasterBits, s.RasterBits + static_cast<size_t>(p.width) * p.height);
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
      p.table.insert(p.table.end(),
                     {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    p.ok = true;
  }
  DGifCloseFile(gif, &error);
  return p;
}

}  // namespace gif_testing
