// ConsumedBy: the reason recorded when coins are spent (stored and reported: keep the numbers).
#pragma once

namespace croptangle::puzzle {

enum class ConsumedBy : int {
  Continue = 0,
  Item_Undo = 1,
  Item_Hint = 2,
  Item_Shuffle = 3,
  Unlock_Tile = 4,
  Unlock_Back = 5,
  ETC = 6,
  Stock_Over = 7,
  StageCost = 8,
  Betting = 9,
};

}  // namespace croptangle::puzzle
