// Every text of the program that holds a character outside ASCII is
// converted to code page 437 at compile time (the _cp437 literal): a plain
// literal would reach the screen as its UTF-8 bytes ("k├╢nnen").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// The program's layers; the machine and the host speak UTF-8 to the host.
constexpr const char* kProgramLayers[] = {"driver", "store", "formats", "process", "display",
                                          "ui",     "print", "config",  "selektor"};

bool HasNonAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Literals with bytes above 7Fh that are not converted, as "file:line:
// literal". Adjacent literals form one text, converted when one of them
// carries the suffix.
std::vector<std::string> UnconvertedLiterals(const fs::path& file) {
  static const std::regex literal(R"("(?:[^"\\\n]|\\.)*"(_cp437)?)");
  static const std::regex character(R"('(?:[^'\\\n]|\\.)*')");
  // The code without comments and character literals, with line numbers.
  std::string code;
  std::vector<int> lineOf;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = std::regex_replace(line, character, "''");
    const size_t comment = line.find("//");
    if (comment != std::string::npos) line.resize(comment);
    code += line + '\n';
    lineOf.resize(code.size(), number);
  }
  std::vector<std::string> found;
  struct Text {
    size_t start;
    std::string literals;
    bool converted = false;
    bool nonAscii = false;
  };
  std::vector<Text> texts;
  size_t lastEnd = std::string::npos;
  for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
    const size_t start = static_cast<size_t>(it->position());
    const bool adjacent =
        lastEnd != std::string::npos && code.find_first_not_of(" \t\n", lastEnd) == start;
    if (!adjacent) texts.push_back(Text{start, ""});
    texts.back().literals += it->str();
    texts.back().converted |= (*it)[1].matched;
    texts.back().nonAscii |= HasNonAscii(it->str());
    lastEnd = start + static_cast<size_t>(it->length());
  }
  for (const Text& t : texts)
    if (t.nonAscii && !t.converted)
      found.push_back(file.string() + ":" + std::to_string(lineOf[t.start]) + ": " + t.literals);
  return found;
}

TEST(GermanTexts, EveryNonAsciiTextOfTheProgramIsConvertedToCodePage437) {
  std::vector<std::string> found;
  size_t filesRead = 0;
  for (const char* layer : kProgramLayers) {
    const fs::path dir = fs::path(QUOLL_SOURCE_DIR) / "src" / layer;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++filesRead;
      for (const std::string& f : UnconvertedLiterals(entry.path())) found.push_back(f);
    }
  }
  EXPECT_GT(filesRead, 50u) << "the program's sources were not found";
  for (const std::string& f : found) ADD_FAILURE() << f;
}

TEST(GermanTexts, TheScanSeesAPlainLiteralAndPassesAConvertedOne) {
  const fs::path file = fs::temp_directory_path() / "quoll-german-texts-probe.cpp";
  std::ofstream(file) << "Write(\"können\"_cp437);\n"
                         "Write(\"können\");  // \"möglich\" in a comment\n"
                         "char c = '\"'; Write(\"ä\" \"b\"_cp437, \"ü\"\n  \"x\");\n";
  const std::vector<std::string> found = UnconvertedLiterals(file);
  fs::remove(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].find(":2: \"können\""), std::string::npos) << found[0];
  EXPECT_NE(found[1].find(":3: \"ü\"\"x\""), std::string::npos) << found[1];
}

}  // namespace
