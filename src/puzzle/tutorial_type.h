// TutorialType: the video tutorial kinds; each in-play item names the one that explains it.
#pragma once

namespace croptangle::puzzle {

enum class TutorialType : int {
  Null = 0,
  GamePlay = 1,
  Item_Undo = 2,
  Item_Hint = 3,
  Item_Shuffle = 4,
  Item_StockOver = 5
};

}  // namespace croptangle::puzzle
