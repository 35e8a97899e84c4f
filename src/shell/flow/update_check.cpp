// The start-up's update check over the version rules.
#include "shell/flow/update_check.h"

#include "design_data/version_number_parser.h"

namespace croptangle::shell {

// Turns the version rules into an update demand: the first rule for this platform decides alone,
// later ones for it are ignored, and an empty result means start-up may go on.
std::optional<UpdateRequirement> CheckUpdate(const std::vector<MobileVersionRule>* rules,
                                             const std::string& appVersion) {
  if (!rules) return std::nullopt;
  const MobileVersionRule* rule = nullptr;
  for (const auto& r : *rules) {
    if (r.osName == kUpdateRuleOsName) {
      rule = &r;
      break;
    }
  }
  if (!rule) return std::nullopt;
  if (rule->isForceUpdate != 1 && rule->isChooseUpdate != 1) return std::nullopt;
  using design_data::VersionNumberParser;
  // Both texts go through the same parser, so its results are compared, not the strings.
  if (VersionNumberParser::ParseVersionNumber(appVersion) >=
      VersionNumberParser::ParseVersionNumber(rule->updateVersion)) {
    return std::nullopt;
  }
  return UpdateRequirement{rule->isChooseUpdate != 0, rule->isForceUpdate != 0};
}

}  // namespace croptangle::shell
