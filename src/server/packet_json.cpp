// The JSON reader and writer of the server packets, walking each record's Visit() member list.
#include "server/packet_json.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "design_data/spec_data_json.h"
#include "engine/base/json_nesting.h"

namespace croptangle::server {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Thrown inside the reader only; PacketFromJson turns it into a failed Result.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The fold is true when T matches at least one listed type exactly, and false for an empty list.
template <class T, class... Ts>
inline constexpr bool kIsAnyOf = (std::is_same_v<T, Ts> || ...);

// The design-table records, read and written by the design data's own JSON rules.
template <class T>
inline constexpr bool kIsDesignRecord =
    kIsAnyOf<T, puzzle::MapPacketData, design_data::SpecOption, design_data::SpecLocalize,
             design_data::SpecFarm, design_data::SpecStarBox, design_data::SpecStarPass,
             design_data::SpecPickGame, design_data::SpecTargetBonus, design_data::SpecDataVersion,
             design_data::SpecBadWord>;

// Holds for a record whose Visit() accepts a visitor taking a name and a field reference. The
// generic auto& parameter makes the probe fit fields of different types, and nothing is run to
// answer it.
template <class T>
concept Visitable = requires(T& t) {
  t.Visit([](const char*, auto&) {});
};

// Builds the path shown in error texts: "" and "count" give "count", while "usedItem[1]" and
// "count" give "usedItem[1].count".
std::string Member(const std::string& path, const char* name) {
  return path.empty() ? std::string(name) : path + "." + name;
}

// The unsigned test comes first because is_number_integer() is also true for unsigned values, and
// a value above the int64 range would wrap if fetched as int64. 2147483647 is accepted; 2147483648
// and the fraction 1.5 both reach the throw.
void ReadValue(const Json& j, int& out, const std::string& path) {
  if (j.is_number_unsigned()) {
    auto v = j.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      out = static_cast<int>(v);
      return;
    }
  } else if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(v);
      return;
    }
  }
  throw ReadError(path + ": expected an integer (int32)");
}

// Numbers are not converted, so 0 or 1 in place of false or true is an error.
void ReadValue(const Json& j, bool& out, const std::string& path) {
  if (!j.is_boolean()) throw ReadError(path + ": expected a boolean");
  out = j.get<bool>();
}

void ReadValue(const Json& j, std::string& out, const std::string& path) {
  if (!j.is_string()) throw ReadError(path + ": expected a string");
  out = j.get<std::string>();
}

void ReadValue(const Json& j, std::optional<std::string>& out, const std::string& path) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  // Reading into a local string first leaves out unchanged when ReadValue throws.
  std::string s;
  ReadValue(j, s, path);
  out = std::move(s);
}

// The top-level value has an empty path, so its error reads "packet: expected an object".
void RequireObject(const Json& j, const std::string& path) {
  if (!j.is_object()) throw ReadError((path.empty() ? std::string("packet") : path) + ": expected an object");
}

// A missing or null member is skipped and its field keeps the default of the fresh record, so only
// a present value of the wrong type is an error. The member's path is built only when there is
// something to read.
template <class F>
void ReadMember(const Json& object, const std::string& path, const char* name, F&& read) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return;
  read(*it, Member(path, name));
}

void ReadValue(const Json& j, puzzle::TilePos& out, const std::string& path) {
  RequireObject(j, path);
  // Filled apart from out, so a throw halfway leaves the caller's value as it was.
  puzzle::TilePos pos;
  ReadMember(j, path, "floor", [&](const Json& v, const std::string& p) { ReadValue(v, pos.floor, p); });
  ReadMember(j, path, "stack", [&](const Json& v, const std::string& p) { ReadValue(v, pos.stack, p); });
  ReadMember(j, path, "x", [&](const Json& v, const std::string& p) { ReadValue(v, pos.x, p); });
  ReadMember(j, path, "y", [&](const Json& v, const std::string& p) { ReadValue(v, pos.y, p); });
  out = pos;
}

void ReadValue(const Json& j, puzzle::TileData& out, const std::string& path) {
  RequireObject(j, path);
  puzzle::TileData data;
  ReadMember(j, path, "group", [&](const Json& v, const std::string& p) { ReadValue(v, data.group, p); });
  ReadMember(j, path, "direction",
             [&](const Json& v, const std::string& p) { ReadValue(v, data.direction, p); });
  out = data;
}

// The design data's reader reports failure through its Result. Rethrowing that text as ReadError
// lets it end in the same catch as the errors of the other readers.
template <class T>
requires kIsDesignRecord<T>
void ReadValue(const Json& j, T& out, const std::string& path) {
  auto record = design_data::RecordFromJson<T>(j, path);
  if (!record) throw ReadError(record.error());
  out = std::move(record).value();
}

// Declared ahead of the vector reader, which calls it for record elements. Argument-dependent
// lookup does not search an unnamed namespace, so a definition further down would not be found.
template <Visitable T>
void ReadValue(const Json& j, T& out, const std::string& path);

// Replaces the whole list. A null element becomes a default item instead of being dropped, so
// later items keep their index: [null, 5] read as integers gives 0 and 5.
template <class T>
void ReadValue(const Json& j, std::vector<T>& out, const std::string& path) {
  if (!j.is_array()) throw ReadError(path + ": expected an array");
  std::vector<T> items;
  items.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    T item{};
    if (!j[i].is_null()) ReadValue(j[i], item, path + "[" + std::to_string(i) + "]");
    items.push_back(std::move(item));
  }
  out = std::move(items);
}

