// The always-visible counters of the lobby: coins (with the shop button, the count-up, the flying coins and
// the harvest of crops out of sight flying in) and stars, and the star messages of the message bus.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_services.h"
#include "lobby/meta/crops_type.h"

namespace croptangle::lobby {

class LevelBall;
class HarvestCropIcon;

// ---- messages of the message bus ----
struct ChangeUserStarMessage {
  int userStarAmount = 0;
  int currentLevel = 0;
};
struct GainStarMessage {
  int currentLevel = 0;
  int starAmount = 0;
};
struct GainStarMessageWithLevelBall {
  LevelBall* currentLevelBall = nullptr;
  int starAmount = 0;
  int Level() const;
};

// A counter label that follows the player's coins.
class CoinText : public engine::Label {
 public:
  explicit CoinText(const LobbyServices& services);
  void SyncText();
  bool isAutoText = true;

 protected:
  void OnCreated() override;

 private:
  const LobbyServices& services_;
};

// The harvest of crops out of sight (farms of other areas, fields scrolled away): crop icons come in from
// the screen's edge along a few paths and jump into the coin icon, each reporting its arrival with
// HarvestCropArriveAtTopMessage; the effect hides when all have arrived. Paths are in design units (the
// 1080 x 1920 screen, y down).
class HarvestUnvisibleCropsAnimation : public engine::Node {
 public:
  static constexpr int kPathCount = 4;
  static constexpr float kSpeed = 1536;     // design units per second along a path
  static constexpr float kJumpWithin = 38;  // the jump starts this close to the last point's height
  static constexpr float kJumpHeight = 70;
  static constexpr double kJumpSeconds = 0.3;

  // `target` gives the coin icon's centre in design units when asked (it may slide meanwhile).
  HarvestUnvisibleCropsAnimation(engine::MessageBus* bus, std::function<engine::Vec2()> target);
  // Starts every path with a random kind of `crops`; returns the icons launched (none for an empty list).
  int Play(const std::vector<CropsType>& crops);
  // Icons still on their way.
  int RunningCount() const;
  // Path `slot` from the screen's edge to below the coin icon at `target`.
  static std::vector<engine::Vec2> PathPoints(int slot, engine::Vec2 target);
  const std::vector<HarvestCropIcon*>& Icons() const { return icons_; }

 protected:
  void OnUpdate(double dt) override;

 private:
  struct Slot {
    std::vector<engine::Vec2> points;  // design units
    float travelled = 0;
    bool running = false;
    bool jumping = false;
    double jumpTime = 0;
    engine::Vec2 jumpFrom;
  };
  void Place(int slot, engine::Vec2 design);
  void Arrive(int slot);

  engine::MessageBus* bus_;
  std::function<engine::Vec2()> target_;
  std::vector<HarvestCropIcon*> icons_;
  std::vector<Slot> slots_;
  std::mt19937 random_{20250712u};
};

class CoinMainUI : public engine::Node {
 public:
  static constexpr int coinEffectMaxCount = 20;
  static constexpr double kCoinUIMoveInSeconds = 0.5;

  explicit CoinMainUI(const LobbyServices& services);

  void SyncText();
  void SetCoinCount(long long coin);
  // Shows `amount` more than the display shows now (the real coins are not touched).
  void AddCoinOnlyUpdateDisplay(int amount);
  // Flying coins from a viewport point (0-1, y up) into the coin icon, then the count-up to the real coins.
  void PlayEffect(int coinCount, engine::Vec2 startViewport, double delay);
  // Coins being spent: the counter is drawn over popups and shows `shown` (the real coins are not touched)
  // while `during` lives or until EndSpendDisplay; it then shows the real coins at the screen's layer.
  void ShowSpendDisplay(long long shown, engine::LifetimeRef during);
  void EndSpendDisplay();
  bool IsShowingSpend() const { return spending_; }
  // Over popups (true) or at the scene's level; ignored while coins fly.
  void SetLayer(bool isOverlap);
  void HideLayer();
  void SetActiveUI(bool isActive);
  // Slides the coin group back to its place when it was moved off screen (the world map's UIMoveOut after
  // a first clear), so that coins given by a popup fly to a counter on screen.
  void CoinUIMoveIn();
  // The off-screen harvest effect with `crops`; returns the number of icons launched.
  int PlayHarvestUnvisibleCrops(const std::vector<CropsType>& crops);
  HarvestUnvisibleCropsAnimation& HarvestUnvisibleCrops() { return *harvestUnvisibleCropsAnimation; }
  engine::Node& GetCoinIConTransform() { return *coinEffectTarget; }
  // The coin icon's centre in design units.
  engine::Vec2 GetCoinIconScreenPoint() const;
  bool IsPlayingAnimation() const { return isPlayingAnimation; }
  int RemainCoinEffectCount() const { return remainCoinEffectCount; }
  // The number the counter shows now.
  long long ShownCoins() const;
  // Flying coins now in the air.
  int FlyingCoinCount() const;
  engine::Button& ShopButton() { return *btnShop; }

 protected:
  void OnCreated() override;
  void OnUpdate(double dt) override;

 private:
  void ResetLayer();

  const LobbyServices& services_;
  engine::Canvas* coinCanvas = nullptr;
  engine::Node* coinUIObj = nullptr;
  CoinText* coinText = nullptr;
  CoinIcon* coinEffectTarget = nullptr;
  engine::Button* btnShop = nullptr;
  engine::Node* flyLayer_ = nullptr;
  HarvestUnvisibleCropsAnimation* harvestUnvisibleCropsAnimation = nullptr;
  // The group that slides the counter off screen (its parent) and that group's place on screen.
  engine::Node* uiCoinMoveOutScreen = nullptr;
  engine::Vec2 coinUIRestPosition_;
  std::vector<CoinIcon*> pool_;  // made in advance: as many as the cap
  bool isPlayingAnimation = false;
  int remainCoinEffectCount = 0;
  engine::Tween countUp_;
  std::mt19937 random_{20240613u};
  std::vector<engine::Scheduler::Id> timers_;
  bool spending_ = false;
  engine::LifetimeRef spendDuring_;
};

// A counter label that follows the player's stars.
class StarText : public engine::Node {
 public:
  explicit StarText(const LobbyServices& services);
  void Sync();
  // Shows the total less `held` stars (those of the last clear still flying into the HUD); 0 shows all.
  void Hold(int held);
  bool isAutoText = true;
  engine::Label& TextLabel() { return *textStar; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;

 private:
  const LobbyServices& services_;
  engine::Label* textStar = nullptr;
  int held_ = 0;
};

// Converts a viewport point (0-1, y up) to design units of the 1080 x 1920 layout.
engine::Vec2 ViewportToDesign(engine::Vec2 viewport);
engine::Vec2 DesignToViewport(engine::Vec2 design);

}  // namespace croptangle::lobby
