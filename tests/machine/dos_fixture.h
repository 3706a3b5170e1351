// A machine whose drive D: is a fresh temporary host directory, and helpers
// to build host trees and read host files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "machine/dos.h"
#include "machine/machine.h"

namespace machine {

class DosFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quoll-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    Boot();
  }
  void TearDown() override {
    machine_.reset();
    std::error_code ec;
    // Give every entry write permission back so that it can be removed.
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }

  virtual MachineConfig Config() {
    MachineConfig c;
    c.heapBytes = 1 << 20;
    c.drives['D'] = root_;
    c.currentHostDir = root_;
    c.mirrorStdout = false;
    return c;
  }
  // A new machine over the same directories (as a second run would see them).
  void Boot() {
    machine_.reset();
    machine_ = std::make_unique<Machine>(Config());
  }

  DosServices& Dos() { return machine_->Dos(); }
  Machine& M() { return *machine_; }

  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  void MakeHostFile(const std::string& relative, const std::string& content = "x") const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }
  void MakeHostDir(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }
  std::string ReadHostFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool HostExists(const std::string& relative) const {
    return std::filesystem::exists(Host(relative));
  }

  std::string root_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace machine
