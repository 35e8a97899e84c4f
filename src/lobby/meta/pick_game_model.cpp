// The pick game's weighted draw, its picks and reveal, and the grant.
#include "lobby/meta/pick_game_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "puzzle/random_source.h"

namespace croptangle::lobby {

// The generator is held by a shared pointer because std::function copies its target: copies of the
// returned function then advance one common sequence instead of each replaying it from the same
// state.
PickGameRandom MakePickGameRandom(unsigned seed) {
  // The project's portable source: the standard distributions draw differently in each standard library,
  // and one seed must give the same picks on every build.
  auto engine = std::make_shared<puzzle::Xoshiro256RandomSource>(seed);
  return [engine](int maxInclusive) {
    // With no range to draw from the answer is 0, and the generator does not advance.
    if (maxInclusive <= 0) return 0;
    return engine->Below(maxInclusive + 1);
  };
}

// The record is copied before the list is built, since the build reads only the copy. Rewards left
// from an earlier game are discarded.
void PopUpPickGameViewModel::SetData(const SpecPickGame& data) {
  pickGameData = data;
  CreatePickGameItemData();
}

void PopUpPickGameViewModel::CreatePickGameItemData() {
  pickGameItemDatas.clear();
  if (!pickGameData) return;
  const auto& types = pickGameData->RewardTypes();
  const auto& counts = pickGameData->RewardCounts();
  const auto& rates = pickGameData->RewardRates();
  const std::size_t n = std::min({types.size(), counts.size(), rates.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // The tables write weights with one decimal; the small nudge keeps 0.3 (0.29999...) at 3.
    int weight = static_cast<int>(std::floor(static_cast<double>(rates[i]) * 10.0 + 1e-4));
    // A negative rate becomes weight 0, so the running sum in the draw never falls.
    pickGameItemDatas.push_back({types[i], counts[i], std::max(0, weight)});
  }
}

// With weights 3, 5 and 2 the sum is 10 and a is one of 0 to 10: 0 to 3 choose the first reward, 4
// to 8 the second, 9 and 10 the third. The next draw uses the sum of the rewards that remain.
std::optional<RewardData> PopUpPickGameViewModel::GetRewardIndexByRate() {
  if (pickGameItemDatas.empty()) return std::nullopt;
  long long total = 0;
  for (const auto& item : pickGameItemDatas) total += item.rewardRate;
  const int a = random_(static_cast<int>(std::min<long long>(total, INT32_MAX)));
  long long running = 0;
  // Starting at the last reward keeps the index valid even if the random function returns more
  // than the sum.
  std::size_t chosen = pickGameItemDatas.size() - 1;
  for (std::size_t i = 0; i < pickGameItemDatas.size(); ++i) {
    running += pickGameItemDatas[i].rewardRate;
    if (running >= a) {
      chosen = i;
      break;
    }
  }
  RewardData reward{pickGameItemDatas[chosen].rewardType, pickGameItemDatas[chosen].rewardAmount};
  // The reward was copied out above, because erasing destroys its entry; the others keep their
  // record order, which Collect() relies on.
  pickGameItemDatas.erase(pickGameItemDatas.begin() + static_cast<std::ptrdiff_t>(chosen));
  return reward;
}

void PickGameSession::SetData(const SpecPickGame& data, CropsType cropType, int pickCount, int boxLevel,
                              int itemCount, int historyID) {
  model_.SetData(data);
  historyID_ = historyID > 0 ? historyID : data.id;
  _cropType = cropType;
  _boxLevel = boxLevel;
  itemCount_ = std::max(0, itemCount);
  const int rewards = static_cast<int>(model_.GetAllRemainRewardDatas().size());
  // This needs the model filled first, as it counts its rewards. Asking for 8 picks with 5 rewards
  // and 6 items gives 5. A result of 0 makes the game collectable at once.
  _pickCount = std::max(0, std::min({pickCount, rewards, itemCount_}));
  pickCount_ = _pickCount;
  collecting_ = false;
  _rewardResultDatas.clear();
  _uiRewardedItems.clear();
}

bool PickGameSession::IsPicked(int item) const {
  return std::find(_uiRewardedItems.begin(), _uiRewardedItems.end(), item) != _uiRewardedItems.end();
}

std::optional<PickGameSession::Pick> PickGameSession::TapItem(int item) {
  // The tap is checked before the draw, so a refused one neither uses up a reward nor lowers the
  // pick count.
  if (pickCount_ <= 0 || collecting_ || item < 0 || item >= itemCount_ || IsPicked(item)) return std::nullopt;
  auto reward = model_.GetRewardIndexByRate();
  if (!reward) return std::nullopt;
  --pickCount_;
  Pick pick;
  pick.reward = *reward;
  // The slot is read before the reward is stored: the first pick gets slot 0, the second slot 1,
  // and later ones stop at the cap.
  pick.basketSlot = std::min(static_cast<int>(_rewardResultDatas.size()), kPickGameMaxPickCount);
  _rewardResultDatas.push_back(*reward);
  _uiRewardedItems.push_back(item);
  return pick;
}

std::vector<PickGameSession::Reveal> PickGameSession::Collect() {
  std::vector<Reveal> out;
  if (!CanCollect()) return out;
  // From here on further taps and a second Collect() are refused.
  collecting_ = true;
  const auto& rest = model_.GetAllRemainRewardDatas();
  std::size_t next = 0;
  // With 6 items, views 1 and 4 picked and 4 rewards left, views 0, 2, 3 and 5 receive them in
  // that order.
  for (int view = 0; view < itemCount_ && next < rest.size(); ++view) {
    if (IsPicked(view)) continue;
    out.push_back({view, {rest[next].rewardType, rest[next].rewardAmount}});
    ++next;
  }
  return out;
}

bool GrantPickGameRewards(player::PlayerDataManager& player, MetaServerReports& server, int historyID,
                          const std::vector<RewardData>& rewards) {
  // Checked before anything else, so a repeated call sends no second report and spends no stars.
  if (player.DidGetPickGameReward(historyID)) return false;
  server.PickGame(rewards);
  player.GetReward(rewards, player::EarnedBy::PickGame, true);
  player.SavePickGameRewardHistory(historyID);
  player.SpendStarBoxStar(player.GetStarBoxStarAmount());
  player.SaveData();
  return true;
}

}  // namespace croptangle::lobby
