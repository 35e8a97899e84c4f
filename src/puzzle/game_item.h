// GameItem: an in-play item (undo, hint, shuffle, stock-over): when it may be used and what it does.
#pragma once

#include <string_view>

#include "puzzle/tutorial_type.h"

namespace croptangle::puzzle {

class GameCore;

// Items hold no state. The rules layer plays no sound: the item button plays ItemSoundKey().
class GameItem {
 public:
  virtual ~GameItem() = default;
  virtual bool CanUseItem(const GameCore& core) const = 0;
  virtual bool UseItem(GameCore& core) const = 0;
  virtual std::string_view ItemSoundKey() const = 0;
  virtual TutorialType GetTutorialType() const = 0;
};

class GameItem_Undo final : public GameItem {
 public:
  // Not paused, no match check pending, the last taken tile still in the tray.
  bool CanUseItem(const GameCore& core) const override;
  bool UseItem(GameCore& core) const override;
  std::string_view ItemSoundKey() const override { return "sk_crt_useditem_undo"; }
  TutorialType GetTutorialType() const override { return TutorialType::Item_Undo; }
};

class GameItem_Hint final : public GameItem {
 public:
  bool CanUseItem(const GameCore& core) const override;
  // Pulls the tiles that complete a set into the tray, 0.1 s apart; false when no group qualifies.
  bool UseItem(GameCore& core) const override;
  std::string_view ItemSoundKey() const override { return "sk_crt_useditem_click"; }
  TutorialType GetTutorialType() const override { return TutorialType::Item_Hint; }
  // The group the hint would complete, or -1. Draws from the core's random source only when no tray
  // group qualifies.
  static int FindTargetGroup(GameCore& core);
};

class GameItem_Shuffle final : public GameItem {
 public:
  bool CanUseItem(const GameCore& core) const override;
  bool UseItem(GameCore& core) const override;
  std::string_view ItemSoundKey() const override { return "sk_crt_useditem_shuffle"; }
  TutorialType GetTutorialType() const override { return TutorialType::Item_Shuffle; }
};

class GameItem_StockOver final : public GameItem {
 public:
  bool CanUseItem(const GameCore& core) const override;
  bool UseItem(GameCore& core) const override;
  std::string_view ItemSoundKey() const override { return "sk_crt_useditem_click"; }
  TutorialType GetTutorialType() const override { return TutorialType::Item_StockOver; }
};

}  // namespace croptangle::puzzle
