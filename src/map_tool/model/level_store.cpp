// The level store's packets: statistics of a phase, the save and load forms and the answers' reading.
#include "map_tool/model/level_store.h"

#include <cstdint>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "map_tool/model/map_packet_json.h"

namespace croptangle::map_tool {

// Turns a level into a flat list of name and value pairs, gives it to a transport and reads the
// returned body into a typed answer. A save pairs the whole packet with counts taken from the
// current phase; a load sends just the number. Callbacks get an empty optional when the transport
// failed or the body had the wrong shape, while a refusal by the store arrives as an answer with
// success false. No state is kept between calls.
std::string DifficultyName(puzzle::MapData::Difficulty difficulty) {
  switch (difficulty) {
    case puzzle::MapData::Difficulty::EASY:
      return "EASY";
    case puzzle::MapData::Difficulty::NORMAL:
      return "NORMAL";
    case puzzle::MapData::Difficulty::HARD:
      return "HARD";
  }
  return std::to_string(static_cast<int>(difficulty));
}

int CountStartOpenTiles(const puzzle::MapTileData& phase) {
  const puzzle::TileMap& map = phase.map;
  auto covered = [&](int floor, int x, int y) {
    // The counter is wider than int so that a maxFloor at the top of the int range cannot overflow
    // it and the loop still ends.
    for (long long upper = static_cast<long long>(floor) + 1; upper <= phase.maxFloor; ++upper) {
      const int f = static_cast<int>(upper);
      std::vector<std::pair<long long, long long>> cells = {{x, y}};
      if ((upper - floor) % 2 != 0) {
        // For a tile at (2,3) on floor 1, floor 2 is searched at (1,2), (2,2), (1,3) and (2,3).
        // From floor 2, floor 3 is searched at (3,4), (2,4), (3,3) and (2,3). From floor 1 to
        // floor 3 the distance is even and only (2,3) counts.
        const long long s = floor % 2 != 0 ? -1 : 1;  // odd floors look down-left, even floors up-right
        cells = {{x + s, y + s}, {x, y + s}, {x + s, y}, {x, y}};
      }
      for (const auto& [cx, cy] : cells) {
        // A neighbour outside the int range cannot be a key of the map, and narrowing it could
        // match an unrelated tile.
        if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) continue;
        if (map.contains(puzzle::TilePos(f, static_cast<int>(cx), static_cast<int>(cy), 0))) return true;
      }
    }
    return false;
  };
  int open = 0;
  for (const auto& [pos, data] : map) {
    if (!covered(pos.floor, pos.x, pos.y)) ++open;
  }
  return open;
}

MapLogPacketData MakeMapLogPacketData(const puzzle::MapData& level) {
  MapLogPacketData log;
  log.gid = level.gid;
  log.difficulty = DifficultyName(level.difficulty);
  const puzzle::MapTileData* phase = level.NowMap();
  // Without a current phase the gid and difficulty name are still filled in; the counts stay 0.
  if (phase == nullptr) return log;
  log.use_group = static_cast<int>(phase->tileArtList.size());
  std::map<int, int> perFloor;
  for (const auto& [pos, data] : phase->map) ++perFloor[pos.floor];
  int* floors[10] = {&log.f1, &log.f2, &log.f3, &log.f4, &log.f5,
                     &log.f6, &log.f7, &log.f8, &log.f9, &log.f10};
  for (const auto& [floor, count] : perFloor) {
    // Floors outside 1 to 10 have no field of their own but still count in total and use_layer.
    // With 9, 4 and 3 tiles on floors 1, 2 and 12, f1 is 9, f2 is 4, total is 16 and use_layer is
    // 3.
    if (floor >= 1 && floor <= 10) *floors[floor - 1] = count;
    log.total += count;
  }
  log.use_layer = static_cast<int>(perFloor.size());
  log.start_open_tile = CountStartOpenTiles(*phase);
  return log;
}

GoogleReqPacketSaveMap MakeSaveMapRequest(const puzzle::MapData& level) {
  return {level.ToPacketData(), MakeMapLogPacketData(level)};
}

namespace {

// Appends a field unless its name was already given (the first occurrence wins).
class FormWriter {
 public:
  // "mathod" is also in names_ from the start, so no later field can add a second one. The
  // embedded store looks the operation up under this exact spelling.
  explicit FormWriter(const char* method) { form_.emplace_back("mathod", method); }
  FormWriter& Add(const char* name, std::string value) {
    if (names_.insert(name).second) form_.emplace_back(name, std::move(value));
    return *this;
  }
  FormWriter& Add(const char* name, int value) { return Add(name, std::to_string(value)); }
  StoreForm Take() { return std::move(form_); }

