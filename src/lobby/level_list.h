// The level list popup: every level in the level index's order in a scrolling list whose few rows are
// re-bound as it scrolls, each row with its ball, best stars, lock state and play button; and the round
// world-map button that opens it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/scroll_view.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_services.h"
#include "lobby/world_map_rules.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

class ButtonPlayGame;

// One row: the level's ball with its number ("007"), three star slots, the crop of its farm, a lock panel
// (the level cannot be played yet) or an unlock panel, and the play button.
class LevelBallScrollItem : public engine::Node {
 public:
  static constexpr float kHeight = 150;

  LevelBallScrollItem(std::shared_ptr<const LobbyServices> services, float width,
                      std::function<bool()> isWorldMapUILocked);
  // Shows `gid` as the record has it now.
  void SetLevel(int gid);
  int Level() const { return level_; }
  LevelBallState BallState() const { return state_; }

  engine::Label* txtLevel = nullptr;
  engine::Node* goLock = nullptr;
  engine::Node* goUnlock = nullptr;
  std::vector<StarIcon*> goStarIcons;
  engine::Label* iconCrop = nullptr;
  ButtonPlayGame* buttonPlayGame = nullptr;

 private:
  std::shared_ptr<const LobbyServices> services_;
  engine::Node* ball_ = nullptr;
  engine::Node* padlock_ = nullptr;
  int level_ = 0;
  LevelBallState state_ = LevelBallState::Lock;
};

// The scrolling list. Only as many rows exist as fit the view plus one; row k of the pool shows the levels
// at positions k, k + pool size, ... and is re-bound when the scroll brings a new one of them into view.
class LevelBallScroll : public engine::ScrollView {
 public:
  static constexpr float kRowGap = 14;
  static constexpr float kPadding = 12;
  static constexpr float kPitch = LevelBallScrollItem::kHeight + kRowGap;

  LevelBallScroll(std::shared_ptr<const LobbyServices> services, engine::Vec2 size,
                  std::function<bool()> isWorldMapUILocked);
  // The levels to list, in order; the content grows to hold them all and the rows are bound afresh.
  void SetLevels(std::vector<int> gids);
  const std::vector<int>& Levels() const { return gids_; }
  // Binds every row in view again (the record may have changed).
  void Refresh();
  // Scrolls so that the row of `gid` (or of the first listed level above it, or the last one) sits in the
  // middle of the view, as far as the ends allow.
  void ScrollToLevel(int gid);
  // The row now showing `gid`, or null when that level is out of view.
  LevelBallScrollItem* RowOf(int gid) const;
  // The row pool (inactive rows show nothing).
  const std::vector<LevelBallScrollItem*>& Rows() const { return rows_; }

 protected:
  void OnUpdate(double dt) override;

 private:
  void Bind(bool force);

  std::shared_ptr<const LobbyServices> services_;
  std::vector<int> gids_;
  std::vector<LevelBallScrollItem*> rows_;
  int boundFirst_ = -1;
};

// E_Popup::PopupLevelList.
class PopupLevelList : public shell::FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{940, 1560};

  PopupLevelList(std::shared_ptr<const LobbyServices> services, std::function<bool()> isWorldMapUILocked);
  LevelBallScroll& Scroll() { return *levelBallScroll; }

  // Lists the level index afresh and scrolls to the next level to play.
  void OnPopupOpen() override;
  void OnPopupShow() override;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  std::shared_ptr<const LobbyServices> services_;
  std::function<bool()> isWorldMapUILocked_;
  LevelBallScroll* levelBallScroll = nullptr;
};

// The round button of the world map that opens the level list (unless it is already on top).
class UILevelListButton : public engine::Button {
 public:
  static constexpr float kDiameter = 136;
  explicit UILevelListButton(std::shared_ptr<const LobbyServices> services);
  void DrawOver(engine::Renderer& r) override;
  bool HitTest(engine::Vec2 local) const override;

 private:
  std::shared_ptr<const LobbyServices> services_;
};

// The popup template of the level list; `isWorldMapUILocked` tells whether the shown world map's UI is
// locked (null or no map: never).
void RegisterLevelListPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                            std::function<bool()> isWorldMapUILocked);

}  // namespace croptangle::lobby
