// The enumerations the player data operations take and report. Values are stored or transmitted: keep the
// numbers.
#pragma once

#include "puzzle/consumed_by.h"

namespace croptangle::player {

// Why coins were spent; the rules engine names the in-play reasons too.
using puzzle::ConsumedBy;

// Why coins or items were gained (reported to analytics).
enum class EarnedBy : int {
  Test = 0,
  Level = 1,
  Shop = 2,
  CoinBuy = 3,
  Farm = 4,
  PickGame = 5,
  ETC = 6,
  Combo = 7,
  StarPass = 8,
  CoinAd = 9,
  HarvestAd = 10,
};

// Where the shop was opened from.
enum class Purchase_Need_Place : int {
  NONE = 0,
  Lobby_UI_Button = 1,
  Continue = 2,
  Undo = 3,
  Hint = 4,
  Shuffle = 5,
  StockOver = 6,
  LevelPlay = 7,
  BettingButton = 8,
};

// The mission tracker's progress events; the player data sends Undo_Use, Hint_Use, Shuffle_Use,
// Clear_Count, Stage_Clear and Spend_Coin.
enum class MissionEvent : int {
  Undo_Use = 0,
  Hint_Use = 1,
  Shuffle_Use = 2,
  Clear_Count = 3,
  Stage_Clear = 4,
  Tile_Match = 5,
  Watch_Ad = 6,
  Spend_Coin = 7,
  Play_Time = 8,
};

const char* EarnedByName(EarnedBy v);
const char* ConsumedByName(ConsumedBy v);
const char* MissionEventName(MissionEvent v);

}  // namespace croptangle::player
