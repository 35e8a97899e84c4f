// The lobby tutorials: the manager that starts one at a time for the player about to play level 5 and keeps
// each from coming back (a preference flag stored when it starts), the blocker with its pointing finger, the
// harvest-button command that dims the lobby around the harvest button, and the level-5 command that dims
// the lobby and points at a copy of the level-5 ball.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/lifetime.h"
#include "engine/base/preference_store.h"
#include "engine/base/vec2.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/meta/meta_seams.h"
#include "lobby/world_map_rules.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

class LevelBall;
class UIFarmHarvestButton;
class WorldMap;

// The preference key that marks a lobby tutorial as done ("TUTORIAL_CLICK_LEVEL_5"); empty for NONE.
std::string LobbyTutorialKey(LobbyTutorialType kind);

// A pointing hand whose fingertip is the node's origin; unturned it points up, turned by 180 degrees down.
class TutorialFinger : public engine::Node {
 public:
  TutorialFinger();
  // Pulses toward what it points at while shown.
  void StartPulse();
  void Draw(engine::Renderer& r) override;
};

// A dimming panel over the lobby with a pointing finger, its own drawing layer and its own touch receiver:
// it swallows every touch, drag and wheel turn that misses its children.
class TutorialBlocker : public engine::Canvas {
 public:
  TutorialBlocker();
  // The finger's tip at a local position, turned by `rotation` degrees.
  void SetTarget(engine::Vec2 localPosition, float rotation);
  void TurnOnCanvas() { canvasOn_ = true; }
  void TurnOffCanvas() { canvasOn_ = false; }
  // Gives up its own layer and touch receiver: it then draws and is touched as part of its parent's layer
  // (still dimming and swallowing what lies under it there; what its parent draws after it stays lit).
  void DestroyCanvas();
  void HideFinger();
  // A panel with the tutorial's text, centred on a point given in world units, kept inside the screen.
  void SetMessage(const std::string& text, engine::TextLanguage language, engine::Vec2 worldCentre);
  const engine::Label* Message() const { return messageText_; }
  // The sorting layer names the lobby knows ("Default", "Effect") map onto the scene's layer; `order` is the
  // order inside it.
  void SetCanvasOrder(const std::string& layerName, int order);
  const std::string& LayerName() const { return layerName_; }
  bool CanvasOn() const { return canvasOn_; }
  TutorialFinger& Finger() { return *finger_; }

  bool IsCanvas() const override { return canvasOn_; }
  bool HitTest(engine::Vec2 local) const override;
  // Drags and wheel turns end here, so the map under it stays where it is.
  bool WantsDrag() const override { return true; }
  void Draw(engine::Renderer& r) override;

 private:
  TutorialFinger* finger_ = nullptr;
  engine::Node* message_ = nullptr;
  engine::Label* messageText_ = nullptr;
  bool canvasOn_ = false;
  std::string layerName_ = "Default";
};

// What a lobby tutorial command works on, built by the manager for each start.
struct LobbyTutorialData {
  LobbyTutorialType tutorialType = LobbyTutorialType::NONE;
  engine::Node* targetTransform = nullptr;
  engine::Vec2 fingerLocalPositionInBlocker{0, 0};
  float rotation = 0;  // degrees about the screen's axis
  WorldMap* map = nullptr;
  // The touch groups stopped while the tutorial prepares (the lobby's group holds the map's scroller; once
  // the blocker is placed it keeps the map from scrolling): the coin display, the lobby, the bottom bar.
  engine::Node* coinTouchGroup = nullptr;
  engine::Node* lobbyTouchGroup = nullptr;
  engine::Node* bottomTouchGroup = nullptr;
  // The panels that slide out of the screen: the coin display and the lobby top.
  engine::Node* coinPanel = nullptr;
  engine::Node* topPanel = nullptr;
};

class LobbyTutorialCommand {
 public:
  virtual ~LobbyTutorialCommand() = default;
  virtual void Execute(const LobbyTutorialData& data) = 0;
  virtual void Hide() = 0;
  virtual void Complete() = 0;
  // False once the lobby it runs in is gone (the tutorial then counts as over).
  virtual bool Alive() const = 0;
};

// What the two lobby commands share: the touch groups they stop and give back, and the coin display and
// lobby top they slide out of the screen and back.
class LobbyTutorialCommandBase : public LobbyTutorialCommand {
 public:
  static constexpr double kSlideOutSeconds = 1.1;
  static constexpr double kSlideInSeconds = 0.5;

  bool Alive() const override { return mapLife_.Alive(); }

