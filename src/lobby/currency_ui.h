// The always-visible counters of the lobby: coins (with the shop button, the count-up and the flying coins)
// and stars, and the star messages of the message bus.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_services.h"

namespace croptangle::lobby {

class LevelBall;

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

class CoinMainUI : public engine::Node {
 public:
  static constexpr int coinEffectMaxCount = 20;

  explicit CoinMainUI(const LobbyServices& services);

  void SyncText();
  void SetCoinCount(long long coin);
  // Shows `amount` more than the display shows now (the real coins are not touched).
  void AddCoinOnlyUpdateDisplay(int amount);
  // Flying coins from a viewport point (0-1, y up) into the coin icon, then the count-up to the real coins.
  void PlayEffect(int coinCount, engine::Vec2 startViewport, double delay);
  // Over popups (true) or at the scene's level; ignored while coins fly.
  void SetLayer(bool isOverlap);
  void HideLayer();
  void SetActiveUI(bool isActive);
  engine::Node& GetCoinIConTransform() { return *coinEffectTarget; }
  bool IsPlayingAnimation() const { return isPlayingAnimation; }
  int RemainCoinEffectCount() const { return remainCoinEffectCount; }
  // The number the counter shows now.
  long long ShownCoins() const;
  // Flying coins now in the air.
  int FlyingCoinCount() const;
  engine::Button& ShopButton() { return *btnShop; }

 protected:
  void OnCreated() override;

 private:
  void ResetLayer();

  const LobbyServices& services_;
  engine::Canvas* coinCanvas = nullptr;
  engine::Node* coinUIObj = nullptr;
  CoinText* coinText = nullptr;
  CoinIcon* coinEffectTarget = nullptr;
  engine::Button* btnShop = nullptr;
  engine::Node* flyLayer_ = nullptr;
  std::vector<CoinIcon*> pool_;  // made in advance: as many as the cap
  bool isPlayingAnimation = false;
  int remainCoinEffectCount = 0;
  engine::Tween countUp_;
  std::mt19937 random_{20240613u};
  std::vector<engine::Scheduler::Id> timers_;
};

// A counter label that follows the player's stars.
class StarText : public engine::Node {
 public:
  explicit StarText(const LobbyServices& services);
  void Sync();
  bool isAutoText = true;
  engine::Label& TextLabel() { return *textStar; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;

 private:
  const LobbyServices& services_;
  engine::Label* textStar = nullptr;
};

// Converts a viewport point (0-1, y up) to design units of the 1080 x 1920 layout.
engine::Vec2 ViewportToDesign(engine::Vec2 viewport);
engine::Vec2 DesignToViewport(engine::Vec2 design);

}  // namespace croptangle::lobby
