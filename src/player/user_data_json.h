// The stored JSON form of UserData: writing in the stored member order, and a reading that refuses
// unreadable texts with the reason.
#pragma once

#include <string>
#include <string_view>

#include "design_data/result.h"
#include "player/user_data.h"

namespace croptangle::player {

using design_data::Result;

// One compact JSON object; members in their declared order, maps as {"keys": [...], "values": [...]}, a
// GameItemType key as its number, absent strings as "".
std::string UserDataToJson(const UserData& data);

// Members missing from the text (or null) keep their defaults, unknown members are ignored, so texts of
// older and newer versions load. Fails, naming the member, on broken JSON, a text that is not an object, a
// member of the wrong kind, a number out of range, map lists of different lengths ("Make sure that both key
// and value types are serializable.") and a repeated map key.
Result<UserData> ParseUserData(std::string_view text);

}  // namespace croptangle::player
