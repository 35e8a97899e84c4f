// The process environment.
#include "engine/base/environment.h"

#include <cstdlib>
#include <memory>

// Fills the two callbacks of an Environment from either the live process or a fixed map, so
// callers read variables the same way from both. NonEmpty goes through whichever `get` is
// installed and folds empty values into nullopt.
extern char** environ;

namespace croptangle::engine {

Environment Environment::System() {
  Environment env;
  env.get = [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  env.list = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (char** e = environ; e && *e; ++e) {
      std::string_view entry(*e);
      // The split is at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
      auto eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      out.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return out;
  };
  return env;
}

Environment Environment::FromMap(std::map<std::string, std::string> vars) {
  // Both callbacks and their copies share this one constant map, which lives until the last of
  // them is gone.
  auto shared = std::make_shared<const std::map<std::string, std::string>>(std::move(vars));
  Environment env;
  env.get = [shared](std::string_view name) -> std::optional<std::string> {
    auto it = shared->find(std::string(name));
    if (it == shared->end()) return std::nullopt;
    return it->second;
  };
  env.list = [shared] {
    return std::vector<std::pair<std::string, std::string>>(shared->begin(), shared->end());
  };
  return env;
}

std::optional<std::string> Environment::NonEmpty(std::string_view name) const {
  auto v = get ? get(name) : std::nullopt;
  if (!v || v->empty()) return std::nullopt;
  return v;
}

}  // namespace croptangle::engine
