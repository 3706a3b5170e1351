/*
 * Links the host programs into the program directory and starts them as child processes. The
 * returned starter builds arguments and environment, forks, and blocks until the child ends,
 * turning its status into a DOS-style exit code. A result of -1 means that the program could not
 * be started or waited for.
 */
#include "host/program_starter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "machine/cp437.h"

extern char** environ;

namespace host {

namespace {

namespace fs = std::filesystem;

// Gives an empty path when the link cannot be read, and LinkProgramFiles then does nothing.
fs::path RunningProgramDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

// The environment of a started program.
std::vector<std::string> ChildEnvironment(const std::string& programDir) {
  std::vector<std::string> env;
  std::string childKeys;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "QUOLL_CHILD_KEYS") {
      // The child finds this script under QUOLL_KEYS. The original name is not passed on, so the
      // script does not reach programs the child starts in turn.
      childKeys = entry.substr(name.size() + 1);
      continue;
    }
    // The parent's own script would otherwise play again in the child, and QUOLL_HOME is left out
    // because it is added once below.
    if (name == "QUOLL_KEYS" || name == "QUOLL_KEYS_FILE" || name == "QUOLL_HOME") continue;
    env.push_back(entry);
  }
  env.push_back("QUOLL_HOME=" + programDir);
  if (!childKeys.empty()) env.push_back("QUOLL_KEYS=" + childKeys);
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve. The
// null at the end marks the end of the list for it.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

void LinkProgramFiles(const std::string& programDir) {
  const fs::path here = RunningProgramDirectory();
  if (here.empty()) return;
  for (const char* name : {"quoll", "selektor"}) {
    const fs::path target = here / name;
    const fs::path link = fs::path(programDir) / (std::string(name) + ".exe");
    std::error_code ec;
    if (!fs::exists(target, ec)) continue;
    // Tests the link itself, so one whose target has gone is found too. A link to another target
    // is replaced.
    if (fs::is_symlink(link, ec)) {
      if (fs::read_symlink(link, ec) == target) continue;
      fs::remove(link, ec);
    } else if (fs::exists(link, ec)) {
      continue;  // a file of the user's: left alone
    }
    fs::create_symlink(target, link, ec);
  }
}

machine::MachineConfig::ProgramStarter HostProgramStarter(const std::string& programDir) {
  return [programDir](const std::string& hostPath, const std::vector<std::string>& arguments,
                      const std::string& hostDirectory) -> int {
    if (hostPath.empty() || access(hostPath.c_str(), X_OK) != 0) return -1;
    std::vector<std::string> argv{hostPath};
    for (const std::string& a : arguments) argv.push_back(cp437::ToUtf8(a));
    std::vector<std::string> env = ChildEnvironment(programDir);
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);
    // Output still buffered here is written first, so that it appears before the child's.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (!hostDirectory.empty() && chdir(hostDirectory.c_str()) != 0) _exit(127);
      execve(hostPath.c_str(), argp.data(), envp.data());
      // _exit skips the exit handlers and stream buffers copied from the parent. 127 tells the
      // parent that the directory change or execve failed.
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      // A signal may interrupt the wait; only other errors end it.
      if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    // The child did not exit by itself but was ended by a signal.
    return 255;
  };
}

}  // namespace host
