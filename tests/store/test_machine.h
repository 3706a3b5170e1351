// A machine for tests of the program's units: drive T: is a fresh host
// directory that is also TEMP and the current directory, the heap has the
// size the test asks for, and the machine is current while the object
// lives.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <deque>

#include "machine/fault.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace testing_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quoll-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    path_ = mkdtemp(buffer.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The files in the directory (names only, sorted).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Types one key (scan code << 8 | character) into the BIOS buffer each time
// the program idles; with no keys left the wait is a fault, so a test never
// hangs.
class KeyFeeder : public machine::HostLink {
 public:
  explicit KeyFeeder(machine::Machine& pc) : pc_(pc) { pc_.SetHost(this); }
  ~KeyFeeder() override { pc_.SetHost(nullptr); }
  void Type(std::initializer_list<uint16_t> keys) { keys_.insert(keys_.end(), keys); }
  size_t Left() const { return keys_.size(); }

  void Idle(machine::IdleKind) override {
    if (keys_.empty()) throw machine::MachineFault("the test has no more keys to type");
    machine::Memory& mem = pc_.Mem();
    uint16_t tail = mem.Read16(0x41C);
    mem.Write16(0x400 + tail, keys_.front());
    mem.Write16(0x41C, static_cast<uint16_t>(tail + 2 > 0x3D ? 0x1E : tail + 2));
    keys_.pop_front();
  }

 private:
  machine::Machine& pc_;
  std::deque<uint16_t> keys_;
};

struct TestMachineOptions {
  uint64_t heapBytes = 64ull << 20;
  std::string temp = "T:\\";  // TEMP; empty: unset
  std::vector<std::string> arguments{};
  bool mouse = false;  // a mouse driver answers on int 33h  // the program's parameters 1..n
};

class TestMachine {
 public:
  explicit TestMachine(TestMachineOptions options = {}) {
    std::filesystem::create_directories(dir_.Path() / "prog");
    machine::MachineConfig config;
    config.heapBytes = options.heapBytes;
    config.drives['T'] = dir_.Path().string();
    config.programDir = (dir_.Path() / "prog").string();
    config.currentHostDir = dir_.Path().string();
    if (!options.temp.empty()) config.environment["TEMP"] = options.temp;
    config.mirrorStdout = false;
    config.arguments = options.arguments;
    config.mousePresent = options.mouse;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
  }

  machine::Machine& Pc() { return *pc_; }
  const TempDir& Dir() const { return dir_; }

  // Runs program code as the machine runs the program: an end by
  // Terminate() gives its exit code, after the exit chain ran.
  template <class F>
  int Run(F f) {
    return pc_->Run([&f] {
      f();
      return 0;
    });
  }

 private:
  TempDir dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
};

}  // namespace testing_support
