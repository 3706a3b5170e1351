// The command processor at COMSPEC, as far as the batch files the programs
// write need one: "@" and ECHO OFF/ON, ECHO with > and >> redirection, CTTY
// NUL/CON, REM, FOR %%v IN (set) DO command with DOS wildcard matching, and
// program lines, which start programs through DOS exec. Any other command
// is reported as DOS reports it and ends the batch file with errorlevel 1.
#pragma once

#include <string>
#include <string_view>

namespace machine {

class Machine;

class CommandProcessor {
 public:
  explicit CommandProcessor(Machine& machine) : machine_(machine) {}

  // The command tail COMSPEC is started with: "/C command" runs one command
  // line (a batch file name among them). Returns the exit code.
  int Run(std::string_view commandTail);
  // Runs a batch file line by line; returns the errorlevel it ends with.
  int RunBatch(std::string_view dosPath);

 private:
  // One line, after "@" and variable substitution; false ends the batch.
  bool Execute(std::string line);
  bool RunFor(std::string_view line);
  bool RunProgram(const std::string& name, const std::string& arguments);
  void Echo(std::string_view text, std::string_view redirect, bool append);
  void Say(std::string_view text);

  Machine& machine_;
  bool echo_ = true;
  bool consoleOff_ = false;  // CTTY NUL
  bool inFor_ = false;
  int errorLevel_ = 0;
  int depth_ = 0;
};

// The message DOS gives for a command it cannot find.
inline constexpr std::string_view kBadCommandText = "Befehl oder Dateiname nicht gefunden.";

}  // namespace machine
