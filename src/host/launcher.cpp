/*
 * Takes a program from the host's command line to its exit code. Settings are read first, then
 * adjusted for the kind of program; after that the display is resolved, because clock, mouse and
 * front end all depend on it. The configuration must be complete before the real machine is built
 * from it, which is why the argument paths are translated by a scratch machine beforehand. One
 * front end is then attached for the length of the run.
 */
#include "host/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver/program.h"
#include "host/headless.h"
#include "host/program_starter.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/terminal_session.h"
#include "host/window.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr int kExitBadSetting = 2;

std::string CurrentDirectory() {
  std::string dir(4096, '\0');
  if (!getcwd(dir.data(), dir.size())) return "/";
  // getcwd leaves a zero-terminated path in the buffer; the string is cut to that length so that
  // no zero bytes trail it.
  dir.resize(std::char_traits<char>::length(dir.data()));
  return dir;
}

// Fills in what needs the machine's view of the host file system: the DOS
// paths of the arguments and of the temporary directory. A scratch machine
// with the same drives does the translation.
void TranslateHostPaths(machine::MachineConfig& config, const std::vector<std::string>& args) {
  machine::MachineConfig scratchConfig = config;
  // The scratch machine is only asked for path translations, so it gets neither the stdout mirror
  // nor the device sinks of the real one.
  scratchConfig.mirrorStdout = false;
  scratchConfig.deviceSinks.clear();
  machine::Machine scratch(scratchConfig);
  for (const std::string& arg : args) {
    std::string dos;
    if (IsHostPathArgument(arg)) dos = scratch.Dos().HostPathToDos(arg);
    // Options, and paths for which the translation comes back empty, are handed on as code page
    // 437 text.
    config.arguments.push_back(dos.empty() ? cp437::FromUtf8(arg) : dos);
  }
  // The host's temporary directory: TMPDIR, then TEMP, then /tmp.
  std::string hostTemp = "/tmp";
  for (const char* name : {"TMPDIR", "TEMP"}) {
    // A variable that is set but empty counts as unset, so the next name is tried.
    const char* value = std::getenv(name);
    if (value && *value) {
      hostTemp = value;
      break;
    }
  }
  std::string temp = scratch.Dos().HostPathToDos(hostTemp);
  if (temp.empty()) temp = "C:\\TMP";
  config.environment["TEMP"] = temp;
  config.environment["TMP"] = temp;
  config.environment["COMSPEC"] = "C:\\COMMAND.COM";
}

}  // namespace

bool IsHostPathArgument(const std::string& argument) {
  if (argument.empty()) return false;
  struct stat st {};
  if (stat(argument.c_str(), &st) == 0) return true;
  // The search starts at index 1, so "/Q" is an option, while "pics/new.gif" counts as a path even
  // if no such file exists yet.
  return argument.find('/', 1) != std::string::npos;
}

int Launch(int argc, char** argv, ProgramKind kind) {
  if (kind != ProgramKind::kViewer) {
    std::fprintf(stderr, "quoll: this program needs its main routine\n");
    return 1;
  }
  return Launch(argc, argv, kind, driver::ViewerMain);
}

int Launch(int argc, char** argv, ProgramKind kind, const std::function<int()>& program) {
  HostSettings settings;
  std::string error;
  if (!ReadSettings([](const char* name) { return std::getenv(name); }, settings, error)) {
    std::fprintf(stderr, "quoll: %s\n", error.c_str());
    return kExitBadSetting;
  }
  machine::MachineConfig& config = settings.config;
  if (kind == ProgramKind::kSelektor) config.programName = "SELEKTOR.EXE";
  // The command processor ignores the display and script settings. The script itself is emptied
  // too, because the headless front end below is given settings.script without a look at
  // hasScript.
  if (kind == ProgramKind::kCommandProcessor) {
    config.programName = "COMMAND.COM";
    settings.display = DisplayChoice::kNone;
    settings.hasScript = false;
    settings.script = KeyScript{};
  }
  config.currentHostDir = CurrentDirectory();
  LinkProgramFiles(config.programDir);
  config.startProgram = HostProgramStarter(config.programDir);

  // The window and terminal probes run only for the automatic choice; an explicit choice skips
  // them.
  const bool automatic = settings.display == DisplayChoice::kAuto;
  const DisplayChoice display =
      ResolveDisplay(settings.display, automatic && WindowFrontEnd::DisplayAvailable(),
                     automatic && TerminalSession::StdioIsTerminal(), settings.hasScript);
  const bool window = display == DisplayChoice::kWindow;
  const bool terminal = display == DisplayChoice::kTerminal;
  // With a user present time runs in real time; without one the virtual clock lets script waits
  // pass at once.
  config.clock = window || terminal ? machine::Clock::Kind::kReal : machine::Clock::Kind::kVirtual;
  // Without an explicit mouse setting, the mouse is present only in a window.
  config.mousePresent = settings.mouse.value_or(window);
  TranslateHostPaths(config, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));

  machine::Machine pc(config);
  std::unique_ptr<machine::HostLink> front;
  std::optional<KeyScript> script;
  // The optional tells the front ends "no script" apart from a script without steps.
  if (settings.hasScript) script = settings.script;
  if (window) {
    front = WindowFrontEnd::Open(pc, std::move(script), error, settings.scale);
    if (!front) {
      std::fprintf(stderr, "quoll: QUOLL_DISPLAY=window: %s\n", error.c_str());
      return kExitBadSetting;
    }
  } else if (terminal) {
    front = TerminalFrontEnd::Open(pc, std::move(script), config.mousePresent, error);
    if (!front) {
      std::fprintf(stderr, "quoll: QUOLL_DISPLAY=terminal: %s\n", error.c_str());
      return kExitBadSetting;
    }
  } else {
    front = std::make_unique<HeadlessFrontEnd>(pc, settings.script);
  }
  pc.SetHost(front.get());
  int code = pc.Run(program);
  front->ProgramEnded(code);
  // The front end is declared after the machine and so is destroyed before it; detaching it here
  // keeps the machine from holding a pointer to a dead object.
  pc.SetHost(nullptr);
  return code;
}

}  // namespace host
