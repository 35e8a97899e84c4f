// The compact JSON form of a level packet that the map tool copies, pastes and prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "puzzle/map_packet_data.h"

namespace croptangle::map_tool {

// {"id":..,"gid":..,"difficulty":..,"size":..,"rewardCoin":..,"exp":"..","maps":".."}, members in this order.
std::string MapPacketToJson(const puzzle::MapPacketData& packet);
// Nothing unless the text is one JSON object whose present members have their types (members missing keep
// their defaults).
std::optional<puzzle::MapPacketData> MapPacketFromJson(std::string_view text);

}  // namespace croptangle::map_tool