 protected:
  // Remembers the lobby it runs in.
  void Begin(const LobbyTutorialData& data);
  void SetTouches(bool on);
  void SlideOut();
  void SlideBackIn();
  // Runs `fn` after `seconds` on the map's clock, only while this command exists.
  void Later(double seconds, std::function<void()> fn);
  // Runs `fn` at the next frame, only while this command exists.
  void NextFrame(std::function<void()> fn);

  LobbyTutorialData data_;
  engine::LifetimeRef mapLife_;

 private:
  float topRestY_ = 0, coinRestY_ = 0;
  bool slidOut_ = false;
  // Ends with the command: the delayed steps run only while it exists.
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

// Leads the player to the harvest button: the lobby dims and stops answering; after a pause the coin display
// and the lobby top slide out, the blocker moves into the harvest button's group just below the button (so
// the button is the one lit and touchable thing) and the button's own finger points at it. Tapping the
// button hides the tutorial; collecting the harvest completes it.
class ClickHarvestButtonCommand : public LobbyTutorialCommandBase {
 public:
  static constexpr double kPrepareSeconds = 2.0;
  // Where the button's finger tip goes for a finger position from the tutorial data: the position is
  // measured from the button's bottom-left corner, x to the right and y upward.
  static engine::Vec2 FingerTipInButton(engine::Vec2 fingerPosition, engine::Vec2 buttonSize);
  // The finger position of this tutorial: 30 units into the button from its left end, at half its height.
  static constexpr engine::Vec2 kHarvestFingerTip{30, 70};

  void Execute(const LobbyTutorialData& data) override;
  void Hide() override;
  void Complete() override;

  TutorialBlocker* Blocker() const { return Alive() ? blocker_ : nullptr; }
  // True once the blocker sits beside the harvest button and the lobby answers again.
  bool Placed() const { return Alive() && placed_; }

 private:
  void Place();
  void GiveLobbyBack(const char* why);
  UIFarmHarvestButton* Target() const;

  TutorialBlocker* blocker_ = nullptr;
  engine::LifetimeRef targetLife_;
  bool placed_ = false;
};

// Leads the player to level 5: after a pause (the harvest's crop animation plus 2.8 s) the coin display and
// the lobby top slide out, and a copy of the level-5 ball under a finger waits on the dimmed map. Tapping it
// opens the level's start popup, whose showing completes the tutorial.
class ClickLevel5Command : public LobbyTutorialCommandBase {
 public:
  static constexpr double kPrepareSeconds = kHarvestCropTweenDuration + 2.8;
  static constexpr float kCopyScale = 0.8f;
  static constexpr engine::Vec2 kFingerOffset{-20, -50};  // left and up of the copy's centre

  void Execute(const LobbyTutorialData& data) override;
  void Hide() override;
  void Complete() override;

  TutorialBlocker* Blocker() const { return Alive() ? blocker_ : nullptr; }
  LevelBall* BallCopy() const { return Alive() ? copy_ : nullptr; }

 private:
  void Place();

  TutorialBlocker* blocker_ = nullptr;
  LevelBall* copy_ = nullptr;
};

// The process's lobby tutorial manager. The world map to work on is asked for at each start.
class LobbyTutorialManager final : public LobbyTutorials {
 public:
  using CommandFactory = std::function<std::unique_ptr<LobbyTutorialCommand>()>;

  // `prefs`, `player` and whatever `currentMap` returns must outlive their use.
  LobbyTutorialManager(engine::PreferenceStore& prefs, const player::PlayerDataManager& player,
                       std::function<WorldMap*()> currentMap);

  LobbyTutorialType CurrentTutorialType() const override;
  bool TutorialStart(LobbyTutorialType kind) override;
  void TutorialComplete(LobbyTutorialType kind) override;
  void TutorialHide(LobbyTutorialType kind) override;
  void SaveHistory(const std::string& key);
  bool IsDone(LobbyTutorialType kind) const;

  // The command of a kind (the harvest-button and level-5 commands are built in; a test or another lobby
  // may set its own). A kind without a command does not start.
  void SetCommandFactory(LobbyTutorialType kind, CommandFactory factory);
  LobbyTutorialCommand* CurrentCommand() const {
    return CurrentTutorialType() != LobbyTutorialType::NONE ? current_.get() : nullptr;
  }

 private:
  LobbyTutorialData BuildData(LobbyTutorialType kind, WorldMap& map) const;

  engine::PreferenceStore& prefs_;
  const player::PlayerDataManager& player_;
  std::function<WorldMap*()> currentMap_;
  std::map<LobbyTutorialType, CommandFactory> factories_;
  LobbyTutorialType currentType_ = LobbyTutorialType::NONE;
  std::unique_ptr<LobbyTutorialCommand> current_;
};

}  // namespace croptangle::lobby
