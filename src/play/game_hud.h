// The gauges and counters of the play screen: star gauge (GameStarGageList), in-play coin counter
// (GameBank), phase gauge (GamePhaseGage), the skin background (GameBackground), the pile-top roll
// (GameRandomScroll), the gold praise picture, and the fly layer for coin and star flights.
#pragma once

#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/background_painter.h"
#include "engine/label.h"
#include "engine/node.h"
#include "play/game_tile.h"
#include "puzzle/play_tuning.h"

namespace croptangle::play {

// Icons flying along curves (coins to the counter, stars to the gauge) above everything of the screen.
class FlyLayer final : public engine::Node {
 public:
  enum class Icon { Coin, Star };
  FlyLayer() : Node("FlyLayer") {}
  // Positions in this layer's local space. `bend` pushes the curve's control point off the straight line.
  void Fly(Icon icon, engine::Vec2 from, engine::Vec2 to, engine::Vec2 bend, double delay, double seconds,
           std::function<void()> onArrive);
  int InFlight() const { return static_cast<int>(flights_.size()); }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  struct Flight {
    Icon icon;
    engine::Vec2 from, control, to;
    double delay, seconds, t;
    std::function<void()> onArrive;
  };
  struct Spark {
    engine::Vec2 at;
    double t;
    Icon icon;
  };
  std::vector<Flight> flights_;
  std::vector<Spark> sparks_;
};

class GameStarGageList final : public engine::Node {
 public:
  static constexpr float kMarkWidth = 44;
  GameStarGageList();
  // Hides the gauge for 0; otherwise places the marks where the play's star rule reaches each grade out of
  // `maxGoldCount`. The gauge lights the grade the play would be awarded.
  void SetStar(int maxGoldCount, const puzzle::PlayTuning& tuning);
  // Adds `cnt` experience; `showCount` stars fly from `from` (fly-layer space) to the grade's mark.
  void OnStar(engine::Vec2 from, int cnt, int showCount);
  int ShownExp() const { return exp_; }
  int LitStars() const { return lit_; }
  const std::array<int, 3>& Thresholds() const { return thresholds_; }
  const std::array<float, 3>& MarkPositions() const { return marks_; }
  float BarFraction() const { return fraction_; }
  void SetFlyLayer(FlyLayer* fly) { fly_ = fly; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  puzzle::PlayTuning tuning_;
  int maxGold_ = 0;
  std::array<int, 3> thresholds_{0, 1, 2};
  std::array<float, 3> marks_{};
  std::array<double, 3> markPop_{};
  int exp_ = 0;
  int lit_ = 0;
  float fraction_ = 0;
  float target_ = 0;
  double barDelay_ = 0;
  FlyLayer* fly_ = nullptr;
  std::minstd_rand random_{7};
};

class GameBank final : public engine::Node {
 public:
  GameBank();
  void Init();
  // Adds `cnt` coins; the text counts up after a second; `showCount` coins fly from `from` (fly-layer space).
  void AddCoin(engine::Vec2 from, int cnt, int showCount);
  // Plays the counter's clear animation; `endAniEvent` runs once at its end (EndAni).
  void ClearAniPlay(std::function<void()> endAniEvent);
  void EndAni();
  int nowCoinCnt = 0;
  const std::string& Text() const { return text_; }
  void SetFlyLayer(FlyLayer* fly) { fly_ = fly; }
  std::function<void()> onCoinLoopSound;  // kw_coin_count_loop
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  void SetText(int value);
  engine::Label* label_ = nullptr;
  std::string text_ = "0";
  int shownFrom_ = 0, shownTo_ = 0;
  double countDelay_ = -1, countFraction_ = 1;
  std::function<void()> endAni_;
  double clearAni_ = -1;
  FlyLayer* fly_ = nullptr;
  // Coins still to launch, one per frame.
  struct Pending {
    engine::Vec2 from;
    int left;
    bool sound;
  };
  std::vector<Pending> pending_;
};

class GamePhaseGage final : public engine::Node {
 public:
  GamePhaseGage() : Node("GamePhaseGage") {}
  void SetPhaseCount(int count);
  // Lights `phase`: its point and the line leading to it fade in over 0.5 s.
  void SetPhase(int phase);
  int PhaseCount() const { return static_cast<int>(alpha_.size()); }
  float PointAlpha(int phase) const { return alpha_.at(static_cast<std::size_t>(phase)); }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  std::vector<float> alpha_;
  std::vector<bool> lit_;
};

// The pile-top roll: a strip of pictures (the tile's own first) scrolls and settles on the first one.
class GameRandomScroll final : public engine::Node {
 public:
  GameRandomScroll(const TileArt& art, std::vector<int> pictures, std::function<void()> onEnd);
  float rollingDuration = 1;
  float endDuration = 1;
  float speed = 20;
  bool Ended() const { return ended_; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  const TileArt& art_;
  std::vector<int> pictures_;
  std::function<void()> onEnd_;
  double t_ = 0;
  double offset_ = 0;  // in pictures
  double settleFrom_ = 0;
  bool ended_ = false;
};

// "Perpect" / "Great" / "Good": a praise word rising for one second.
class GamePraise final : public engine::Node {
 public:
  // The text key of the praise for a gold tile's count: the "Perpect" praise for 5, Great for 4, Good for 1
  // to 3.
  static std::string_view WordKeyFor(int goldCount);
  GamePraise(int goldCount, std::string word, engine::TextLanguage language);
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  engine::Label* label_ = nullptr;
  double t_ = 0;
};

}  // namespace croptangle::play
