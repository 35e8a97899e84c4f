// AchiveCoinType: why coins or experience were earned during a play.
#pragma once

namespace croptangle::puzzle {

// Combo is reserved: no live rule awards it.
enum class AchiveCoinType : int { StockMatch = 0, Combo = 1, GoldBonus = 2 };

}  // namespace croptangle::puzzle
