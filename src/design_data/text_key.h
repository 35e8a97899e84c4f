// TextKey("...") marks a literal text key that is stored or passed around before it is looked up, so that
// the text-key check of the tests finds it like a key passed to GetLangValue directly.
#pragma once

#include <string_view>

namespace croptangle::design_data {

constexpr std::string_view TextKey(std::string_view key) {
  return key;
}

}  // namespace croptangle::design_data
