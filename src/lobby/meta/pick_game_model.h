// The pick game's rules apart from its drawing: the hidden rewards of a pick-game record with their weights,
// the weighted draw without repeats, the picks of one game, the reveal of the rest, and the grant.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "design_data/spec_pick_game.h"
#include "lobby/meta/crops_type.h"
#include "lobby/meta/meta_seams.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

using design_data::SpecPickGame;

// The highest basket slot index a drawn crop lands in.
inline constexpr int kPickGameMaxPickCount = 8;

struct PickGameItemData {
  RewardType rewardType = RewardType::Null;
  int rewardAmount = 0;
  int rewardRate = 0;  // the record's decimal rate x 10, cut to an integer
  friend bool operator==(const PickGameItemData&, const PickGameItemData&) = default;
};

// Draws a whole number from 0 to `maxInclusive`, uniformly.
using PickGameRandom = std::function<int(int maxInclusive)>;
PickGameRandom MakePickGameRandom(unsigned seed);

class PopUpPickGameViewModel {
 public:
  explicit PopUpPickGameViewModel(PickGameRandom random) : random_(std::move(random)) {}

  void SetData(const SpecPickGame& data);
  // The hidden rewards from the record's lists, in record order (as many as the shortest list holds).
  void CreatePickGameItemData();
  // The rewards still hidden, in record order.
  const std::vector<PickGameItemData>& GetAllRemainRewardDatas() const { return pickGameItemDatas; }
  // Draws one hidden reward by weight and removes it: a whole number a from 0 to the weights' sum, the
  // first reward whose running sum reaches a. None when nothing is hidden any more.
  std::optional<RewardData> GetRewardIndexByRate();

 private:
  PickGameRandom random_;
  std::optional<SpecPickGame> pickGameData;  // a copy: the table may be refreshed during a game
  std::vector<PickGameItemData> pickGameItemDatas;
};

// One pick game: set up -> picking -> ready to collect -> collecting -> done.
class PickGameSession {
 public:
  struct Pick {
    RewardData reward;
    int basketSlot = 0;  // index into the basket's slot pictures
  };
  struct Reveal {
    int viewIndex = 0;
    RewardData reward;
  };

  PickGameSession(PickGameRandom random) : model_(std::move(random)) {}

  // `itemCount` is the number of pick items (and reward views) the popup has. The picks are capped at the
  // rewards the record holds and at the items, so that a short record cannot leave a pick without a reward.
  // `historyID` is the id the grant is recorded under (the star box's id; 0: the record's id).
  void SetData(const SpecPickGame& data, CropsType cropType, int pickCount, int boxLevel, int itemCount,
               int historyID = 0);

  // A tap on pick item `item`: none when no picks are left or the item was already picked.
  std::optional<Pick> TapItem(int item);
  int PickCount() const { return pickCount_; }
  bool CanCollect() const { return pickCount_ == 0 && !collecting_; }
  bool IsPicked(int item) const;
  // The collect button: the views still hidden get the rewards still hidden, in order (while there are
  // rewards). Only once.
  std::vector<Reveal> Collect();
  bool Collecting() const { return collecting_; }

  // The drawn rewards in pick order, and the reward view of each.
  const std::vector<RewardData>& Results() const { return _rewardResultDatas; }
  const std::vector<int>& PickedViews() const { return _uiRewardedItems; }
  int HistoryID() const { return historyID_; }
  int BoxLevel() const { return _boxLevel; }
  CropsType Crop() const { return _cropType; }

 private:
  PopUpPickGameViewModel model_;
  int historyID_ = 0;
  int _pickCount = 0;
  int pickCount_ = 0;
  int _boxLevel = 1;
  CropsType _cropType = CropsType::None;
  int itemCount_ = 0;
  bool collecting_ = false;
  std::vector<RewardData> _rewardResultDatas;
  std::vector<int> _uiRewardedItems;
};

// Grants a finished pick game once: reports the rewards, grants them with the reward popup, records
// `historyID` in the pick-game history, empties the star-box star counter and saves the record, so that the
// grant and its history are stored together. Nothing happens when the history already holds the id.
// Returns whether the rewards were granted.
bool GrantPickGameRewards(player::PlayerDataManager& player, MetaServerReports& server, int historyID,
                          const std::vector<RewardData>& rewards);

}  // namespace croptangle::lobby
