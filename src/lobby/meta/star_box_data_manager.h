// StarBoxDataManager: the star-box table in its order with an id index, the lookups by level and by id, and
// whether a box's rewards were all collected; plus the box-level rules of the star thresholds.
#pragma once

#include <map>
#include <vector>

#include "design_data/spec_star_box.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

using design_data::SpecStarBox;

class StarBoxDataManager {
 public:
  explicit StarBoxDataManager(const player::PlayerDataManager& player) : player_(player) {}

  // Takes the star-box table (at start-up, after the tables are loaded).
  void Init(const std::vector<SpecStarBox>& records);
  // A table update from the server: a known id is updated in place, a new id is appended at the end.
  void RefreshStarBoxData(const std::vector<SpecStarBox>& records);

  // The first record in table order whose level range holds `level`, or null.
  const SpecStarBox* GetSpecByUserLevel(int level) const;
  // The record with id `id`, or null.
  const SpecStarBox* GetSpecData(int id) const;
  // Both the box's harvest history and its pick-game reward are recorded.
  bool DidGetAllReward(int id) const;

  const std::vector<SpecStarBox>& Records() const { return specStarBoxes; }

 private:
  void RebuildIndex();

  const player::PlayerDataManager& player_;
  std::vector<SpecStarBox> specStarBoxes;
  std::map<int, std::size_t> dicSpec;  // id -> position in specStarBoxes
};

// The box level reached with `stars` star-box stars: the number of thresholds at or below it, at least 1.
int BoxLevelFromStars(const SpecStarBox& box, int stars);

}  // namespace croptangle::lobby
