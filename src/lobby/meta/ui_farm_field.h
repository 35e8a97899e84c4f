// The farm on the world map: crops drawn as small vector plants that grow through three phases, the field
// that holds them, and the harvest button with its countdown.
#pragma once

#include <functional>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/panel.h"
#include "lobby/lobby_tutorial.h"
#include "lobby/meta/farm_manager.h"
#include "shell/services/popup_manager.h"

namespace croptangle::lobby {

// The crop plant at a growth phase (1 to 3), drawn into `box` at its 90 x 110 proportions, centred and
// standing on the box's lower part: the picture of the fields' crops and of the flying harvest icons.
// The plant of a crop at a growth phase: leaves, and from phase 2 a small fruit. A ripe crop (phase 3) shows
// its own picture over the leaves: RipeCropPicture adds it to a node of the plant's box.
void DrawCropPlant(engine::Renderer& r, engine::Rect box, CropsType type, int phase);
engine::Label* AddRipeCropPicture(engine::Node& plant, CropsType type);

// One crop: a vector plant whose leaves and fruit follow the growth phase; grows with a pop, sways while
// idle, jumps and dims while harvested.
class Crop : public engine::Node {
 public:
  explicit Crop(CropsType type);
  void SetData(CropsType type, int phase);
  void Grow(int phase);
  // Plays the harvest: `onIcons` runs when the crop's icons should fly (after the jump).
  void Harvest(bool outOfView, std::function<void()> onIcons);
  int GrowLevel() const { return _growLevel; }
  bool IsDuringHarvest() const { return _isDuringHarvest; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  void PlayGrow();

  CropsType _cropType;
  int _growLevel = 1;
  bool _isDuringHarvest = false;
  double swayTime_ = 0;
  engine::Label* ripe_ = nullptr;
};

// A harvested crop as a flying icon: the fields' full-grown crop picture fitted into the icon's square.
class HarvestCropIcon : public engine::Node {
 public:
  static constexpr float kSize = 80;

  explicit HarvestCropIcon(CropsType type = CropsType::None);
  CropsType Type() const { return type_; }
  void SetType(CropsType type);
  void Draw(engine::Renderer& r) override;

 private:
  CropsType type_;
  engine::Label* ripe_ = nullptr;
};

// A field of one farm at its place on the map. Registers with the farm manager while it exists.
class UIFarmField : public engine::Node, public FarmFieldHandle {
 public:
  static constexpr int kCropsPerField = 3;

  UIFarmField(FarmManager& farms, int fieldID, engine::Vec2 coinTarget);
  FarmFieldModel& Model() override { return model_; }
  void OnGrow(int phase) override;
  int OnHarvest() override;
  bool IsOutOfView() const override;
  bool IsOpen() const { return _isOpen; }
  const std::vector<Crop*>& Crops() const { return crops_; }
  // The text a locked field shows under its padlock (the unlock level), in the lobby's language.
  void SetLockCaption(std::string text, engine::TextLanguage language);
  const engine::Label& LockCaption() const { return *lockCaption_; }
  const engine::Node& LockPicture() const { return *lock_; }
  // Whether a point of the screen lies in the visible map (set by the lobby; unset: always).
  std::function<bool(engine::Vec2)> isInViewport;
  // Where the coin icon is when an icon sets off, in design units (unset: the point given at construction).
  std::function<engine::Vec2()> coinTarget;
  // A tap on an open, owned, ready field (the harvest popup opens).
  std::function<void()> onReadyTap;
  void Draw(engine::Renderer& r) override;
  void OnClick(const engine::PointerEvent& e) override;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  void FlyIcon(engine::Vec2 worldStart);
  void DrawTilled(engine::Renderer& r) const;
  // Untilled soil behind a fence, with the padlock's sign plank.
  void DrawLocked(engine::Renderer& r) const;
  engine::Rect LockPlankRect() const;

  FarmManager& farms_;
  FarmFieldModel model_;
  engine::Vec2 coinTarget_;
  std::vector<Crop*> crops_;
  engine::Node* lock_ = nullptr;
  engine::Label* lockCaption_ = nullptr;
  bool _isOpen = false;
};

// The harvest button: the time left while the crops grow, the button when the harvest is ready.
class UIFarmHarvestButton : public engine::Node {
 public:
  enum class Mode { NoFarm, Next, Counting, Ready };
  static constexpr float kTextPadding = 14;

  UIFarmHarvestButton(FarmManager& farms, const shell::PopupManager* texts);
  Mode CurrentMode() const { return mode_; }
  const std::string& TimeText() const { return txtTime->Text(); }
  const engine::Label& TimeLabel() const { return *txtTime; }
  bool CanHarvest() const { return _canHarvest; }
  engine::Button& HarvestButton() { return *btnHarvest; }
  // One second passed (the farm manager's tick).
  void Tick();
  // The click after the checks of the button (ready, first within 5 frames).
  std::function<void()> onHarvestClick;
  // A tap while no harvest is ready, with what to tell the player (the time left, or when it opens).
  std::function<void(const std::string& message)> onWaitClick;
  // The message of a tap while no harvest is ready.
  std::string WaitMessage() const;
  // The tutorial's finger: its tip at `tip` (local units), turned by `rotation` degrees, pulsing.
  void PointTutorialFinger(engine::Vec2 tip, float rotation);
  void ShowTutorialFinger(bool on) { tutorialFinger->SetActive(on); }
  const TutorialFinger& Finger() const { return *tutorialFinger; }

 protected:
  void OnCreated() override;

 private:
  std::string Text(std::string_view key) const;

  FarmManager& farms_;
  const shell::PopupManager* texts_;
  engine::Button* btnHarvest = nullptr;
  engine::Button* btnWait = nullptr;
  engine::Label* txtTime = nullptr;
  engine::Panel* goDisable = nullptr;
  TutorialFinger* tutorialFinger = nullptr;
  bool _canHarvest = false;
  bool _hasFarm = false;
  Mode mode_ = Mode::NoFarm;
};

}  // namespace croptangle::lobby
