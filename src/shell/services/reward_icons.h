// The pictures of the reward types (coins, no-ads, the items, the ticket) as emoji, shared by the lobby's
// reward popups and the shop.
#pragma once

#include <string>
#include <string_view>

#include "design_data/reward_type.h"

namespace croptangle::shell {

// By picture name ("reward_Coin"...); a gift for an unknown name.
std::string RewardEmoji(std::string_view pictureName);
// By reward type.
std::string RewardTypeEmoji(design_data::RewardType type);

}  // namespace croptangle::shell
