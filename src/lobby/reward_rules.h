// Reward presentation rules as plain functions: merging a reward list for the reward popup, the display
// texts of a reward, and the flight plan of the coin effect.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "design_data/reward_type.h"
#include "engine/base/vec2.h"

namespace croptangle::lobby {

using design_data::RewardData;
using design_data::RewardType;

inline constexpr int kMaxRewardUICount = 8;
inline constexpr int kCoinEffectMaxCount = 20;

// Groups by type: first every type that occurs more than once (amounts summed) in order of first occurrence,
// then every type that occurs once, in order.
std::vector<RewardData> MergeRewards(const std::vector<RewardData>& rewards);

// "Reward_" + type name (the display name's text key) and "reward_" + type name (the picture).
std::string RewardNameKey(RewardType type);
std::string RewardPictureName(RewardType type);
// The amount in money format; empty for NoAds, which has no amount.
std::string RewardAmountText(const RewardData& reward);

// One flying coin: where it starts, the curve's control point, and when it sets off.
struct CoinFlight {
  engine::Vec2 start;
  engine::Vec2 control;
  engine::Vec2 end;
  double delay = 0;
};
inline constexpr double kCoinFlightSeconds = 0.6;
inline constexpr double kCoinFlightStagger = 0.06;
inline constexpr float kCoinStartRadius = 0.05f;
inline constexpr float kCoinCurveSpread = 0.15f;

// The flights of `coins` coins (at most kCoinEffectMaxCount) from `start` to `target` (viewport units, y up):
// each starts within kCoinStartRadius of `start` and bends through the midpoint shifted by r in +-0.15 along
// (cos a, sin a), a being the angle in degrees between the upward direction and target - start.
std::vector<CoinFlight> PlanCoinFlights(int coins, engine::Vec2 start, engine::Vec2 target, double delay,
                                        std::mt19937& random);

}  // namespace croptangle::lobby
