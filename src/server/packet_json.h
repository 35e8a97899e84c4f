// Reading and writing the server packets as JSON. Include it only in .cpp files: nlohmann/json is slow to compile.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design_data/result.h"
#include "server/packets.h"

namespace croptangle::server {

// Reads one packet from a JSON text. The text must be one object; a member that is missing or null keeps its
// default, unknown members are ignored, and a present member must have its type (integers within int32,
// booleans, strings, arrays, objects). The error names the first offending member, e.g.
// "usedItem[1].count: expected an integer".
template <class T>
design_data::Result<T> PacketFromJson(std::string_view text);
template <class T>
design_data::Result<T> PacketFromJsonValue(const nlohmann::json& json);

// Writes every member of the packet and of its base packet; an absent optional string is written as null.
template <class T>
nlohmann::ordered_json PacketToJsonValue(const T& packet);
template <class T>
std::string PacketToJson(const T& packet);

}  // namespace croptangle::server