// Visit() supplies each member's name and field, and the field's type picks the ReadValue
// overload, which recurses into nested records and lists. JSON members that Visit() does not name
// are never looked up, so extra ones do no harm.
template <Visitable T>
void ReadValue(const Json& j, T& out, const std::string& path) {
  RequireObject(j, path);
  T record{};
  record.Visit([&](const char* name, auto& field) {
    ReadMember(j, path, name, [&](const Json& v, const std::string& p) { ReadValue(v, field, p); });
  });
  out = std::move(record);
}

OrderedJson WriteValue(int v) {
  return v;
}
// Separate from the int overload so that a bool is written as true or false, not promoted to 1 or
// 0.
OrderedJson WriteValue(bool v) {
  return v;
}
OrderedJson WriteValue(const std::string& v) {
  return v;
}
// An empty optional is written as an explicit null, so the member stays in the object; reading it
// back gives none again.
OrderedJson WriteValue(const std::optional<std::string>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

OrderedJson WriteValue(const puzzle::TilePos& p) {
  // A braced list whose items are all name and value pairs becomes a JSON object, and ordered_json
  // keeps them in this order.
  return OrderedJson{{"floor", p.floor}, {"stack", p.stack}, {"x", p.x}, {"y", p.y}};
}

OrderedJson WriteValue(const puzzle::TileData& d) {
  return OrderedJson{{"group", d.group}, {"direction", d.direction}};
}

template <class T>
requires kIsDesignRecord<T> OrderedJson WriteValue(const T& record) {
  return design_data::RecordToJson<T>(record);
}

template <Visitable T>
OrderedJson WriteValue(const T& record);

template <class T>
OrderedJson WriteValue(const std::vector<T>& items) {
  OrderedJson array = OrderedJson::array();
  for (const auto& item : items) array.push_back(WriteValue(item));
  return array;
}

// Members appear in the order Visit() names them. Derived packets visit their base first, so the
// base members lead the object.
template <Visitable T>
OrderedJson WriteValue(const T& record) {
  OrderedJson object = OrderedJson::object();
  // Visit() is not const; the writer only reads the fields it is handed.
  const_cast<T&>(record).Visit(
      [&](const char* name, const auto& field) { object[name] = WriteValue(field); });
  return object;
}

}  // namespace

// ReadError must be caught first because it is itself a std::exception. Its text already names the
// member, while any other exception gets the "unreadable packet" prefix.
template <class T>
design_data::Result<T> PacketFromJsonValue(const nlohmann::json& json) {
  try {
    T packet{};
    ReadValue(json, packet, "");
    return design_data::Result<T>::Ok(std::move(packet));
  } catch (const ReadError& e) {
    return design_data::Result<T>::Fail(e.what());
  } catch (const std::exception& e) {
    return design_data::Result<T>::Fail(std::string("unreadable packet: ") + e.what());
  }
}

template <class T>
design_data::Result<T> PacketFromJson(std::string_view text) {
  if (auto deep = engine::JsonNestingError(text); !deep.empty()) return design_data::Result<T>::Fail(deep);
  // With exceptions off, malformed text yields a discarded value, which the next line turns into a
  // failure.
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return design_data::Result<T>::Fail("not a JSON text");
  return PacketFromJsonValue<T>(json);
}

template <class T>
nlohmann::ordered_json PacketToJsonValue(const T& packet) {
  return WriteValue(packet);
}

template <class T>
std::string PacketToJson(const T& packet) {
  // Strings coming from outside may hold broken UTF-8; replace such bytes rather than throw.
  return WriteValue(packet).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The templates are defined only in this file, so other files can link against just the types
// instantiated here. A new packet type needs its own line; a record used only inside others, such
// as RewardInfo, does not.
#define CROPTANGLE_PACKET_JSON(Type)                                                   \
  template design_data::Result<Type> PacketFromJson<Type>(std::string_view);           \
  template design_data::Result<Type> PacketFromJsonValue<Type>(const nlohmann::json&); \
  template nlohmann::ordered_json PacketToJsonValue<Type>(const Type&);                \
  template std::string PacketToJson<Type>(const Type&);

CROPTANGLE_PACKET_JSON(ReqPacketBase)
CROPTANGLE_PACKET_JSON(ResPacketBase)
CROPTANGLE_PACKET_JSON(ItemInfo)
CROPTANGLE_PACKET_JSON(SnapShot)
CROPTANGLE_PACKET_JSON(ResCrossPromotionData)
CROPTANGLE_PACKET_JSON(NetResIntroCheck)
CROPTANGLE_PACKET_JSON(NetResIntroCheck::MobileVersion)
CROPTANGLE_PACKET_JSON(NetResLogin)
CROPTANGLE_PACKET_JSON(NetRequest_SpecDataPacket)
CROPTANGLE_PACKET_JSON(SpecDataFromServer)
CROPTANGLE_PACKET_JSON(NetRequest_GameStartPacket)
CROPTANGLE_PACKET_JSON(NetResGameStart)
CROPTANGLE_PACKET_JSON(NetRequest_GameEndPacket)
CROPTANGLE_PACKET_JSON(NetRequest_SnapShopPacket)
CROPTANGLE_PACKET_JSON(NetResSnapShot)
CROPTANGLE_PACKET_JSON(NetRequest_HarvestPacket)
CROPTANGLE_PACKET_JSON(NetRequest_PickGamePacket)
CROPTANGLE_PACKET_JSON(NetRequest_StarPassPacket)
CROPTANGLE_PACKET_JSON(ResPacketCrossPromotion)
CROPTANGLE_PACKET_JSON(NetRequset_LoadSnapShotPacket)
CROPTANGLE_PACKET_JSON(NetRequset_SnapShotSeachIdPacket)
CROPTANGLE_PACKET_JSON(NetResLoadSnapShot)
#undef CROPTANGLE_PACKET_JSON

}  // namespace croptangle::server
