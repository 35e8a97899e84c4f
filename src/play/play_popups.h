// The popups of the play screen: level clear, fail with the revive offer, pause, give-up, the explanation
// popups of the in-play tutorials (match, game over, bonus system), the item introduction (all in the
// shell's popup frame, docs/ui.md) and the guided tutorial with its steps.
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
#include "play/play_screen.h"
#include "puzzle/game_item_type.h"
#include "puzzle/tile_pos.h"
#include "puzzle/tutorial_type.h"
#include "shell/services/popup.h"
#include "shell/services/popup_frame.h"
#include "shell/services/popup_full_block_msg.h"

namespace croptangle::play {

// The base of the play's framed popups: the shell's popup frame (title ribbon, body, button row) with
// buttons found by name (the autoplay bot presses them as a player would).
class PlayPopup : public shell::FramedPopup {
 public:
  engine::Button* FindButton(std::string_view name) const;

 protected:
  virtual void BuildView(shell::PopupFrame& frame) = 0;
  void BuildContent(shell::PopupFrame& frame) final { BuildView(frame); }
  // A button of the frame's bottom row, with the text of `key`.
  engine::Button* AddRowButton(shell::PopupFrame& frame, std::string name, std::string_view key,
                               shell::ButtonTone tone, std::function<void()> onClick);
  // A button laid out inside the body (positions from the body's centre).
  engine::Button* AddButton(engine::Node& parent, std::string name, std::string_view key, engine::Vec2 pos,
                            engine::Vec2 size, shell::ButtonTone tone, std::function<void()> onClick);
  engine::Label* AddLabel(engine::Node& parent, std::string name, const std::string& text, engine::Vec2 pos,
                          engine::Vec2 size, float fontSize, engine::Color color = engine::Color::White());
  std::string TextParam(std::string_view key, long long param) const;
  engine::Scheduler& Scheduler();
  // The screen this popup belongs to, while it lives (null afterwards).
  PlayScreen* Game() const { return screen_.Get(); }
  // The close button of the explanation popups: shown at scale 0, grows to 1 in 0.3 s after 1 s.
  void GrowCloseButton(engine::Button* button);

  std::vector<engine::Button*> buttons_;

 public:
  void SetScreen(PlayScreenRef screen) { screen_ = std::move(screen); }

 private:
  PlayScreenRef screen_;
};

class PopupInGameClear final : public PlayPopup {
 public:
  PopupInGameClear();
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
  void BuildView(shell::PopupFrame& frame) override;

 private:
  void OnClickNext();
  void OnClickLobby();
  std::vector<engine::Node*> stars_;
  engine::Label* result_ = nullptr;
  engine::Label* nextTitle_ = nullptr;
  engine::Label* nextPrice_ = nullptr;
  engine::Panel* nextPriceCoin_ = nullptr;
  engine::Label* nextPriceAmount_ = nullptr;
  engine::Label* coin_ = nullptr;
  engine::Button* next_ = nullptr;
  int gid_ = 0;
  int starCnt_ = 0;
  int reward_ = 0;
  bool paid_ = false;
};

class PopupInGameFail final : public PlayPopup, public shell::GainedCoinsReceiver {
 public:
  PopupInGameFail();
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
  void BuildView(shell::PopupFrame& frame) override;

 private:
  void RefreshReviveOffer();
  engine::Label* coin_ = nullptr;
  engine::Label* revive_ = nullptr;
  engine::Panel* reviveCoin_ = nullptr;
  std::uint64_t countListener_ = 0;
};

class PopupGamePause final : public PlayPopup {
 public:
  PopupGamePause();
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;

 protected:
  void BuildView(shell::PopupFrame& frame) override;

 private:
  bool handedOver_ = false;  // restart or give-up: the play is not resumed by the closing
};

class PopupInGameGiveUp final : public PlayPopup {
 public:
  PopupInGameGiveUp();
  void SetReward(int starCnt, int nowCoin);
  const std::string& CoinText() const { return coin_->Text(); }

 protected:
  void BuildView(shell::PopupFrame& frame) override;

 private:
  engine::Label* coin_ = nullptr;
};

// The match (28), game-over (29) and bonus-system (30) explanations.
class PopupTutorialExplain final : public PlayPopup {
 public:
  explicit PopupTutorialExplain(shell::E_Popup kind);
  void OnPopupOpen() override;
  void SetBonusSystem(bool isLucky);
  bool IsLucky() const { return isLucky_; }

