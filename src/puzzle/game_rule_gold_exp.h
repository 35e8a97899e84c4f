// GameRuleGoldExp: the rule that awards coins and experience for completed sets and for taken gold tiles.
#pragma once

#include "puzzle/event.h"
#include "puzzle/game_combo_base.h"

namespace croptangle::puzzle {

class GameRuleGoldExp final : public GameComboBase {
 public:
  ~GameRuleGoldExp() override;
  // Binds the core and listens to its gold tile event; a second Init on the same core keeps one listener.
  void Init(GameCore& gameCore) override;
  void ClickTile(const TilePos& pos, int groupId) override;
  void ClickGoldTile(const TilePos& pos, int goldCnt);

 private:
  EventToken goldToken_ = 0;
};

}  // namespace croptangle::puzzle
