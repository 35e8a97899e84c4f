// A level ball of the world map: its state (locked, playable, finished with three stars), best stars, the
// crop icon of its farm, the star animation after a clear, and taps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design_data/spec_farm.h"
#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/level_ball_effects.h"
#include "lobby/lobby_art.h"
#include "lobby/world_map_rules.h"

namespace croptangle::lobby {

struct LobbyServices;

// The face of a level ball in a state (grey locked, orange playable, green finished), centred on `centre`;
// the world map's balls and the level list's rows share it.
void DrawLevelBallFace(engine::Renderer& r, engine::Vec2 centre, float radius, LevelBallState state);

class LevelBall : public engine::Node {
 public:
  static constexpr float kDiameter = 132;
  // Balls left of this x (map units) open their effects to the right, the others to the left.
  static constexpr float kEffectSideSplit = 540;

  explicit LevelBall(const LobbyServices& services);

  int Level() const { return level; }
  // Stores the level, finds its farm, relabels, evaluates the state and shows the stars at once.
  void SetLevel(int newLevel);
  // Re-evaluates the state from the record.
  void UnLock();
  // The locked look without re-evaluating (the level after an uncollected star box).
  void ForceLock();
  // After a clear: the star animation when the ball is the one just played, gained stars and is in view;
  // else the stars at once.
  void OnLevelSuccess(int gainStar);
  void ShowStarsWithoutAnimation(int stars);
  // The crop badge sits at the ball's lower right, or its lower left (`left`), away from the ball below; the
  // padlock of a locked ball on the other side.
  void SetCropBadgeSide(bool left);
  // The star-box gauge popping out beside the ball with the box's stars; null without a current star box.
  UILevelBallStarBoxGage* ShowStarBoxGage(int gainStar);
  // The gained stars jumping into a basket under the ball; only while a current star box exists (else null).
  UIStarRecieveBasket* PlayStarIntoBasket(int star);

  LevelBallState CurrentState() const { return currentState; }
  bool IsLock() const { return isLock; }
  bool IsLockBy3star() const { return isLockBy3star; }
  const design_data::SpecFarm* ConnectedFarm() const { return connectedFarm; }
  // The crop icon key of the current state ("LevelBall_CropIcon_Corn_Step2"), empty without a farm.
  const std::string& CropIconKeyShown() const { return cropKey_; }
  // Stars shown (icons active).
  int ShownStarCount() const;
  bool StarAnimationPlaying() const { return animating_; }

  // Set by the area: a tap that passed the ball's own checks, and whether the ball is in view.
  std::function<void(LevelBall&)> onTap;
  std::function<bool(const engine::Node&)> isInViewport;

  void Draw(engine::Renderer& r) override;
  void OnClick(const engine::PointerEvent& e) override;
  bool HitTest(engine::Vec2 local) const override;

  // Visual parts (named as the screen's parts).
  engine::Label* txtLevel = nullptr;
  engine::Node* goLock = nullptr;
  engine::Node* goActive = nullptr;
  engine::Node* goCompleteWith3Star = nullptr;
  engine::Node* goStarPointContainer = nullptr;
  std::vector<StarIcon*> goStarIcons;
  std::vector<engine::Label*> iconCrops;

 protected:
  void OnCreated() override;

 private:
  // The first of `boxes` (rectangles in the parent) that keeps clear of every other ball's room (the ball,
  // its stars above and its badge below) and of `taken`, inside the map's width; the one covering the least when none does.
  std::size_t ClearOfBalls(const std::vector<engine::Rect>& boxes, const std::vector<engine::Rect>& taken) const;
  void ApplyState(LevelBallState state);
  void StopStarAnimation();

  const LobbyServices& services_;
  int level = 0;
  bool isLock = true;
  bool isLockBy3star = false;
  const design_data::SpecFarm* connectedFarm = nullptr;
  LevelBallState currentState = LevelBallState::Lock;
  std::string cropKey_;
  bool animating_ = false;
  std::vector<engine::Scheduler::Id> starTimers_;
  engine::ClickGuard guard_;
};

}  // namespace croptangle::lobby
