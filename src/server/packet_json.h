// Reading and writing the server packets as JSON. Include it only in .cpp files: nlohmann/json is slow to
// compile.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design_data/result.h"
#include "server/packet_codec.h"
#include "server/packets.h"

namespace croptangle::server {

// PacketFromJson and PacketToJson (packet_codec.h) on JSON values. A present member must have its type
// (integers within int32, booleans, strings, arrays, objects); the error names the first offending member,
// e.g. "usedItem[1].count: expected an integer (int32)".
template <class T>
design_data::Result<T> PacketFromJsonValue(const nlohmann::json& json);

template <class T>
nlohmann::ordered_json PacketToJsonValue(const T& packet);

}  // namespace croptangle::server
