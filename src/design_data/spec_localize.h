// One row of the text table: a text key and its text in Korean, English, Japanese and Spanish.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecLocalize {
  int id = 0;
  std::string key;
  std::string kr;
  std::string en;
  std::string ja;
  std::string es;
};

}  // namespace croptangle::design_data
