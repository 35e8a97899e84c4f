// The star-box effects a level ball makes after a clear: a small star-box gauge popping out beside the ball
// and counting the box's stars, and a basket under the ball that the gained stars jump into.
#pragma once

#include <functional>
#include <vector>

#include "engine/label.h"
#include "engine/node.h"

namespace croptangle::lobby {

class LevelBall;

// The star-box numbers the ball's effects show, read from the current star box when they are made.
struct BallStarBoxNumbers {
  int starBoxStar = 0;    // the star-box star counter (the clear's stars included)
  int levelFromStars = 1; // the box level those stars reach
  int needFromStars = 0;  // the next threshold of that level
  int storedLevel = 1;    // the box level stored for the box
  int storedNeed = 0;     // the next threshold of the stored level
};

// The star-box picture of a box level ("img_basket_s_on_0{0}"): a wicker basket that grows a little with the
// level, filling `body`.
void DrawStarBoxBasket(engine::Renderer& r, const engine::Rect& body, int boxLevel);

// The star-box gauge beside a ball: it pops out sideways, shows the basket of the box level the stars reach,
// counts "{0}/{1}" from 0 to the star-box stars and goes away 1.7 s after it opened.
class UILevelBallStarBoxGage : public engine::Node {
 public:
  static constexpr float kScale = 0.4f;
  static constexpr double kOpenSeconds = 0.3;
  static constexpr double kCountSecondsPerStar = 0.1;
  static constexpr double kLifeAfterOpen = 1.7;
  // Drawn at full size; the effect shows at kScale.
  static constexpr float kWidth = 560, kHeight = 200;

  UILevelBallStarBoxGage(const BallStarBoxNumbers& numbers, int gainStar);

  const std::string& AmountText() const { return txtAmount->Text(); }
  int ShownBoxLevel() const { return shownLevel_; }
  float GageValue() const { return shown_; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnCreated() override;

 private:
  void Show(int value);

  BallStarBoxNumbers numbers_;
  int _currentGainStar;
  int shownLevel_;
  float shown_ = 0;
  engine::Label* txtAmount = nullptr;
};

// The basket under a ball: after a breath the gained stars, one by one, jump from the ball into it and the
// count "{0}/{1}" rises with each; the basket leaves 2 s after the last star.
class UIStarRecieveBasket : public engine::Node {
 public:
  static constexpr double kStartDelay = 1.0;
  static constexpr double kStarInterval = 0.2;
  static constexpr double kJumpSeconds = 0.5;
  static constexpr double kLifeAfterLast = 2.0;
  static constexpr float kWidth = 220, kHeight = 210;

  UIStarRecieveBasket();
  // `ballLocal`: the ball's centre in this effect's parent.
  void SetLevelBall(engine::Vec2 ballLocal, const BallStarBoxNumbers& numbers, int stars);

  const std::string& AmountText() const { return txtAmount->Text(); }
  int ShownCount() const { return _beforeCount; }
  // Stars still in the air.
  int FlyingStarCount() const { return flying_; }
  // Where the stars land (the basket's mouth), in the parent's units.
  engine::Vec2 DestinationInParent() const;
  void Draw(engine::Renderer& r) override;

 private:
  void Refresh();
  void LaunchStar();

  engine::Label* txtAmount = nullptr;
  engine::Node* uiStarDestination = nullptr;
  engine::Vec2 _levelBall{0, 0};
  int _gainStar = 0;
  int _targetStarAmount = 0;
  int _currentLevel = 1;
  int _beforeCount = 0;
  int flying_ = 0;
};

}  // namespace croptangle::lobby
