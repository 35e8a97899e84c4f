// Result: a value read from outside data, or the reason it was refused.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace croptangle::puzzle {

template <class T>
class Result {
 public:
  static Result Ok(T value) {
    Result r;
    r.value_ = std::move(value);
    return r;
  }
  static Result Fail(std::string error) {
    Result r;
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
  // Names what was wrong (for a level text: the faulty phase and tile entry); empty when ok().
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

// What the level text reader returns.
template <class T>
using LevelTextResult = Result<T>;

}  // namespace croptangle::puzzle
