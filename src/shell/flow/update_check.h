// The start-up's update check: whether the version rules of the last "intro/check" answer ask this build to
// update, and whether the update may be declined.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace croptangle::shell {

// One version rule of the "intro/check" answer.
struct MobileVersionRule {
  int id = 0;
  std::string osName;
  std::string updateVersion;
  int isForceUpdate = 0;
  int isChooseUpdate = 0;
  int bundleVersion = 0;
};

struct UpdateRequirement {
  bool optional = false;
  bool forced = false;
  bool operator==(const UpdateRequirement&) const = default;
};

// This client's platform in the version rules.
inline constexpr const char* kUpdateRuleOsName = "android";

// Takes the first rule for this platform. No update when there is none, when it neither forces nor offers
// an update, or when `appVersion` is not lower than its updateVersion. `rules` is null when no answer has
// arrived.
std::optional<UpdateRequirement> CheckUpdate(const std::vector<MobileVersionRule>* rules,
                                             const std::string& appVersion);

}  // namespace croptangle::shell
