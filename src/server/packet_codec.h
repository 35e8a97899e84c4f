// Packets to and from JSON text, for code that must not pull in the JSON library (see packet_json.h).
#pragma once

#include <string>
#include <string_view>

#include "design_data/result.h"

namespace croptangle::server {

// Reads one packet: the text must be one object; missing or null members keep their defaults, unknown
// members are ignored, present members must have their type. The error names the first offending member.
template <class T>
design_data::Result<T> PacketFromJson(std::string_view text);

// Every member of the packet and of its base packet; an absent optional string is written as null.
template <class T>
std::string PacketToJson(const T& packet);

}  // namespace croptangle::server
