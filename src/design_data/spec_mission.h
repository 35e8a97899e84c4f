// A daily mission row: goal kind, description key, target range, three rewards and its content version.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecMission {
  int id = 0;
  std::string missionGoal;    // "stage_clear", "play_time", "shuffle_use", "hint_use", "watch_ad"...
  std::string missionScript;  // text key of the description, with one parameter
  int missionValueMin = 0;
  int missionValueMax = 0;
  int rewardType1 = 0;  // RewardType codes, 0 = none
  int rewardAmount1 = 0;
  int rewardType2 = 0;
  int rewardAmount2 = 0;
  int rewardType3 = 0;
  int rewardAmount3 = 0;
  std::string updatedVersion;  // content version, see IsContentVersionInEffect
};

}  // namespace croptangle::design_data
