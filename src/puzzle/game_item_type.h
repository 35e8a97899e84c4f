// The kinds of items a player owns: the four in-play items, the level-entry ticket and none.
#pragma once

namespace croptangle::puzzle {

// Values are stored in the player record and sent to the server: keep the numbers.
enum class GameItemType : int { UNDO = 0, HINT = 1, SHUFFLE = 2, STOCK_OVER = 3, FREE_TICKET = 4, NULL_ = 5 };

}  // namespace croptangle::puzzle
