#pragma once
// A value every thread reads and that can be replaced as a whole (the
// services a module calls out to, which tests replace). Reads return a copy.

#include <mutex>
#include <utility>

namespace util {

template <class T>
class Replaceable {
 public:
  explicit Replaceable(T initial) : value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // Puts `value` in place and returns the one before.
  T set(T value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace util
