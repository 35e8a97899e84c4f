// The outcome of an operation at an edge (file, network, command line): success, or the reason it failed.
#pragma once

#include <string>
#include <utility>

namespace croptangle::engine {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  explicit Status(std::string message) : error_(message.empty() ? "unknown error" : std::move(message)) {}
  std::string error_;
};

}  // namespace croptangle::engine
