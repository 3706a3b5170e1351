// A machine for the file selector: drive T: holds the files a test makes
// (and is the current directory), drive W: is TEMP, so that the selector's
// list files never show among the listed files. Keys come from a key
// script; {text} snapshots are read back as code page 437 rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/key_script.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "store/keyboard.h"
#include "store/test_machine.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/file_selector.h"

namespace testing_support {

class SelectorTest : public ::testing::Test {
 protected:
  explicit SelectorTest(uint64_t heapBytes = 64ull << 20) {
    namespace fs = std::filesystem;
    fs::create_directories(Files());
    fs::create_directories(Temp());
    fs::create_directories(dir_.Path() / "prog");
    machine::MachineConfig config;
    config.heapBytes = heapBytes;
    config.drives['T'] = Files().string();
    config.drives['W'] = Temp().string();
    config.programDir = (dir_.Path() / "prog").string();
    config.currentHostDir = Files().string();
    config.environment["TEMP"] = "W:\\";
    config.mirrorStdout = false;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
    store::TextScreenStartup();
    store::KeyboardStartup();
    store::TextWindowAttr = 0x1F;
    ui::FileSelectorStartup();
  }

  std::filesystem::path Files() const { return dir_.Path() / "files"; }
  std::filesystem::path Temp() const { return dir_.Path() / "tmp"; }
  machine::Machine& Pc() { return *pc_; }

  // A file of size bytes under T:, dated through DOS (day.month.year hour:minute).
  void MakeFile(const std::string& hostName, uint32_t size = 10, int year = 1994, int month = 6,
                int day = 15, int hour = 10, int minute = 5) {
    {
      std::ofstream out(Files() / hostName, std::ios::binary);
      out << std::string(size, 'x');
    }
    machine::DosServices& dos = pc_->Dos();
    std::string dosName = dos.HostPathToDos((Files() / hostName).string());
    auto h = dos.Open(dosName, machine::kOpenReadWrite);
    ASSERT_TRUE(h.Ok()) << hostName;
    dos.SetFileTime(h.value, static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day),
                    static_cast<uint16_t>(hour << 11 | minute << 5));
    dos.Close(h.value);
  }
  void MakeDir(const std::string& hostName) {
    std::filesystem::create_directories(Files() / hostName);
  }

  // A {text} step whose snapshot Snapshot(n) reads back.
  std::string Snap() {
    return "{text " + (dir_.Path() / ("snap" + std::to_string(snaps_++) + ".txt")).string() + "}";
  }
  // Row y (1-based) of snapshot n, columns x1..x2, as UTF-8.
  std::string Row(int n, int y, int x1 = 45, int x2 = 80) const {
    std::ifstream in(dir_.Path() / ("snap" + std::to_string(n) + ".txt"));
    std::string line;
    for (int i = 0; i < y && std::getline(in, line);) ++i;
    std::string bytes = cp437::FromUtf8(line);
    bytes.resize(80, ' ');
    return cp437::ToUtf8(
        bytes.substr(static_cast<size_t>(x1 - 1), static_cast<size_t>(x2 - x1 + 1)));
  }

  void Keys(const std::string& script) {
    host::KeyScript parsed;
    std::string error;
    ASSERT_TRUE(host::ParseKeyScript(script, parsed, error)) << error;
    front_ = std::make_unique<host::HeadlessFrontEnd>(*pc_, parsed);
    pc_->SetHost(front_.get());
  }

  // Runs the selector with the keys; the exit code is 0 unless the program ended.
  std::string Select(const ui::SelectorParams& params, const std::string& script,
                     int* exitCode = nullptr) {
    Keys(script);
    std::string result;
    int code = pc_->Run([&] {
      ui::SelectFile(result, params);
      return 0;
    });
    if (exitCode) *exitCode = code;
    return result;
  }

  static ui::SelectorParams Params(std::string spec = "T:\\*.*") {
    ui::SelectorParams p;
    p.spec = std::move(spec);
    p.multiSelect = true;
    return p;
  }

 private:
  TempDir dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
  std::unique_ptr<host::HeadlessFrontEnd> front_;
  int snaps_ = 0;
};

}  // namespace testing_support
