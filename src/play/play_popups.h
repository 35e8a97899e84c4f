// The popups of the play screen: level clear, fail with the revive offer, pause, give-up, the explanation
// popups of the in-play tutorials (match, game over, bonus system), the item introduction and the guided
// tutorial with its steps. Each draws its own view on a canvas of the engine's root that follows the popup's
// place on the popup stack (sorting order, shown state and open/close scale).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "puzzle/game_item_type.h"
#include "puzzle/tile_pos.h"
#include "shell/services/popup.h"
#include "shell/services/popup_full_block_msg.h"

namespace croptangle::play {

class GameManager;

class PlayPopup : public shell::Popup {
 public:
  // Popup views are drawn above this sorting order.
  static constexpr int kViewOrderBase = 1000;
  // The engine whose root carries the views (set by the game screen; the views outlive screens).
  static void SetHost(engine::Engine* engine) { host_ = engine; }
  ~PlayPopup() override;

  engine::Button* FindButton(std::string_view name) const;
  engine::Node* PanelNode() const { return panel_; }
  engine::Canvas* ViewCanvas() const { return canvas_; }
  void OnPopupOpen() override;

 protected:
  virtual void BuildView(engine::Node& panel) = 0;
  // Whether the dimmed area is drawn (the guided tutorial draws its own).
  virtual bool DrawsDim() const { return true; }
  engine::Button* AddButton(engine::Node& parent, std::string name, const std::string& text, engine::Vec2 pos,
                            engine::Vec2 size, engine::Color color, std::function<void()> onClick);
  engine::Label* AddLabel(engine::Node& parent, std::string name, const std::string& text, engine::Vec2 pos,
                          engine::Vec2 size, float fontSize, engine::Color color = engine::Color::White());
  std::string Text(std::string_view key) const;
  std::string TextParam(std::string_view key, long long param) const;
  engine::Scheduler& Scheduler();
  GameManager* Game() const;
  // The close button of the explanation popups: shown at scale 0, grows to 1 in 0.3 s after 1 s.
  void GrowCloseButton(engine::Button* button);
  void Sync();

  static inline engine::Engine* host_ = nullptr;
  engine::Canvas* canvas_ = nullptr;
  engine::Panel* dim_ = nullptr;
  engine::Node* panel_ = nullptr;
  engine::LifetimeRef viewRef_;
  engine::Lifetime syncLife_;
  std::vector<engine::Button*> buttons_;
};

class PopupInGameClear final : public PlayPopup {
 public:
  static constexpr double kPayDelay = 1.2;
  void OnPopupOpen() override;
  void SetReward(int gid, int starCnt, int achiveCoin);
  // Marks of the popup's animation.
  void PlayJingleSound();
  void PlayStarSound();
  void PlayStarAni(int starCnt);
  int StarsShown() const;
  const std::string& CoinText() const { return coin_->Text(); }
  bool NextButtonShown() const;
  bool NextPriceShown() const;
  int Level() const { return gid_; }
  int Stars() const { return starCnt_; }
  int Reward() const { return reward_; }
  // The reward has been paid into the purse (1.2 s after SetReward).
  bool Paid() const { return paid_; }

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  void OnClickNext();
  void OnClickLobby();
  std::vector<engine::Node*> stars_;
  engine::Label* result_ = nullptr;
  engine::Label* nextTitle_ = nullptr;
  engine::Label* nextPrice_ = nullptr;
  engine::Label* coin_ = nullptr;
  engine::Button* next_ = nullptr;
  int gid_ = 0;
  int starCnt_ = 0;
  int reward_ = 0;
  bool paid_ = false;
};

class PopupInGameFail final : public PlayPopup, public shell::GainedCoinsReceiver {
 public:
  void OnPopupOpen() override;
  engine::Tween OpenAnimation() override;
  void SetReward(int gid, int achiveCoin);
  // From the tray-full message.
  void SetGainedCoins(int coins) override;
  const std::string& CoinText() const { return coin_->Text(); }
  const std::string& ReviveText() const { return revive_->Text(); }
  void OnClickRevive();
  void OnClickClose();

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  void RefreshReviveOffer();
  engine::Label* coin_ = nullptr;
  engine::Label* revive_ = nullptr;
  std::uint64_t countListener_ = 0;
};

class PopupGamePause final : public PlayPopup {
 public:
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  bool handedOver_ = false;  // restart or give-up: the play is not resumed by the closing
};

class PopupInGameGiveUp final : public PlayPopup {
 public:
  void SetReward(int starCnt, int nowCoin);
  const std::string& CoinText() const { return coin_->Text(); }

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  engine::Label* coin_ = nullptr;
};

// The match (28), game-over (29) and bonus-system (30) explanations.
class PopupTutorialExplain final : public PlayPopup {
 public:
  explicit PopupTutorialExplain(shell::E_Popup kind) : kind_(kind) {}
  void OnPopupOpen() override;
  void SetBonusSystem(bool isLucky);
  bool IsLucky() const { return isLucky_; }

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  shell::E_Popup kind_;
  bool isLucky_ = true;
  engine::Label* desc_ = nullptr;
  engine::Node* picture_ = nullptr;
  engine::Button* close_ = nullptr;
};

class PopupTutorial_Item final : public PlayPopup {
 public:
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;
  void SetItem(puzzle::GameItemType itemType);
  puzzle::GameItemType Item() const { return item_; }
  static std::string_view NameKey(puzzle::GameItemType type);
  static std::string_view DescKey(puzzle::GameItemType type);

