// LevelTextResult: a value read from a level text, or the reason the text was refused.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace croptangle::puzzle {

template <class T>
class LevelTextResult {
 public:
  static LevelTextResult Ok(T value) {
    LevelTextResult r;
    r.value_ = std::move(value);
    return r;
  }
  static LevelTextResult Fail(std::string error) {
    LevelTextResult r;
    r.error_ = std::move(error);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T& value() & {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  // Names the faulty phase and tile entry; empty when ok().
  const std::string& error() const { return error_; }

 private:
  LevelTextResult() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace croptangle::puzzle
