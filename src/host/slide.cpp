/*
 * Chains two launches, the second only if the first returns 0; whichever ran last supplies the
 * exit code.
 */
#include "host/slide.h"

#include <string>
#include <vector>

#include "host/launcher.h"
#include "machine/command_processor.h"
#include "machine/dos.h"
#include "machine/machine.h"

namespace host {

int RunSlide(int argc, char** argv, const std::function<int()>& selektorMain) {
  std::string marker = "-+";
  std::vector<char*> args{argc > 0 ? argv[0] : marker.data(), marker.data()};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // The closing null is not counted: two user arguments make five entries, passed as 4.
  const int code =
      Launch(static_cast<int>(args.size()) - 1, args.data(), ProgramKind::kSelektor, selektorMain);
  if (code != 0) return code;

  std::vector<char*> none{args[0], nullptr};
  return Launch(1, none.data(), ProgramKind::kCommandProcessor, [] {
    machine::Machine& pc = machine::Machine::Current();
    const std::string programPath = pc.Dos().ProgramPath();
    // Adding 1 keeps the backslash: C:\P\X.EXE gives C:\P\AUTOQLL.BAT. Without one, npos + 1 wraps
    // to 0, leaving the bare name.
    const std::string batch = programPath.substr(0, programPath.rfind('\\') + 1) + "AUTOQLL.BAT";
    machine::CommandProcessor processor(pc);
    return processor.Run("/C " + batch);
  });
}

}  // namespace host
