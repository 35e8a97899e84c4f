// The level store's requests: the save and load packets, the statistics of a saved phase, the form the
// store receives, the answers it gives, and the transport seam both store back ends implement.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "puzzle/map_data.h"
#include "puzzle/map_packet_data.h"

namespace croptangle::map_tool {

// Statistics about the current phase of a saved level (member names are the stored names).
struct MapLogPacketData {
  int gid = 0;
  std::string difficulty;  // the difficulty's name: EASY, NORMAL or HARD
  int use_layer = 0;       // floors holding at least one tile
  int use_group = 0;       // chosen arts
  int f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0, f8 = 0, f9 = 0, f10 = 0;  // tiles per floor
  int total = 0;            // tiles on all floors, floors above 10 included
  int start_open_tile = 0;  // tiles open at the start
};

struct GoogleReqPacketSaveMap {
  puzzle::MapPacketData mapData;
  MapLogPacketData mapLogData;
};

struct GoogleReqPacketLoadMap {
  int gid = 0;
};

struct GoogleResPacketSaveMap {
  bool success = false;
  std::string error;
};

struct GoogleResPacketLoadMap {
  bool success = false;
  std::string error;
  std::optional<puzzle::MapPacketData> data;  // absent when the answer had none
};

using StoreForm = std::vector<std::pair<std::string, std::string>>;

// The name of a difficulty ("EASY", "NORMAL", "HARD"); a number outside them gives its decimal text.
std::string DifficultyName(puzzle::MapData::Difficulty difficulty);

// Tiles of the phase open at the start: no stack-0 tile above them on any higher floor, looking at the
// same cell across an even floor distance and at the four cells towards the lower floor's side across
// an odd one. A statistic only; play uses the board's own covering rule.
int CountStartOpenTiles(const puzzle::MapTileData& phase);
// The statistics of the level's current phase (a level without a current phase gives zero counts).
MapLogPacketData MakeMapLogPacketData(const puzzle::MapData& level);
GoogleReqPacketSaveMap MakeSaveMapRequest(const puzzle::MapData& level);

// The forms: "mathod" with the operation, then one field per field of the request, nested records
// expanded in place, the first occurrence of a name winning.
StoreForm MakeSaveMapForm(const GoogleReqPacketSaveMap& request);
StoreForm MakeLoadMapForm(const GoogleReqPacketLoadMap& request);

// The answers: nothing when the body is not a JSON object of the answer's form.
std::optional<GoogleResPacketSaveMap> ParseSaveMapAnswer(std::string_view body);
std::optional<GoogleResPacketLoadMap> ParseLoadMapAnswer(std::string_view body);

// Carries one store form and brings back the answer's body; nothing when the request failed in transport.
// Completions run on the main thread, from Poll, never from inside Post.
class LevelStoreTransport {
 public:
  using Completion = std::function<void(std::optional<std::string> body)>;
  virtual ~LevelStoreTransport() = default;
  virtual void Post(StoreForm form, Completion done) = 0;
  // Runs the completions that have arrived (once a frame, or in a loop by a headless driver).
  virtual void Poll() = 0;
  // Requests posted whose completion has not run yet.
  virtual int PendingCount() const = 0;
  // Where levels go, for the editor's status line and the docs ("http://...", "embedded store at ...").
  virtual std::string Describe() const = 0;
};

// Sends "editMap" with the level (all phases) and the statistics of its current phase.
struct GoogleRequestSaveMap {
  static void Request(LevelStoreTransport& store, const puzzle::MapData& level,
                      std::function<void(std::optional<GoogleResPacketSaveMap>)> callback);
};

// Sends "getMap" for a level number.
struct GoogleRequestLoadMap {
  static void Request(LevelStoreTransport& store, int gid,
                      std::function<void(std::optional<GoogleResPacketLoadMap>)> callback);
};

}  // namespace croptangle::map_tool
