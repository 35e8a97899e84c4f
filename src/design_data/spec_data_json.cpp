// Reading and writing the JSON form of the spec tables, driven by the field lists of spec_fields.h.
#include "design_data/spec_data_json.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "design_data/spec_fields.h"
#include "design_data/spec_tables.h"
#include "engine/base/json_nesting.h"

namespace croptangle::design_data {

namespace {

// Converts spec tables between C++ records and JSON with one set of templates: ForEachField
// supplies a record's field names, ForEachSpecTable the table lists. Reading descends from the
// whole set to a table, a record and a field, and the first bad member ends it with an error text
// carrying its path. Sets, tables and records are built in locals and handed over only on success,
// so a failed read leaves the caller's value untouched. The Result functions return that error
// text, while the from_json hooks throw it.
template <class J>
bool ReadField(const J& value, int& out) {
  // Must come before the signed test: nlohmann's is_number_integer is also true for unsigned
  // values, and 18446744073709551615 read as int64 would turn into -1 and be accepted.
  if (value.is_number_unsigned()) {
    auto v = value.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    auto v = value.template get<std::int64_t>();
    // Both limits are needed, since a JSON value built in code from a signed number lands here
    // even when positive; -2147483648 still fits, -2147483649 is refused.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  // Floats end here even when whole: 3.0 is refused, as are true and "3".
  return false;
}

template <class J>
bool ReadField(const J& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.template get<std::string>();
  return true;
}

// Knows just the two field types that ReadField accepts; a field of another type needs a ReadField
// overload and its own wording here.
template <class M>
constexpr const char* Expected() {
  return std::is_same_v<M, int> ? "an integer (int32)" : "a string";
}

template <class R, class J>
bool ReadRecord(const J& json, std::string_view what, R& out, std::string& error) {
  // Null is a valid record and resets out to defaults rather than leaving its old content.
  if (json.is_null()) {
    out = R{};
    return true;
  }
  if (!json.is_object()) {
    error = std::string(what) + ": expected an object";
    return false;
  }
  // Starts from defaults, not from out, so a missing or null member gets the field's default and
  // not a leftover value.
  R record{};
  bool ok = true;
  ForEachField(record, [&](std::string_view name, auto& field) {
    // The callback cannot stop the field walk, so later fields are skipped by this flag and the
    // first error is kept.
    if (!ok) return;
    auto it = json.find(name);
    if (it == json.end() || it->is_null()) return;
    if (!ReadField(*it, field)) {
      using M = std::remove_reference_t<decltype(field)>;
      error = std::string(what) + "." + std::string(name) + ": expected " + Expected<M>();
      ok = false;
    }
  });
  if (ok) out = std::move(record);
  return ok;
}

// A null table reads as an empty list; one bad element refuses the whole table.
template <class R, class J>
bool ReadRecords(const J& json, std::string_view what, std::vector<R>& out, std::string& error) {
  if (json.is_null()) {
    out.clear();
    return true;
  }
  if (!json.is_array()) {
    error = std::string(what) + ": expected an array";
    return false;
  }
  std::vector<R> records;
  records.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    R record{};
    // The index becomes part of the path: element 2 of specFarms is read as "specFarms[2]", to
    // which ReadRecord adds ".rewardCoin" if that field is bad.
    if (!ReadRecord(json[i], std::string(what) + "[" + std::to_string(i) + "]", record, error)) return false;
    records.push_back(std::move(record));
  }
  out = std::move(records);
  return true;
}

// Writes fields that hold defaults too. With ordered_json the members keep the field order; with
// nlohmann::json they are sorted by name.
template <class J, class R>
J WriteRecord(const R& record) {
  J json = J::object();
  ForEachField(record, [&](std::string_view name, const auto& field) { json[std::string(name)] = field; });
  return json;
}

template <class J, class R>
J WriteRecords(const std::vector<R>& records) {
  J json = J::array();
  for (const auto& r : records) json.push_back(WriteRecord<J>(r));
  return json;
}

template <class J>
bool ReadSpecData(const J& json, SpecData& out, std::string& error) {
  if (!json.is_object()) {
    error = "the table set is not a JSON object";
    return false;
  }
  SpecData data;
  auto readMember = [&](std::string_view member, auto& list) {
    auto it = json.find(member);
    // A member that is absent leaves its list empty and is no error, so a set holding only some
    // tables still reads.
    if (it == json.end()) return true;
    return ReadRecords(*it, member, list, error);
  };
  // The version list is read by hand because the table walk below does not cover it; WriteSpecData
  // handles it apart in the same way.
  if (!readMember("specDataVersion", data.specDataVersion)) return false;
  bool ok = true;
  ForEachSpecTable(data, [&](std::string_view member, std::string_view, auto& list) {
    if (ok) ok = readMember(member, list);
  });
  if (!ok) return false;
  out = std::move(data);
  return true;
}

template <class J>
J WriteSpecData(const SpecData& data) {
  J json = J::object();
  // Written before the tables so that it comes first in ordered_json output.
  json["specDataVersion"] = WriteRecords<J>(data.specDataVersion);
  ForEachSpecTable(data, [&](std::string_view member, std::string_view, const auto& list) {
    json[std::string(member)] = WriteRecords<J>(list);
  });
  return json;
}

// Bridges to nlohmann's hooks, which have no return value to carry an error; value is unchanged
// when this throws.
template <class R>
void FromJsonOrThrow(const nlohmann::json& json, R& value, std::string_view what) {
  std::string error;
  if (!ReadRecord(json, what, value, error)) throw std::invalid_argument(error);
}

}  // namespace

Result<SpecData> ParseSpecDataJson(std::string_view text) {
  // Checks depth on the raw text, so input nested too deeply is refused before nlohmann builds any
  // value from it.
  if (auto deep = engine::JsonNestingError(text); !deep.empty()) return Result<SpecData>::Fail("the table set: " + deep);
  // With exceptions off, a syntax error yields a discarded value, which the next line turns into a
  // Fail.
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return Result<SpecData>::Fail("the table set is not valid JSON");
  return SpecDataFromJson(json);
}

Result<SpecData> SpecDataFromJson(const nlohmann::json& json) {
  SpecData data;
  std::string error;
  if (!ReadSpecData(json, data, error)) return Result<SpecData>::Fail(error);
  return Result<SpecData>::Ok(std::move(data));
}

Result<SpecData> ReadSpecDataFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<SpecData>::Fail(path.string() + ": cannot be opened");
  // An empty file gives an empty text, which is not JSON and so fails in the parse below.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Result<SpecData>::Fail(path.string() + ": read error");
  auto data = ParseSpecDataJson(text);
  if (!data) return Result<SpecData>::Fail(path.string() + ": " + data.error());
  return data;
}

