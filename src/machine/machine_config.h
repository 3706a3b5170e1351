// The machine's settings, like the hardware and DOS set-up of a PC. The
// host fills them from its environment variables; tests fill them directly.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine/clock.h"

namespace machine {

struct MachineConfig {
  int adapter = 9;                   // 0-16, the chip the video card has (9 = VESA)
  uint64_t heapBytes = 0;            // 0: Heap::DefaultCapacity()
  Clock::Kind clock = Clock::Kind::kVirtual;
  bool mousePresent = false;
  // DOS drive letter -> host directory. C: is the host root unless mapped.
  std::map<char, std::string> drives;
  char programDrive = 'Q';           // the drive that shows the program directory
  std::string programDir;            // host directory of QUOLL.EXE and its files
  std::string programName = "QUOLL.EXE";
  std::string currentHostDir;        // host directory that becomes the current DOS directory
  std::map<std::string, std::string> environment;  // TEMP, TMP, COMSPEC
  std::vector<std::string> arguments;  // parameters 1..n, already DOS paths
  // Printer and serial sinks: device name (LPT1, COM1, ...) -> host file, or
  // "|command" to pipe into a command.
  std::map<std::string, std::string> deviceSinks;
  bool mirrorStdout = true;          // copy standard output to the host's, as UTF-8
  // Starts a host program for DOS exec: its host file, its parameters (DOS
  // words) and the host directory it runs in. Returns its exit code, or -1
  // when it could not be started. Unset: DOS exec starts no host program.
  using ProgramStarter = std::function<int(
      const std::string& hostPath, const std::vector<std::string>& arguments,
      const std::string& hostDirectory)>;
  ProgramStarter startProgram;
};

}  // namespace machine
