// One area of the world map: its generated background with the winding road, 60 level balls in stages of
// ten, the cursor, the coming-soon flag after the last level, and the previous- and next-world buttons.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/level_ball.h"
#include "lobby/lobby_art.h"

namespace croptangle::lobby {

struct LobbyServices;

// The cursor marking the level to play next.
class LevelBallCursor : public engine::Node {
 public:
  LevelBallCursor();
  // Puts the cursor on `target` at once (re-parented under the target's parent, raised by half its height).
  void SetPos(engine::Node& target);
  // Jumps there, with the move sound; nothing when `target` is already the one pointed at.
  void MoveTo(engine::Node& target, const LobbyServices& services);
  engine::Node* CurrentTransform() const { return currentTransform; }

 protected:
  void OnCreated() override;

 private:
  static constexpr float kBobHeight = 16;
  engine::Vec2 SpotOn(const engine::Node& target) const;
  engine::Node* currentTransform = nullptr;
  engine::Node* pin_ = nullptr;
};

// A stage: ten consecutive balls, ball i holding level startLevel + i.
struct Stage {
  int startLevel = 1;
  std::vector<LevelBall*> levelBalls;
};

class WorldMapArea : public engine::Node {
 public:
  static constexpr int kStages = 6;
  static constexpr int kBallsPerStage = 10;
  static constexpr float kBallSpacing = 168;
  // Room under the first ball for the previous-world sign, clear of the bottom buttons at the lowest scroll.
  static constexpr float kBottomMargin = 600;
  // Room over the last ball for the coming-soon sign and flag: the scroller centres its target, so the flag
  // needs half a screen above it to sit at the centre, clear of the top bar, when the area is cleared.
  static constexpr float kTopMargin = 1160;
  static constexpr float kWidth = 1080;

  WorldMapArea(int areaId, const LobbyServices& services);

  int AreaID() const { return areaID; }
  // The ball of `level`, or null when this area has none.
  LevelBall* GetLevelBall(int level) const;
  const std::vector<Stage>& Stages() const { return stages; }
  const std::map<int, LevelBall*>& Balls() const { return balls_; }
  LevelBallCursor& Cursor() { return *levelBallCursor; }
  engine::Node& ComingSoonFlag() { return *uiComingSoonFlag; }
  // The "coming soon" sign over the flag, shown only in the area that holds the last level.
  engine::Node& ComingSoonSign() { return *comingSoonSign_; }
  engine::Button& NextWorldButton() { return *uiBtnNextWorld; }
  engine::Button& PrevWorldButton() { return *uiBtnPrevWorld; }
  // The node the balls, cursor and flag live in (content coordinates, top-left origin).
  engine::Node& Track() { return *track_; }
  // Ball centre of index i (0..59) of area `areaId` in content coordinates.
  static engine::Vec2 BallSpot(int areaId, int index);
  static float ContentHeight();

  // Wiring by the world map.
  std::function<void(LevelBall&)> onBallTap;
  std::function<void(int areaId)> onNextWorld;
  std::function<void(int areaId)> onPrevWorld;
  std::function<bool(const engine::Node&)> isInViewport;

 protected:
  void OnCreated() override;

 private:
  const LobbyServices& services_;
  int areaID;
  engine::Node* track_ = nullptr;
  LevelBallCursor* levelBallCursor = nullptr;
  std::vector<Stage> stages;
  engine::Node* uiComingSoonFlag = nullptr;
  engine::Node* comingSoonSign_ = nullptr;
  engine::Button* uiBtnNextWorld = nullptr;
  engine::Button* uiBtnPrevWorld = nullptr;
  std::map<int, LevelBall*> balls_;
};

}  // namespace croptangle::lobby
