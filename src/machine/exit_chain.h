// The run time's chain of exit routines. A unit that changes machine state
// pushes a routine when it makes the change and removes it when it undoes
// the change; at the end of the program the routines still chained run, the
// newest first.
#pragma once

#include <functional>
#include <vector>

namespace machine {

class ExitChain {
 public:
  using Routine = std::function<void()>;
  using Id = unsigned;

  Id Push(Routine routine);
  // Removes the routine wherever it stands in the chain; unknown ids are ignored.
  void Remove(Id id);
  bool Contains(Id id) const;
  // The routine that would run first, or 0 when the chain is empty.
  Id Top() const { return entries_.empty() ? 0 : entries_.back().id; }
  bool Empty() const { return entries_.empty(); }

  // Runs and removes every routine, newest first. A routine that ends the
  // program again (a fatal message inside an exit routine) does not stop the
  // ones after it; the first exit code reported that way is returned, or
  // -1 when none did.
  int RunAll();

 private:
  struct Entry {
    Id id;
    Routine routine;
  };
  std::vector<Entry> entries_;
  Id nextId_ = 1;
};

}  // namespace machine
