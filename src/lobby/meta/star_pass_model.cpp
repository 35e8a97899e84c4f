// Star-pass tiers, gauge values and collecting a tier.
#include "lobby/meta/star_pass_model.h"

#include <string>

namespace croptangle::lobby {

const SpecStarPass* CurrentStarPassTier(const std::vector<SpecStarPass>& tiers,
                                        const player::PlayerDataManager& player) {
  for (const SpecStarPass& tier : tiers) {
    if (!player.HasGetStarPassReward(tier.id)) return &tier;
  }
  return tiers.empty() ? nullptr : &tiers.back();
}

StarPassGauge MakeStarPassGauge(const std::vector<SpecStarPass>& tiers,
                                const player::PlayerDataManager& player, int starsInFlight) {
  StarPassGauge g;
  const SpecStarPass* tier = CurrentStarPassTier(tiers, player);
  if (tier == nullptr) return g;
  // The previous goal is that of the tier before this one in table order.
  int prev = 0;
  const std::size_t index = static_cast<std::size_t>(tier - tiers.data());
  if (index > 0) prev = tiers[index - 1].goalAmount;
  g.maximum = tier->goalAmount - prev;
  g.value = player.GetStarAmount() - starsInFlight - prev;
  g.alert = g.value >= g.maximum;
  g.hidden = player.HasGetStarPassReward(tier->id);
  return g;
}

std::string StarPassGaugeText(const StarPassGauge& gauge) {
  return std::to_string(gauge.value) + " / " + std::to_string(gauge.maximum);
}

bool CollectStarPassTier(const SpecStarPass& tier, player::PlayerDataManager& player,
                         MetaServerReports& server, MetaAnalytics& analytics,
                         std::function<void()> onPopupClosed) {
  if (player.HasGetStarPassReward(tier.id)) return false;
  player.SaveGetStarPassReward(tier.id);
  const std::vector<RewardData> rewards = tier.GetRewardDatas();
  server.StarPass(rewards, player.GetCoinAmount(), tier.id);
  if (rewards.empty()) {
    // A tier without rewards opens no popup; the sequence waiting on it goes on at once.
    if (onPopupClosed) onPopupClosed();
  } else {
    player.GetReward(rewards, player::EarnedBy::StarPass, true, std::move(onPopupClosed));
  }
  analytics.StarBonus(tier.id);
  player.SaveData();
  return true;
}

}  // namespace croptangle::lobby