 protected:
  void BuildView(shell::PopupFrame& frame) override;

 private:
  shell::E_Popup kind_;
  bool isLucky_ = true;
  engine::Label* desc_ = nullptr;
  engine::Node* picture_ = nullptr;
  engine::Button* close_ = nullptr;
};

class PopupTutorial_Item final : public PlayPopup {
 public:
  PopupTutorial_Item();
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;
  void SetItem(puzzle::GameItemType itemType);
  puzzle::GameItemType Item() const { return item_; }
  static std::string_view NameKey(puzzle::GameItemType type);
  static std::string_view DescKey(puzzle::GameItemType type);

 protected:
  void BuildView(shell::PopupFrame& frame) override;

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
  TileTutorialStep(PlayScreenRef screen, puzzle::TilePos pos, std::string key,
                   std::function<std::unique_ptr<ITutorial>()> next, std::function<void()> before = {})
      : screen_(std::move(screen)),
        pos_(pos),
        key_(std::move(key)),
        next_(std::move(next)),
        before_(std::move(before)) {}
  void EndEvent() override;
  engine::Node* GetBlockerTarget() override;
  std::string GetTutorialKey() override { return key_; }
  std::unique_ptr<ITutorial> NextTutorial() override { return next_ ? next_() : nullptr; }
  const puzzle::TilePos& Pos() const { return pos_; }

 private:
  PlayScreenRef screen_;
  puzzle::TilePos pos_;
  std::string key_;
  std::function<std::unique_ptr<ITutorial>()> next_;
  std::function<void()> before_;
};

// The first steps of the first-game (level 1) and gold-tile tutorials.
std::unique_ptr<ITutorial> Tutorial_FirstGame_1(const PlayScreenRef& screen);
std::unique_ptr<ITutorial> Tutorial_GoldTile_1(const PlayScreenRef& screen);

// The guided tutorial: a full-screen layer that dims everything but a touch window over its target.
class PopupResponsiveTutorial final : public shell::Popup {
 public:
  PopupResponsiveTutorial();
  void SetTutorial(std::unique_ptr<ITutorial> step);
  void OnCreate() override;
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
  // The step's message panel (shown only for a step with a text) and its text.
  const engine::Node& MessagePanel() const { return *message_; }
  const engine::Label& MessageText() const { return *messageText_; }

 private:
  void StartPlacement();
  // The message goes below the window when the window is in the upper half, else above it.
  void PlaceMessage(engine::Rect window);
  std::unique_ptr<ITutorial> step_;
  engine::Node* panel_ = nullptr;
  engine::Node* window_ = nullptr;
  engine::Node* anywhere_ = nullptr;
  engine::Node* dimmer_ = nullptr;
  engine::Node* message_ = nullptr;
  engine::Label* messageText_ = nullptr;
  engine::Lifetime placement_;
  bool advancing_ = false;
};

// The video tutorial (kind 9): pages of short clips, each a scripted replay drawn live (a small board, a
// finger, the tray) in a picture of 366 x 452 pixels. Kinds without a clip are skipped.
class PopupTutorial final : public PlayPopup {
 public:
  static constexpr int kVideoWidth = 366;
  static constexpr int kVideoHeight = 452;
  PopupTutorial();
  void SetTutorial(puzzle::TutorialType kind);
  void SetTutorial(std::vector<puzzle::TutorialType> kinds);
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;
  // The next kind that has a clip; past the last the popup closes.
  void OnClickNext();
  // Which kinds have a clip (all five scripted ones by default).
  void SetClips(std::vector<puzzle::TutorialType> withClip) { clips_ = std::move(withClip); }
  bool HasClip(puzzle::TutorialType kind) const;
  puzzle::TutorialType CurrentKind() const;
  bool VideoShown() const;

 protected:
  void BuildView(shell::PopupFrame& frame) override;

 private:
  void Load(std::size_t index);
  std::vector<puzzle::TutorialType> kinds_;
  std::vector<puzzle::TutorialType> clips_;
  std::size_t index_ = 0;
  class TutorialVideo* video_ = nullptr;
  engine::Label* caption_ = nullptr;
};

// Registers the play popups' templates with the popup manager.
void RegisterPlayPopups(shell::PopupManager& popups, const PlayScreenRef& screen);

}  // namespace croptangle::play
