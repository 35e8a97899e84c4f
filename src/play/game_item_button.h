// GameItemButton: one in-play item's button under the board: locked and unlocked looks, the owned count or
// the price, the first-unlock introduction, and a tap that spends and uses the item.
#pragma once

#include <memory>

#include "engine/geometry.h"
#include "engine/label.h"
#include "engine/node.h"
#include "puzzle/game_item.h"
#include "puzzle/game_item_type.h"

namespace croptangle::play {

class GameManager;

// The button's unlocked look (face, border and pictogram) in `rect`; `pressed` sinks it.
void DrawItemButtonLook(engine::Renderer& r, puzzle::GameItemType type, const engine::Rect& rect,
                        bool pressed);

class GameItemButton final : public engine::Node {
 public:
  GameItemButton(GameManager& manager, puzzle::GameItemType itemType);

  puzzle::GameItemType ItemType() const { return itemType_; }
  // When the screen starts: unlock state, count display, and the introduction on first unlock.
  void OnScreenStart();
  // The tap: nothing when locked or the item cannot be used; otherwise spend, sound, use.
  void UseItem();
  void RefreshCount();
  // The unlock effect (sound, look, particle burst) after the introduction closed.
  void PlayUnlock();

  bool IsUnlocked() const { return isUnlocked_; }
  bool ShowsItemLook() const { return itemLook_; }
  bool CountPanelShown() const { return countShown_; }
  int ShownCount() const { return count_; }
  int ShownPrice() const { return price_; }
  // The unlock-key name of an item type: "Unlock" + UNDO / HINT / SHUFFLE / STOCK_OVER.
  static std::string UnlockKey(puzzle::GameItemType type);

  void OnClick(const engine::PointerEvent&) override;
  void OnPointerDown(const engine::PointerEvent&) override { pressed_ = true; }
  void OnPointerUp(const engine::PointerEvent&) override { pressed_ = false; }
  void OnPointerCancel() override { pressed_ = false; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;
  // The count subscription ends here, while the screen's controller is still alive.
  void OnDestroyed() override;

 private:
  GameManager& manager_;
  puzzle::GameItemType itemType_;
  std::unique_ptr<puzzle::GameItem> item;
  bool isUnlocked_ = false;
  bool itemLook_ = false;
  bool countShown_ = false;
  bool pressed_ = false;
  int count_ = 0;
  int price_ = 0;
  double burst_ = 0;
  std::uint64_t countListener_ = 0;
  engine::Label* name_ = nullptr;
  engine::Label* countLabel_ = nullptr;
  std::int64_t lastClickFrame_ = -100;
};

}  // namespace croptangle::play
