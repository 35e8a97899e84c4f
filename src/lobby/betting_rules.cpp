// The level-start rules: start popup choice, prices, betting levels, price views, quick play, number formats.
#include "lobby/betting_rules.h"

#include <algorithm>
#include <cstdio>

#include "design_data/options/option_data_manager.h"

namespace croptangle::lobby {

using design_data::OptionDataManager;

StartPopupKind StartPopupFor(int level) {
  return OptionDataManager::IsOpenedBettingLevel2(level) ? StartPopupKind::Bet : StartPopupKind::Normal;
}

// Level 3 is tested first, so a level open for both gets 3.
int MaxBettingLevel(int level) {
  if (OptionDataManager::IsOpenedBettingLevel3(level)) return 3;
  if (OptionDataManager::IsOpenedBettingLevel2(level)) return 2;
  return 1;
}

// A ticket covers one betting unit, not the whole entry: with rewardCoin 100, betting level 3
// costs 200 instead of 300, and level 1 costs 0.
int PriceWithFreeTicket(int rewardCoin, int bettingLevel, int freeTickets) {
  const int units = freeTickets > 0 ? bettingLevel - 1 : bettingLevel;
  return rewardCoin * units;
}

int PriceWithoutFreeTicket(int rewardCoin, int bettingLevel) {
  return rewardCoin * bettingLevel;
}

// With 250 coins, rewardCoin 100, no ticket and level 3 wished, 300 is too much and 200 fits, so
// the popup opens at 2.
int OpeningBettingLevel(int maxLevel, int wished, int coins, int rewardCoin, int freeTickets) {
  int b = std::min(maxLevel, wished);
  while (b > 1 && coins < PriceWithFreeTicket(rewardCoin, b, freeTickets)) --b;
  // A wished level of 0 or below skips the loop and still comes out as 1.
  return std::max(b, 1);
}

PriceView PriceViewFor(int freeTickets, int cost) {
  if (freeTickets <= 0) return PriceView::Coin;
  return cost == 0 ? PriceView::FreeTicket : PriceView::FreeTicketCoin;
}

// The order decides: the lock beats everything, and moving on from a cleared area comes before
// opening the next level.
QuickPlayChoice ChooseQuickPlay(const QuickPlayState& s, const player::DictionaryOfIntAndint& bestStars) {
  using Kind = QuickPlayChoice::Kind;
  const int next = s.highestCleared + 1;
  if (s.uiLocked) return {Kind::LockedToast, 0};
  if (s.shownArea < s.lastArea && s.shownAreaCleared) return {Kind::NextArea, next};
  if (s.canPlayNext) return {Kind::OpenLevel, next};
  // Every existing level is cleared: offer the first recent level (in stored order) not yet at three stars.
  for (const auto& [level, stars] : bestStars.Entries()) {
    // With highestCleared 100, next is 101, so levels from 41 up qualify.
    if (level >= next - 60 && stars <= 2) return {Kind::OpenLevel, level};
  }
  return {Kind::AllCompleteToast, 0};
}

std::string FormatMoney(long long amount) {
  const bool negative = amount < 0;
  // Negated as unsigned because the lowest long long has no positive counterpart.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(amount) : static_cast<unsigned long long>(amount);
  std::string digits = std::to_string(v);
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // "1234567" has n = 7, so commas go before i = 1 and i = 4: 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<std::size_t>(i)];
  }
  return negative ? "-" + out : out;
}

std::string FormatLevel3(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", level);
  return buf;
}

}  // namespace croptangle::lobby
