// Helpers of the printing tests: the print file as text, and Ghostscript
// rendering a PostScript file into grey or RGB samples (package
// ghostscript).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace print_testing {

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of a CR LF text (the line breaks checked on the way).
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

struct Raster {
  int width = 0, height = 0, channels = 1;
  std::vector<uint8_t> samples;
  const uint8_t* At(int x, int y) const {
    return samples.data() + (static_cast<size_t>(y) * width + x) * channels;
  }
};

// Renders the first page of a PostScript file at `dpi` on A4.
inline Raster Ghostscript(const std::string& ps, bool colour, int dpi, const std::string& out) {
  const std::string command = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 ") +
                              "-dFIXEDMEDIA -dGraphicsAlphaBits=1 -dInterpolateControl=0 " +
                              "-sDEVICE=" + (colour ? "ppmraw" : "pgmraw") + " -r" +
                              std::to_string(dpi) + " -o '" + out + "' '" + ps + "'";
  Raster r;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "Ghostscript failed (package ghostscript): " << command;
    return r;
  }
  std::ifstream f(out, std::ios::binary);
  // The header's four words; Ghostscript puts a comment line among them.
  auto word = [&f] {
    std::string w;
    while (f >> w && w[0] == '#') std::getline(f, w);
    return w;
  };
  const std::string magic = word();
  r.width = std::stoi(word());
  r.height = std::stoi(word());
  const int maxval = std::stoi(word());
  f.get();
  EXPECT_EQ(maxval, 255);
  r.channels = colour ? 3 : 1;
  r.samples.resize(static_cast<size_t>(r.width) * r.height * r.channels);
  f.read(reinterpret_cast<char*>(r.samples.data()), static_cast<std::streamsize>(r.samples.size()));
  EXPECT_EQ(magic, colour ? "P6" : "P5");
  return r;
}

// Standard error and output of a command.
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

}  // namespace print_testing
