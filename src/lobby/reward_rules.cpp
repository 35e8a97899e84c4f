// Reward presentation rules: merging, display texts, coin flight plans.
#include "lobby/reward_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lobby/betting_rules.h"

namespace croptangle::lobby {

// Turns reward data into what the views show: a merged list, text keys, picture names, amounts and
// curved paths for flying coins. The functions keep no state of their own; the random generator of
// the flight plan belongs to the caller and advances with each coin planned.
std::vector<RewardData> MergeRewards(const std::vector<RewardData>& rewards) {
  struct Group {
    RewardType type;
    int amount = 0;
    int count = 0;
  };
  std::vector<Group> groups;  // in order of first occurrence
  for (const RewardData& r : rewards) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.type == r.type; });
    if (it == groups.end()) {
      groups.push_back({r.type, r.amount, 1});
    } else {
      it->amount += r.amount;
      ++it->count;
    }
  }
  std::vector<RewardData> merged;
  merged.reserve(groups.size());
  // Two passes put the summed types first: NoAds, Coin 100, Coin 50 becomes Coin 150, NoAds.
  for (const Group& g : groups) {
    if (g.count > 1) merged.push_back({g.type, g.amount});
  }
  for (const Group& g : groups) {
    if (g.count == 1) merged.push_back({g.type, g.amount});
  }
  return merged;
}

std::string RewardNameKey(RewardType type) {
  return "Reward_" + std::string(design_data::RewardTypeName(type));
}

std::string RewardPictureName(RewardType type) {
  return "reward_" + std::string(design_data::RewardTypeName(type));
}

std::string RewardAmountText(const RewardData& reward) {
  if (reward.type == RewardType::NoAds) return {};
  return FormatMoney(reward.amount);
}

std::vector<CoinFlight> PlanCoinFlights(int coins, engine::Vec2 start, engine::Vec2 target, double delay,
                                        std::mt19937& random) {
  // A negative count becomes 0 and gives an empty plan, which also keeps the cast below from
  // wrapping.
  const int n = std::clamp(coins, 0, kCoinEffectMaxCount);
  std::vector<CoinFlight> flights;
  flights.reserve(static_cast<std::size_t>(n));
  // The radius uses the square root of this draw because a disc's area grows with the square of
  // its radius; without it the starts would crowd at the centre.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> spread(-kCoinCurveSpread, kCoinCurveSpread);
  for (int i = 0; i < n; ++i) {
    // A uniform point in the start disc.
    const float radius = kCoinStartRadius * std::sqrt(unit(random));
    const float phi = 2 * std::numbers::pi_v<float> * unit(random);
    engine::Vec2 s = start + engine::Vec2{radius * std::cos(phi), radius * std::sin(phi)};
    engine::Vec2 d = target - s;
    // Signed angle from up (0, 1) to d, in degrees, then used as the bend direction.
    const float degrees = std::atan2(d.x, d.y) * 180.0f / std::numbers::pi_v<float>;
    // For a target straight above, the angle is 0 and the shift runs along x; for one straight to
    // the right it is 90 degrees and the shift runs along y. The sign of r picks the side.
    const float theta = degrees * std::numbers::pi_v<float> / 180.0f;
    const float r = spread(random);
    engine::Vec2 mid = Lerp(s, target, 0.5f);
    engine::Vec2 control = mid - engine::Vec2{std::cos(theta), std::sin(theta)} * r;
    // With a stagger of 0.06, the third coin (i = 2) sets off 0.12 s after `delay`.
    flights.push_back({s, control, target, i * kCoinFlightStagger + delay});
  }
  return flights;
}

}  // namespace croptangle::lobby