nlohmann::ordered_json SpecDataToJson(const SpecData& data) {
  return WriteSpecData<nlohmann::ordered_json>(data);
}

// A negative indent gives one compact line. nlohmann's dump throws a type_error when a string
// field is not valid UTF-8.
std::string SpecDataToJsonText(const SpecData& data, int indent) {
  return SpecDataToJson(data).dump(indent);
}

template <class R>
Result<std::vector<R>> RecordsFromJson(const nlohmann::json& array, std::string_view what) {
  std::vector<R> records;
  std::string error;
  if (!ReadRecords(array, what, records, error)) return Result<std::vector<R>>::Fail(error);
  return Result<std::vector<R>>::Ok(std::move(records));
}

template <class R>
Result<R> RecordFromJson(const nlohmann::json& object, std::string_view what) {
  R record{};
  std::string error;
  if (!ReadRecord(object, what, record, error)) return Result<R>::Fail(error);
  return Result<R>::Ok(std::move(record));
}

template <class R>
nlohmann::ordered_json RecordToJson(const R& record) {
  return WriteRecord<nlohmann::ordered_json>(record);
}

template <class R>
nlohmann::ordered_json RecordsToJson(const std::vector<R>& records) {
  return WriteRecords<nlohmann::ordered_json>(records);
}

