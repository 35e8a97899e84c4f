// One forbidden word for nicknames.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecBadWord {
  int id = 0;
  std::string word;
};

}  // namespace croptangle::design_data
