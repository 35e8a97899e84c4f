// Reward pictures by name and by type.
#include "shell/services/reward_icons.h"

namespace croptangle::shell {

// Maps reward picture names to emoji by exact, case-sensitive comparison; a reward type is first
// turned into its picture name, so both lookups share one list and one fallback.
std::string RewardEmoji(std::string_view pictureName) {
  if (pictureName == "reward_Coin") return "\U0001FA99";
  if (pictureName == "reward_NoAds") return "\U0001F6AB";
  if (pictureName == "reward_ItemUndo") return "\u21A9";
  if (pictureName == "reward_ItemHint") return "\U0001F4A1";
  if (pictureName == "reward_ItemShuffle") return "\U0001F500";
  if (pictureName == "reward_ItemStockOver") return "\U0001F4E6";
  if (pictureName == "reward_ItemFreeTicket") return "\U0001F3AB";
  return "\U0001F381";
}

std::string RewardTypeEmoji(design_data::RewardType type) {
  // A type whose name has no entry above gets the gift as well.
  return RewardEmoji("reward_" + std::string(design_data::RewardTypeName(type)));
}

}  // namespace croptangle::shell
