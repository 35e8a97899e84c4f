// The skins: the choose popups of the tile arts and backgrounds (PopupSelectTileArt, PopupSelectBackground)
// with their list rules and taps, the unlock popups that announce a skin (PopupUnlockTileArt,
// PopupUnlockBackground), and the check after a level clear that opens them.
#pragma once

#include <functional>
#include <random>
#include <vector>

#include "design_data/spec_skin.h"
#include "engine/background_painter.h"
#include "engine/button.h"
#include "engine/label.h"
#include "engine/tile_atlas.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup_frame.h"

namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::shell {

class PopupManager;
class SoundManager;

enum class SkinKind { TileArt, Background };

struct SkinServices {
  player::PlayerDataManager* player = nullptr;
  PopupManager* popups = nullptr;
  SoundManager* sound = nullptr;  // may be null
  const engine::TileAtlas* atlas = nullptr;  // null: tile arts show their names only
  // The background recipe of a background's picture set (null: the plain meadow).
  std::function<engine::BackgroundRecipe(const std::string& sourceName)> background;
  // Opens the shop for coins (a skin that cannot be paid).
  std::function<void()> openShop;
};

// The list of a choose popup: tile arts unlocked first, each group in a fresh random order; backgrounds in
// stored order.
std::vector<design_data::SpecSkin> ChooseList(SkinKind kind, const player::PlayerDataManager& player, std::mt19937& random);

enum class SkinTap { Selected, AlreadySelected, NeedStars, NeedCoins, Bought, Unknown };
// A tap on a list item: selects an unlocked skin; a locked star skin tells that stars are missing; a coin skin
// is bought when the purse pays it (unlock progress, then the coins spent), else the shop is wanted.
SkinTap TapSkin(SkinKind kind, int id, player::PlayerDataManager& player);

// Opens the unlock popup for each skin the new star total made the player's own (after a level clear).
void CheckSkinUnlocks(player::PlayerDataManager& player, PopupManager& popups);

class PopupSelectSkin final : public FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{1000, 1640};
  PopupSelectSkin(SkinServices services, SkinKind kind);
  void OnPopupOpen() override;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void Fill();
  void Tap(int id);

  SkinServices services_;
  SkinKind kind_;
  std::mt19937 random_{std::random_device{}()};
  std::vector<engine::Node*> rows_;
};

class PopupUnlockSkin final : public FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{900, 1100};
  PopupUnlockSkin(SkinServices services, SkinKind kind);
  void SetSkin(int id);
  void OnPopupOpen() override;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  SkinServices services_;
  SkinKind kind_;
  int id_ = 0;
  engine::Node* preview_ = nullptr;
  engine::Label* name_ = nullptr;
};

// The four popups' templates (kinds PopupSelectTileArt 35 ... PopupUnlockBackground 38).
void RegisterSkinPopups(PopupManager& popups, SkinServices services);

}  // namespace croptangle::shell
