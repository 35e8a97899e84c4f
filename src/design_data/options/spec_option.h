// One row of the option table: an option key and its value as text.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecOption {
  int id = 0;
  std::string option_id;
  std::string value;
};

}  // namespace croptangle::design_data
