// The calls the world map makes outward into the farming meta game (star box, star pass, farm, new-crop
// popup), as one interface the meta game implements, with a default that shows nothing and completes at once.
//
// Who calls what, and when:
//   WorldMap created  -> OnWorldMapCreated(map)       (attach the star pass gauge, harvest button... to the
//                                                      map's UI groups: TopUI(), BottomUI(), CoinUI())
//   area view built   -> OnAreaShown(area)            (farm fields and the star box view of that area)
//   area view removed -> OnAreaHidden(area)           (before its nodes are destroyed)
//   lobby start       -> StarBoxOnStart(), StarPassOnStart(first), then ExcuteFirstRunning() or the result
//                        sequence: PlayStarObtainEffect(...) -> ExcuteLevelSuccess(done) / ExcuteLevelFail()
//   star box done     -> the meta game calls WorldMap::OnStarBoxWorkComplete() (or runs `done`, which does)
//   area switch       -> ChangeWorldMapArea() one frame after the loading overlay shows
//   harvest started   -> the meta game calls WorldMap::OnHarvestStart() (the bottom UI slides away)
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "design_data/spec_farm.h"
#include "lobby/level_ball_effects.h"

namespace croptangle::engine {
class Node;
}

namespace croptangle::lobby {

class LevelBall;
class WorldMap;
class WorldMapArea;

// A star box as the world map needs to know it: its record id and inclusive level range.
struct StarBoxRange {
  int id = 0;
  int startLevel = 0;
  int endLevel = 0;
};

class ILobbyMetaHooks {
 public:
  virtual ~ILobbyMetaHooks() = default;

  // ---- the lobby and its areas ----
  virtual void OnWorldMapCreated(WorldMap& map) = 0;
  virtual void OnAreaShown(WorldMapArea& area) = 0;
  virtual void OnAreaHidden(WorldMapArea& area) = 0;

  // ---- star box data ----
  // The star box whose level range holds `level`, or none.
  virtual std::optional<StarBoxRange> GetSpecByUserLevel(int level) const = 0;
  // Both the star-box harvest and the pick-game reward of that box are recorded.
  virtual bool DidGetAllReward(int starBoxId) const = 0;

  // ---- star box view manager ----
  virtual void StarBoxOnStart() = 0;
  // The star box in progress for the player, or none.
  virtual std::optional<StarBoxRange> GetCurrentStarBox() const = 0;
  // The current star box's view in the shown area (what cursor and scroller aim at), or null.
  virtual engine::Node* GetCurrentStarBoxView() = 0;
  virtual void ExcuteFirstRunning() = 0;
  // Runs the star box's reward sequence; `done` must be called once when it ends (it runs
  // WorldMap::OnStarBoxWorkComplete).
  virtual void ExcuteLevelSuccess(std::function<void()> done) = 0;
  virtual void ExcuteLevelFail() = 0;
  virtual void ShowCurrentStarBox() = 0;
  // The current star box's numbers for a level ball's star-box effects, or none without a current box.
  virtual std::optional<BallStarBoxNumbers> CurrentStarBoxNumbers() const = 0;

  // ---- star pass gauge ----
  virtual void StarPassOnStart(bool isFirstSession) = 0;
  // The gained stars fly from the ball into the gauge; `complete` must be called once afterwards.
  virtual void PlayStarObtainEffect(LevelBall& ball, int gainStar, std::function<void()> complete) = 0;

  // ---- farm ----
  // The farm record whose level range holds `level`, or null. Valid while the tables are unchanged.
  virtual const design_data::SpecFarm* GetFarmByLevel(int level) const = 0;
  virtual void ChangeWorldMapArea() = 0;
  // Opens the new-crop popup for a crop kind; `onClose` runs when it closes. False when no popup opened
  // (then `onClose` is not called).
  virtual bool OpenNewCropPopup(int cropsType, std::function<void()> onClose) = 0;
};

// The default before the meta game exists: no star box, no star pass, no farm views and no new-crop popup;
// every sequence completes at once. Farm records for the balls' crop icons come from the farm table given.
class DefaultLobbyMetaHooks : public ILobbyMetaHooks {
 public:
  // `farms` (may be null: no crops) must outlive the hooks.
  explicit DefaultLobbyMetaHooks(const std::vector<design_data::SpecFarm>* farms = nullptr) : farms_(farms) {}

  void OnWorldMapCreated(WorldMap& map) override;
  void OnAreaShown(WorldMapArea& area) override;
  void OnAreaHidden(WorldMapArea& area) override;
  std::optional<StarBoxRange> GetSpecByUserLevel(int level) const override;
  bool DidGetAllReward(int starBoxId) const override;
  void StarBoxOnStart() override;
  std::optional<StarBoxRange> GetCurrentStarBox() const override;
  engine::Node* GetCurrentStarBoxView() override { return nullptr; }
  void ExcuteFirstRunning() override;
  void ExcuteLevelSuccess(std::function<void()> done) override;
  void ExcuteLevelFail() override;
  void ShowCurrentStarBox() override;
  std::optional<BallStarBoxNumbers> CurrentStarBoxNumbers() const override { return std::nullopt; }
  void StarPassOnStart(bool isFirstSession) override;
  void PlayStarObtainEffect(LevelBall& ball, int gainStar, std::function<void()> complete) override;
  const design_data::SpecFarm* GetFarmByLevel(int level) const override;
  void ChangeWorldMapArea() override;
  bool OpenNewCropPopup(int cropsType, std::function<void()> onClose) override;

 private:
  const std::vector<design_data::SpecFarm>* farms_;
};

// The farm record of `farms` whose inclusive level range holds `level`; the first such row; null for none.
const design_data::SpecFarm* FindFarmByLevel(const std::vector<design_data::SpecFarm>& farms, int level);

}  // namespace croptangle::lobby
