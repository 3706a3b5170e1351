/*
 * Keeps exit routines in a vector whose back is the newest, each under a rising id that starts at
 * 1, leaving 0 to mean none.
 */
#include "machine/exit_chain.h"

#include <algorithm>
#include <cstdio>

#include "machine/fault.h"

namespace machine {

ExitChain::Id ExitChain::Push(Routine routine) {
  Id id = nextId_++;
  entries_.push_back({id, std::move(routine)});
  return id;
}

void ExitChain::Remove(Id id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it != entries_.end()) entries_.erase(it);
}

bool ExitChain::Contains(Id id) const {
  return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

int ExitChain::RunAll() {
  int code = -1;
  while (!entries_.empty()) {
    // The entry leaves the chain before it runs, so a routine that throws is not run again, and
    // one that pushes or removes others changes a consistent chain.
    Entry e = std::move(entries_.back());
    entries_.pop_back();
    try {
      e.routine();
    } catch (const ProgramTerminated& t) {
      if (code < 0) code = t.Code();
    } catch (const MachineFault& f) {
      std::fprintf(stderr, "quoll: machine fault in an exit routine: %s\n", f.what());
      if (code < 0) code = kExitMachineFault;
    }
  }
  return code;
}

}  // namespace machine
