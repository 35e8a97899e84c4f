// The JSON form of the spec tables (the built-in table file, the saved copy, table lists in server answers).
// Include it only where JSON is read or written: nlohmann/json is slow to compile.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "design_data/result.h"
#include "design_data/spec_data.h"

namespace croptangle::design_data {

// Reading: the text must be one object. A member missing (or null) keeps its default; a present member
// must have its type (integers as JSON integers within int32, strings as strings, tables as arrays of
// objects; a null element of a table reads as a default record). Unknown members are ignored. The error
// names the first offending member, e.g. "specFarms[2].rewardCoin: expected an integer".
Result<SpecData> ParseSpecDataJson(std::string_view text);
Result<SpecData> SpecDataFromJson(const nlohmann::json& json);
// Reads a table file (the built-in file or a --table argument); the error names the file.
Result<SpecData> ReadSpecDataFile(const std::filesystem::path& path);

// Writing: every member in stored order, every field of every record; derived lists are not written.
nlohmann::ordered_json SpecDataToJson(const SpecData& data);
std::string SpecDataToJsonText(const SpecData& data, int indent = -1);

// One table on its own, e.g. a member of a server answer. `what` names the list in error messages.
template <class R>
Result<std::vector<R>> RecordsFromJson(const nlohmann::json& array, std::string_view what);
template <class R>
Result<R> RecordFromJson(const nlohmann::json& object, std::string_view what);
template <class R>
nlohmann::ordered_json RecordToJson(const R& record);
template <class R>
nlohmann::ordered_json RecordsToJson(const std::vector<R>& records);

// nlohmann's conversion hooks for the design records. from_json applies the rules above and throws
// std::invalid_argument with the same message when they are broken.
#define CROPTANGLE_DECLARE_JSON(Type)                    \
  void to_json(nlohmann::json& json, const Type& value); \
  void from_json(const nlohmann::json& json, Type& value);
CROPTANGLE_DECLARE_JSON(SpecData)
CROPTANGLE_DECLARE_JSON(SpecDataVersion)
CROPTANGLE_DECLARE_JSON(SpecOption)
CROPTANGLE_DECLARE_JSON(SpecSkin)
CROPTANGLE_DECLARE_JSON(SpecShopProduct)
CROPTANGLE_DECLARE_JSON(SpecLocalize)
CROPTANGLE_DECLARE_JSON(SpecMission)
CROPTANGLE_DECLARE_JSON(SpecFarm)
CROPTANGLE_DECLARE_JSON(SpecStarBox)
CROPTANGLE_DECLARE_JSON(SpecPickGame)
CROPTANGLE_DECLARE_JSON(SpecTargetBonus)
CROPTANGLE_DECLARE_JSON(SpecStarPass)
CROPTANGLE_DECLARE_JSON(SpecBadWord)
#undef CROPTANGLE_DECLARE_JSON

}  // namespace croptangle::design_data

// The level record lives in the puzzle layer, which has no JSON; its conversion is provided here (the only
// definition in the project), under the same rules.
template <>
struct nlohmann::adl_serializer<croptangle::puzzle::MapPacketData> {
  static void to_json(nlohmann::json& json, const croptangle::puzzle::MapPacketData& value);
  static void from_json(const nlohmann::json& json, croptangle::puzzle::MapPacketData& value);
};