 protected:
  void BuildView(engine::Node& panel) override;

 private:
  puzzle::GameItemType item_ = puzzle::GameItemType::UNDO;
  engine::Label* name_ = nullptr;
  engine::Label* desc_ = nullptr;
  engine::Node* icon_ = nullptr;
  engine::Button* close_ = nullptr;
};

// ---- the guided tutorial ----

class ITutorial {
 public:
  virtual ~ITutorial() = default;
  virtual void EndEvent() = 0;
  // The view to expose, or null.
  virtual engine::Node* GetBlockerTarget() = 0;
  virtual engine::Vec2 GetPadding() { return {0, 0}; }
  virtual std::string GetTutorialKey() { return {}; }
  virtual std::unique_ptr<ITutorial> NextTutorial() = 0;
  virtual bool CanAnywhereTouch() { return false; }
};

// A step that exposes one board tile and taps it as a player would.
class TileTutorialStep : public ITutorial {
 public:
  TileTutorialStep(puzzle::TilePos pos, std::function<std::unique_ptr<ITutorial>()> next,
                   std::function<void()> before = {})
      : pos_(pos), next_(std::move(next)), before_(std::move(before)) {}
  void EndEvent() override;
  engine::Node* GetBlockerTarget() override;
  std::unique_ptr<ITutorial> NextTutorial() override { return next_ ? next_() : nullptr; }
  const puzzle::TilePos& Pos() const { return pos_; }

 private:
  puzzle::TilePos pos_;
  std::function<std::unique_ptr<ITutorial>()> next_;
  std::function<void()> before_;
};

// The first steps of the first-game (level 1) and gold-tile tutorials.
std::unique_ptr<ITutorial> Tutorial_FirstGame_1();
std::unique_ptr<ITutorial> Tutorial_GoldTile_1();

class PopupResponsiveTutorial final : public PlayPopup {
 public:
  PopupResponsiveTutorial();
  void SetTutorial(std::unique_ptr<ITutorial> step);
  void OnPopupOpen() override;
  void OnPopupShow() override;
  // The dimming fades out and the message shrinks; the window does not scale.
  engine::Tween CloseAnimation() override;
  void OnCloseAnimationStart() override;
  void Advance();
  ITutorial* Step() const { return step_.get(); }
  // The touch window in design units; empty when hidden.
  engine::Rect Window() const;
  bool WindowShown() const;
  bool AnywhereTouch() const;

 protected:
  void BuildView(engine::Node& panel) override;
  bool DrawsDim() const override { return false; }

 private:
  void StartPlacement();
  std::unique_ptr<ITutorial> step_;
  engine::Node* window_ = nullptr;
  engine::Node* anywhere_ = nullptr;
  engine::Node* dimmer_ = nullptr;
  engine::Label* message_ = nullptr;
  engine::Lifetime placement_;
  bool advancing_ = false;
};

// Registers the play popups' templates with the popup manager.
void RegisterPlayPopups(shell::PopupManager& popups);

}  // namespace croptangle::play
