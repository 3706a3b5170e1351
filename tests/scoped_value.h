// A test's hold on a program variable (a hook, an option, a drawing
// setting): the value it had is put back when the scope ends, however the
// test ends, so that no test leaves its stand-ins behind for the next one.
//   testing_support::ScopedValue keys(store::ReadKeyHook, ScriptedKey);
//   testing_support::ScopedValue<ViewHook> view(driver::ViewLoopHook);  // keep only
#pragma once

#include <utility>

namespace testing_support {

template <typename T>
class ScopedValue {
 public:
  // Keeps the current value; the test may change the variable freely.
  explicit ScopedValue(T& variable) : variable_(variable), saved_(variable) {}
  // Keeps the current value and sets the variable to value.
  ScopedValue(T& variable, T value) : ScopedValue(variable) { variable_ = std::move(value); }
  ~ScopedValue() { variable_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& variable_;
  T saved_;
};

// A lambda or a function given for a hook takes the hook's type.
template <typename T, typename U>
ScopedValue(T&, U) -> ScopedValue<T>;

}  // namespace testing_support
