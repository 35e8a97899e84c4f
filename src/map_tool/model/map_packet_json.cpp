// The compact JSON form of a level packet, through the design records' own JSON rules.
#include "map_tool/model/map_packet_json.h"

#include <nlohmann/json.hpp>

#include "design_data/spec_data_json.h"

namespace croptangle::map_tool {

std::string MapPacketToJson(const puzzle::MapPacketData& packet) {
  return design_data::RecordToJson(packet).dump();
}

std::optional<puzzle::MapPacketData> MapPacketFromJson(std::string_view text) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto packet = design_data::RecordFromJson<puzzle::MapPacketData>(json, "level");
  if (!packet) return std::nullopt;
  return packet.value();
}

}  // namespace croptangle::map_tool
