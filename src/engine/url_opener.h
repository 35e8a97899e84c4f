// Hands a link to the system's browser, store or mail client (SDL_OpenURL), after the address policy.
// Headless runs open nothing: they keep the links they were asked to open, for tests and tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace croptangle::engine {

class UrlOpener {
 public:
  explicit UrlOpener(bool headless) : headless_(headless) {}
  virtual ~UrlOpener() = default;

  // False (logged) when the policy refuses the address or the system could not open it.
  virtual bool Open(std::string_view url);
  // The links opened, in order (in a window too, for the record).
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  bool headless_;
  std::vector<std::string> opened_;
};

}  // namespace croptangle::engine
