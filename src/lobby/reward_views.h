// The small reward views of the lobby: the player's stars (UIUserStar), a reward in a list (RewardUI), a
// flying currency icon with its three motions (CurrencyObject), a star flying to a counter (UIFxIconStar) and
// the coins flying to where they are spent (CoinSpendCoinTweenEffect).
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/lifetime.h"
#include "design_data/reward_type.h"
#include "engine/label.h"
#include "engine/node.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}
namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::lobby {

// The player's total stars in money format beside a star, read when it starts.
class UIUserStar : public engine::Node {
 public:
  explicit UIUserStar(const player::PlayerDataManager& player);
  const std::string& Text() const { return txtUserStar->Text(); }

 protected:
  void OnCreated() override;

 private:
  const player::PlayerDataManager& player_;
  engine::Label* txtUserStar = nullptr;
};

// A reward in a list: its picture, its name and its amount (none for NoAds).
class RewardUI : public engine::Node {
 public:
  static constexpr float kWidth = 150, kHeight = 170;
  // `texts` gives the display names (null: the text keys show).
  explicit RewardUI(const design_data::LocalizingStringManager* texts);
  // `activeBackground` has no effect: the view always shows its card.
  void SetData(const design_data::RewardData& reward, bool activeBackground);
  void Draw(engine::Renderer& r) override;

  engine::Label* icon = nullptr;
  engine::Label* textName = nullptr;
  engine::Label* textAmount = nullptr;

 private:
  const design_data::LocalizingStringManager* texts_;
};

// A flying currency icon (a coin or a star, drawn by `draw`). Each motion ends by hiding the icon and calling
// the end callback; positions are in the parent's units.
class CurrencyObject : public engine::Node {
 public:
  enum class Kind { Coin, Star };
  static constexpr float radius = 60;  // how far the burst of a spread move throws the icon
  static constexpr double moveDuration = 0.8;
  static constexpr double spreadDuration = 0.3;
  static constexpr double kCurvedMoveSeconds = 1.0;
  static constexpr double kFadeSeconds = 0.5;

  CurrencyObject(Kind kind, unsigned seed);

  // (a) From `start` to `end` in 1 s along the quadratic curve through start + `curveOffset`.
  void CurvedMove(engine::Vec2 start, engine::Vec2 end, engine::Vec2 curveOffset, std::function<void()> onEnd);
  // (b) Turns white, spins from a random turn, bursts within +-radius of `start`, then flies to `end` in
  // 1.0-1.1 x moveDuration, fading out over the last part of the flight.
  void SpreadMove(engine::Vec2 start, engine::Vec2 end, std::function<void()> onEnd);
  // (c) The burst bends through the point `radius` below the start; the flight starts `delay` + 0.1 s later,
  // takes moveDuration without spinning, shrinks the icon to 0.4 and fades.
  void DelayedSpreadMove(engine::Vec2 start, engine::Vec2 end, double delay, std::function<void()> onEnd);

  bool Moving() const { return moving_; }
  void Draw(engine::Renderer& r) override;

 private:
  void Start(engine::Vec2 start);
  void End(const std::function<void()>& onEnd);
  void Fly(engine::Vec2 end, double seconds, bool spin, float endScale, std::function<void()> onEnd);

  Kind kind_;
  std::mt19937 random_;
  bool moving_ = false;
};

// A star flying in 0.8 s (ease in-sine) along a curve through a point beside the start at half height, then
// calling `onComplete` and removing itself.
class UIFxIconStar : public engine::Node {
 public:
  static constexpr double kSeconds = 0.8;
  static constexpr float kSideReach = 200;  // how far aside of the start the curve may bend

  explicit UIFxIconStar(unsigned seed);
  // `start` and `end` in the parent's units.
  void Do(engine::Vec2 start, engine::Vec2 end, std::function<void()> onComplete);
  void Draw(engine::Renderer& r) override;

 private:
  std::mt19937 random_;
};

// A few coins flying from their starting places to a target when coins are spent. Play shows the effect,
// waits one frame, sends the coins to the target one after the other, waits a moment after the last has
// arrived and completes; the coins then go back to their starting places and the effect hides. Positions are
// in this node's units.
class CoinSpendCoinTweenEffect : public engine::Node {
 public:
  static constexpr int kCoinCount = 5;
  static constexpr double kFlightSeconds = 0.25;
  static constexpr double kCoinGapSeconds = 0.02;
  static constexpr double kSettleSeconds = 0.25;
  // From the start of Play to its completion, the frame it waits aside.
  static constexpr double kPlaySeconds = (kCoinCount - 1) * kCoinGapSeconds + kFlightSeconds + kSettleSeconds;

  CoinSpendCoinTweenEffect();
  // The coins start around `from` (a small heap) and fly to `target`.
  void SetPlaces(engine::Vec2 from, engine::Vec2 target);
  // Runs the flights; `onComplete` gets `returnExpectValue` unless the effect was stopped first or `owner`
  // ended. Called at each coin's start and at each arrival (with the number of coins arrived so far).
  void Play(bool returnExpectValue, std::function<void(bool)> onComplete, engine::LifetimeRef owner = {});
  // Ends a running play without completing it: the coins go back and the effect hides.
  void Stop();
  bool IsPlaying() const { return playing_; }
  const std::vector<engine::Node*>& Coins() const { return coins_; }

  std::function<void()> onCoinStart;
  std::function<void(int arrived)> onCoinArrive;

 private:
  void Reset();

  std::vector<engine::Node*> coins_;
  std::vector<engine::Vec2> places_;
  engine::Vec2 target_;
  engine::Lifetime run_;
  bool playing_ = false;
};

}  // namespace croptangle::lobby
