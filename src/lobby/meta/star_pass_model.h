// The star pass's rules apart from its drawing: the current tier, the gauge's values and collecting one tier.
#pragma once

#include <functional>
#include <vector>

#include "design_data/spec_star_pass.h"
#include "lobby/meta/meta_seams.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

using design_data::SpecStarPass;

// The first tier in table order not yet collected; the last tier when all are; null for an empty table.
const SpecStarPass* CurrentStarPassTier(const std::vector<SpecStarPass>& tiers,
                                        const player::PlayerDataManager& player);

struct StarPassGauge {
  int minimum = 0;
  int maximum = 0;     // the tier's goal minus the previous tier's goal
  int value = 0;       // total stars minus the previous tier's goal
  bool alert = false;  // value >= maximum: the tier can be collected
  bool hidden = true;  // no tier, or every tier collected
};

// The gauge for the current tier, with `starsInFlight` (stars of the last clear still flying to the gauge)
// left out of the value.
StarPassGauge MakeStarPassGauge(const std::vector<SpecStarPass>& tiers,
                                const player::PlayerDataManager& player, int starsInFlight = 0);

// "{0} / {1}" of the value and the maximum.
std::string StarPassGaugeText(const StarPassGauge& gauge);

// Collects `tier`: records it, reports its rewards with the coins before the grant, grants them with the
// reward popup (whose closing runs `onPopupClosed`), sends the StarBonus event and saves the record. A tier
// already collected is left alone (false; `onPopupClosed` is not run).
bool CollectStarPassTier(const SpecStarPass& tier, player::PlayerDataManager& player,
                         MetaServerReports& server, MetaAnalytics& analytics,
                         std::function<void()> onPopupClosed);

}  // namespace croptangle::lobby