 private:
  StoreForm form_;
  std::set<std::string> names_{"mathod"};
};

}  // namespace

StoreForm MakeSaveMapForm(const GoogleReqPacketSaveMap& request) {
  const puzzle::MapPacketData& m = request.mapData;
  const MapLogPacketData& l = request.mapLogData;
  FormWriter form("editMap");
  form.Add("id", m.id).Add("gid", m.gid).Add("difficulty", m.difficulty).Add("size", m.size);
  form.Add("rewardCoin", m.rewardCoin).Add("exp", m.exp).Add("maps", m.maps);
  // These two are dropped because the packet has already given both names. The packet must stay
  // first: otherwise difficulty would be sent as a name such as "HARD", which the embedded store
  // refuses as no integer.
  form.Add("gid", l.gid)
      .Add("difficulty", l.difficulty)
      .Add("use_layer", l.use_layer)
      .Add("use_group", l.use_group);
  form.Add("f1", l.f1).Add("f2", l.f2).Add("f3", l.f3).Add("f4", l.f4).Add("f5", l.f5);
  form.Add("f6", l.f6).Add("f7", l.f7).Add("f8", l.f8).Add("f9", l.f9).Add("f10", l.f10);
  form.Add("total", l.total).Add("start_open_tile", l.start_open_tile);
  return form.Take();
}

StoreForm MakeLoadMapForm(const GoogleReqPacketLoadMap& request) {
  return FormWriter("getMap").Add("gid", request.gid).Take();
}

namespace {

// success and error of any answer; false when the body is not an object with those members' types.
bool ReadAnswerHead(const nlohmann::json& body, bool& success, std::string& error) {
  if (!body.is_object()) return false;
  auto s = body.find("success");
  // A missing or null member keeps the caller's default, while one of the wrong type rejects the
  // whole answer.
  if (s != body.end() && !s->is_null()) {
    if (!s->is_boolean()) return false;
    success = s->get<bool>();
  }
  auto e = body.find("error");
  if (e != body.end() && !e->is_null()) {
    if (!e->is_string()) return false;
    error = e->get<std::string>();
  }
  return true;
}

}  // namespace

std::optional<GoogleResPacketSaveMap> ParseSaveMapAnswer(std::string_view body) {
  // With the last argument false, malformed text gives a discarded value instead of throwing.
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  GoogleResPacketSaveMap answer;
  if (json.is_discarded() || !ReadAnswerHead(json, answer.success, answer.error)) return std::nullopt;
  return answer;
}

std::optional<GoogleResPacketLoadMap> ParseLoadMapAnswer(std::string_view body) {
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  GoogleResPacketLoadMap answer;
  if (json.is_discarded() || !ReadAnswerHead(json, answer.success, answer.error)) return std::nullopt;
  auto data = json.find("data");
  // Data that is missing or not an object leaves answer.data empty without rejecting the answer,
  // so callers must check it even when success is true.
  if (data != json.end() && data->is_object()) answer.data = MapPacketFromJson(data->dump());
  return answer;
}

void GoogleRequestSaveMap::Request(LevelStoreTransport& store, const puzzle::MapData& level,
                                   std::function<void(std::optional<GoogleResPacketSaveMap>)> callback) {
  // The form is built before Post, and the completion captures only the callback, so `level` need
  // not outlive this call.
  store.Post(MakeSaveMapForm(MakeSaveMapRequest(level)),
             [callback = std::move(callback)](std::optional<std::string> body) {
               callback(body ? ParseSaveMapAnswer(*body) : std::nullopt);
             });
}

// Success does not prove that the level was ever saved: the embedded store answers an unknown
// number above 0 with a new empty level.
void GoogleRequestLoadMap::Request(LevelStoreTransport& store, int gid,
                                   std::function<void(std::optional<GoogleResPacketLoadMap>)> callback) {
  store.Post(MakeLoadMapForm(GoogleReqPacketLoadMap{gid}),
             [callback = std::move(callback)](std::optional<std::string> body) {
               callback(body ? ParseLoadMapAnswer(*body) : std::nullopt);
             });
}

}  // namespace croptangle::map_tool
