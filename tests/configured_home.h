// A program directory that a first start has set up: the real quoll binary
// answers the set-up dialog with its defaults (tools/first_setup.sh) and
// leaves its configuration there, so that the runs after it meet the viewer
// and not the dialog.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// With the host settings of the runs that follow ("QUOLL_ADAPTER=vga"), since
// the configuration holds the adapter found. Does nothing when home holds a
// configuration already.
inline void ConfigureHome(const std::filesystem::path& home, const std::string& settings = "") {
  const std::string command = "env -u QUOLL_ADAPTER " + settings + " QUOLL_HOME='" + home.string() +
                              "' '" QUOLL_SOURCE_DIR "/tools/first_setup.sh' '" QUOLL_BINARY
                              "' >&2";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "no configuration for " << home << ": " << command;
}

}  // namespace testing_support
