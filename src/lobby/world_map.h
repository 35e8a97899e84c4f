// The world map, the lobby's controller: one area at a time in a vertical scroller, the cursor and its
// focusing rules, area switching with the loading overlay, the UI groups that slide out and in, the world map
// UI lock, and the result sequence played when the lobby opens after a level.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/observable.h"
#include "engine/node.h"
#include "engine/scroll_view.h"
#include "lobby/level_ball.h"
#include "lobby/lobby_services.h"
#include "lobby/meta/meta_seams.h"
#include "lobby/world_map_area.h"

namespace croptangle::lobby {

// The vertical scroller of the map.
class UIWorldMapScroller {
 public:
  explicit UIWorldMapScroller(engine::ScrollView& scrollRect) : scrollRect_(scrollRect) {}
  // The normalized position that centres `target` (see ScrollerValueForTarget).
  float ValueFor(const engine::Node& target) const;
  void SetPosTo(const engine::Node& target);
  void ScrollTo(const engine::Node& target);
  engine::ScrollView& ScrollRect() { return scrollRect_; }
  engine::Node& Contents() { return scrollRect_.Content(); }

 private:
  engine::ScrollView& scrollRect_;
  engine::Tween tween_;
};

class WorldMap : public engine::Node, public MetaWorldMap {
 public:
  static constexpr float kDesignWidth = 1080;
  static constexpr float kDesignHeight = 1920;
  // The bar behind the top HUD (it stays while the HUD slides away) and its height.
  static constexpr std::string_view kHudBackingName = "HudBacking";
  static constexpr float kHudBackingHeight = 380;
  // The bar under the map that holds the Play and Harvest buttons; the map's view ends at its upper edge.
  static constexpr std::string_view kBottomBarName = "BottomBar";
  static constexpr float kBottomBarHeight = 280;
  // The lobby's round buttons sit on the top bar, in its left corner under the coin counter: two rows of
  // two cells of this size (cells 0 and 1 on the upper row). The level list's button takes cell 2; the game
  // puts its own buttons in the others.
  static constexpr float kCornerButtonSize = 100;
  static constexpr int kLevelListCell = 2;
  static engine::Vec2 LeftCornerCell(int index);
  // The top bar's right corner, under the star counter: room for one view of this size (the gift of an
  // offer), whose top-left corner is RightCornerOrigin().
  static constexpr float kRightCornerSize = 190;
  static engine::Vec2 RightCornerOrigin();

  explicit WorldMap(std::shared_ptr<const LobbyServices> services);
  ~WorldMap() override;

  // ---- what others read and call ----
  engine::Observable<bool>& IsLockWorldMapUIObservable() { return isLockWorldMapUI; }
  bool IsLockWorldMapUI() const override { return isLockWorldMapUI.Get(); }
  WorldMapArea* CurrentWorldMapArea() const { return currentWorldMapArea; }
  // The ball of `level` in the shown area, or null.
  LevelBall* GetLevelBall(int level) const;
  bool IsThisAreaCleared() const;
  void OnClickChangeWorldMap(int id);
  void OnStarBoxWorkComplete() override;
  void LockWorldMapUI();
  void UnLockWorldMapUI();
  void MoveLevelBallCursor();
  void CheckAutoNextLevelPopUp();
  bool IsInWorldMapViewPort(engine::Vec2 point) const override;
  bool IsInWorldMapViewPort(const engine::Node& node) const;
  void UIMoveOut();
  void UIMoveIn();
  // The bottom UI slides away while a harvest flies (the harvest-start message).
  void OnHarvestStart();

  // The UI groups that slide (the meta game adds its gauge and buttons to them).
  engine::Node& TopUI() { return *uiTopMoveToInOutOfScreen; }
  engine::Node& BottomUI() { return *uiBottomMoveToInOutOfScreen; }
  engine::Node& CoinUI() { return *uiCoinMoveOutScreen; }
  UIWorldMapScroller& Scroller() { return *worldMapScroller; }
  const LobbyServices& Services() const { return *services_; }
  const std::shared_ptr<const LobbyServices>& SharedServices() const { return services_; }
  // True while the result sequence or an area switch is still running (autoplay waits for it).
  bool Busy() const { return busy_ > 0; }
  // The last area number ("MAX_LEVEL" / 60 rounded up).
  int LastAreaId() const;
  // The name on the area ribbon: the area's name and its level range.
  std::string AreaTitle(int id) const;

 protected:
  void OnCreated() override;

 private:
  void ChangeWorldMap(int id);
  void Focus();
  void RunStart();
  void ExcuteLevelComplete();
  void StarBoxStep(int level);
  bool NewCropCheck();
  void OnBallTap(LevelBall& ball);
  void OnNextWorld(int id);
  void PointCursorAt(engine::Node& target, bool animated);
  void SlideGroup(engine::Node& group, float restY, float toY, double seconds);
  // The result sequence's move-out: only the area buttons leave and the bottom buttons take no taps; the
  // counters, the star pass gauge and the Play and Harvest buttons stay on screen, since the ball's stars
  // and the rewards are counted into the HUD.
  void ResultMoveOut();
  void EndBusy(double after);
  void BuildUI();

  std::shared_ptr<const LobbyServices> services_;
  engine::Observable<bool> isLockWorldMapUI{false};
  engine::ScrollView* scroll_ = nullptr;
  std::unique_ptr<UIWorldMapScroller> worldMapScroller;
  engine::Node* worldMapAreaContainer = nullptr;
  engine::Node* uiTopMoveToInOutOfScreen = nullptr;
  engine::Node* uiBottomMoveToInOutOfScreen = nullptr;
  engine::Node* uiCoinMoveOutScreen = nullptr;
  WorldMapArea* currentWorldMapArea = nullptr;
  float topRestY_ = 0, bottomRestY_ = 0, coinRestY_ = 0;
  int busy_ = 0;
};

}  // namespace croptangle::lobby
