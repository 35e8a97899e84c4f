// GameItemFactory: the item object of an item type and the reason recorded when coins buy it.
#pragma once

#include <memory>

#include "puzzle/consumed_by.h"
#include "puzzle/game_item.h"
#include "puzzle/game_item_type.h"

namespace croptangle::puzzle {

class GameItemFactory {
 public:
  // nullptr for types that are not in-play items (FREE_TICKET, NULL_).
  static std::unique_ptr<GameItem> CreateGameItem(GameItemType type);
  static ConsumedBy GetConsumedBy(GameItemType type);
};

}  // namespace croptangle::puzzle
