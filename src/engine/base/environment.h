// A view of the process environment, replaceable in tests.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace croptangle::engine {

struct Environment {
  // The value of one variable; nullopt when unset.
  std::function<std::optional<std::string>(std::string_view)> get;
  // Every variable, for prefix scans.
  std::function<std::vector<std::pair<std::string, std::string>>()> list;

  static Environment System();
  static Environment FromMap(std::map<std::string, std::string> vars);

  // An unset and an empty variable both read as nullopt.
  std::optional<std::string> NonEmpty(std::string_view name) const;
};

}  // namespace croptangle::engine
