// The level-start rules as plain functions: which start popup a level gets, entry prices with and without a
// free ticket, the highest betting level of a level, the betting level a popup opens at, which price view
// shows, and what quick play does.
#pragma once

#include <optional>
#include <vector>

#include <string>

#include "player/user_data.h"

namespace croptangle::lobby {

enum class StartPopupKind { Normal, Bet };

// The bet popup once betting level 2 is open for the level ("BETTING_LEVEL_2_OPEN_LEVEL"), else the normal
// one.
StartPopupKind StartPopupFor(int level);
// 3 when betting level 3 is open for the level, else 2 when level 2 is, else 1.
int MaxBettingLevel(int level);

// The price charged and shown: rewardCoin x (betting level - 1) with a free ticket, else x betting level.
int PriceWithFreeTicket(int rewardCoin, int bettingLevel, int freeTickets);
// The "before" price shown struck through: rewardCoin x betting level.
int PriceWithoutFreeTicket(int rewardCoin, int bettingLevel);

// The betting level a bet popup opens at: the wished level capped at `maxLevel`, lowered while the purse
// cannot pay it; level 1 stays even when it cannot be paid.
int OpeningBettingLevel(int maxLevel, int wished, int coins, int rewardCoin, int freeTickets);

// Exactly one of the three price views shows for any price.
enum class PriceView { Coin, FreeTicket, FreeTicketCoin };
PriceView PriceViewFor(int freeTickets, int cost);

// What a quick-play tap does.
struct QuickPlayChoice {
  enum class Kind {
    LockedToast,       // the world map UI is locked: "Toast_Star_Box_Reward"
    NextArea,          // switch to the next area and let the automatic popup open the level
    OpenLevel,         // open the start popup of `level`
    AllCompleteToast,  // "Toast_All_Level_Complete"
  } kind = Kind::OpenLevel;
  int level = 0;
};
struct QuickPlayState {
  bool uiLocked = false;
  int highestCleared = 0;
  int shownArea = 1;
  int lastArea = 1;
  bool shownAreaCleared = false;
  bool canPlayNext = false;  // CanPlayStage(highestCleared + 1)
};
QuickPlayChoice ChooseQuickPlay(const QuickPlayState& state, const player::DictionaryOfIntAndint& bestStars);

// The money format "{0:##,##0}" (and "N0"): thousands separated by commas.
std::string FormatMoney(long long amount);
// A level number as three zero-padded digits ("000").
std::string FormatLevel3(int level);

}  // namespace croptangle::lobby