// The template bodies are visible only in this file, so other files can link these four functions
// just for the types instantiated here; a new record type needs a line in the list below.
#define CROPTANGLE_DEFINE_JSON(Type)                                                                 \
  template Result<std::vector<Type>> RecordsFromJson<Type>(const nlohmann::json&, std::string_view); \
  template Result<Type> RecordFromJson<Type>(const nlohmann::json&, std::string_view);               \
  template nlohmann::ordered_json RecordToJson<Type>(const Type&);                                   \
  template nlohmann::ordered_json RecordsToJson<Type>(const std::vector<Type>&);

// MapPacketData is in this list but not in the hooks list: its conversion is the adl_serializer at
// the end of the file.
CROPTANGLE_DEFINE_JSON(MapPacketData)
CROPTANGLE_DEFINE_JSON(SpecOption)
CROPTANGLE_DEFINE_JSON(SpecDataVersion)
CROPTANGLE_DEFINE_JSON(SpecSkin)
CROPTANGLE_DEFINE_JSON(SpecShopProduct)
CROPTANGLE_DEFINE_JSON(SpecLocalize)
CROPTANGLE_DEFINE_JSON(SpecMission)
CROPTANGLE_DEFINE_JSON(SpecFarm)
CROPTANGLE_DEFINE_JSON(SpecStarBox)
CROPTANGLE_DEFINE_JSON(SpecPickGame)
CROPTANGLE_DEFINE_JSON(SpecTargetBonus)
CROPTANGLE_DEFINE_JSON(SpecStarPass)
CROPTANGLE_DEFINE_JSON(SpecBadWord)
#undef CROPTANGLE_DEFINE_JSON

#define CROPTANGLE_DEFINE_HOOKS(Type)                       \
  void to_json(nlohmann::json& json, const Type& value) {   \
    json = WriteRecord<nlohmann::json>(value);              \
  }                                                         \
  void from_json(const nlohmann::json& json, Type& value) { \
    FromJsonOrThrow(json, value, #Type);                    \
  }

CROPTANGLE_DEFINE_HOOKS(SpecDataVersion)
CROPTANGLE_DEFINE_HOOKS(SpecOption)
CROPTANGLE_DEFINE_HOOKS(SpecSkin)
CROPTANGLE_DEFINE_HOOKS(SpecShopProduct)
CROPTANGLE_DEFINE_HOOKS(SpecLocalize)
CROPTANGLE_DEFINE_HOOKS(SpecMission)
CROPTANGLE_DEFINE_HOOKS(SpecFarm)
CROPTANGLE_DEFINE_HOOKS(SpecStarBox)
CROPTANGLE_DEFINE_HOOKS(SpecPickGame)
CROPTANGLE_DEFINE_HOOKS(SpecTargetBonus)
CROPTANGLE_DEFINE_HOOKS(SpecStarPass)
CROPTANGLE_DEFINE_HOOKS(SpecBadWord)
#undef CROPTANGLE_DEFINE_HOOKS

void to_json(nlohmann::json& json, const SpecData& value) {
  json = WriteSpecData<nlohmann::json>(value);
}

// Replaces the whole set: tables absent from the JSON end up empty instead of keeping what value
// held.
void from_json(const nlohmann::json& json, SpecData& value) {
  std::string error;
  if (!ReadSpecData(json, value, error)) throw std::invalid_argument(error);
}

}  // namespace croptangle::design_data

// MapPacketData belongs to the puzzle namespace, where argument-dependent lookup would not find
// hooks declared in design_data, so the serializer is specialized instead.
void nlohmann::adl_serializer<croptangle::puzzle::MapPacketData>::to_json(
    nlohmann::json& json, const croptangle::puzzle::MapPacketData& value) {
  json = croptangle::design_data::WriteRecord<nlohmann::json>(value);
}

void nlohmann::adl_serializer<croptangle::puzzle::MapPacketData>::from_json(
    const nlohmann::json& json, croptangle::puzzle::MapPacketData& value) {
  croptangle::design_data::FromJsonOrThrow(json, value, "MapPacketData");
}
