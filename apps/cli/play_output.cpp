// The JSON lines of croptangle-cli play and replay.
#include "play_output.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace croptangle::cli {
namespace {

using Json = nlohmann::ordered_json;
using namespace croptangle::puzzle;

// Turns a play into JSON lines on stdout, one object per line. The constructor hooks a printer to
// each event it lists, so those lines appear in the order the core raises them, while refusals and
// the state line are written when a command asks. Small converters give positions and tray entries
// the same shape in events and state. Keys keep insertion order, and nothing here flushes, which
// is left to the caller.
void Emit(const Json& j) {
  std::cout << j.dump() << "\n";
}

// Args is deduced from the event, so each fill function must accept exactly that event's arguments
// after the Json object. The handler keeps the name as a bare pointer, which suits string literals
// but not a temporary string.
template <class... Args, class Fill>
void Print(Event<Args...>& event, const char* name, Fill fill) {
  event.Subscribe([name, fill](const Args&... args) {
    Json j{{"event", name}};
    fill(j, args...);
    Emit(j);
  });
}

Json PosJson(const TilePos& p) {
  return Json{{"floor", p.floor}, {"stack", p.stack}, {"x", p.x}, {"y", p.y}};
}

// The origin is the entry's stored originPos, written in the same form as a board position.
Json EntryJson(const StockedTileData& e) {
  return Json{{"id", e.id},
              {"group", e.group()},
              {"direction", e.tileData.direction},
              {"origin", PosJson(e.originPos)}};
}

Json PositionsJson(const std::vector<TilePos>& list) {
  // Starts as an explicit array because a default Json is null: an empty list must print as [] for
  // readers that loop over it.
  Json out = Json::array();
  for (const TilePos& p : list) out.push_back(PosJson(p));
  return out;
}

Json EntriesJson(const std::vector<StockedTileData>& list) {
  Json out = Json::array();
  for (const StockedTileData& e : list) out.push_back(EntryJson(e));
  return out;
}

}  // namespace

PlayOutput::PlayOutput(PlaySession& session) : session_(session) {
  // The handlers capture no reference to this object; only PrintState uses the stored session,
  // which must therefore outlive it.
  GameCore& core = session.Core();
  Print(core.boardInitializeEvent, "boardInitializeEvent", [](Json& j, const TileMap& map, bool isMove) {
    j["positions"] = PositionsJson(map.Positions());
    j["isMove"] = isMove;
  });
  Print(core.onPhaseEvent, "onPhaseEvent", [](Json& j, int phase) { j["phase"] = phase; });
  Print(core.tileDisappearEvent, "tileDisappearEvent",
        [](Json& j, const TilePos& p) { j["pos"] = PosJson(p); });
  Print(core.tileRemoveAbleEvent, "tileRemoveAbleEvent",
        [](Json& j, const TilePos& p) { j["pos"] = PosJson(p); });
  Print(core.removeAbleTileEvent, "removeAbleTileEvent",
        [](Json& j, const std::vector<TilePos>& list) { j["positions"] = PositionsJson(list); });
  Print(core.stockTileEvent, "stockTileEvent", [](Json& j, int slot, const StockedTileData& e) {
    j["slot"] = slot;
    j["entry"] = EntryJson(e);
  });
  Print(core.matchStockTileEvent, "matchStockTileEvent",
        [](Json& j, const std::vector<StockedTileData>& list) { j["entries"] = EntriesJson(list); });
  // The event also passes the tile's data; the unnamed parameter is needed to match its signature
  // although nothing of it is printed.
  Print(core.moveStockToMapEvent, "moveStockToMapEvent",
        [](Json& j, const StockedTileData& e, const TilePos& p, const TileData&) {
          j["entry"] = EntryJson(e);
          j["pos"] = PosJson(p);
        });
  Print(core.onStockOverTileEvent, "onStockOverTileEvent", [](Json& j, int index, const StockedTileData& e) {
    j["index"] = index;
    j["entry"] = EntryJson(e);
  });
  Print(core.removeStockOverTileEvent, "removeStockOverTileEvent",
        [](Json& j, const StockedTileData& e) { j["entry"] = EntryJson(e); });
  // Coin and exp events carry the same arguments, so one function fills both. The type is printed
  // as its enum number, so renumbering AchiveCoinType changes the output.
  auto currency = [](Json& j, AchiveCoinType type, int amount, int shown) {
    j["type"] = static_cast<int>(type);
    j["amount"] = amount;
    j["shown"] = shown;
  };
  Print(core.achiveCoinEvent, "achiveCoinEvent", currency);
  Print(core.achiveExpEvent, "achiveExpEvent", currency);
  Print(core.goldTileEvent, "goldTileEvent", [](Json& j, const TilePos& p, int count) {
    j["pos"] = PosJson(p);
    j["goldCount"] = count;
  });
  Print(core.gamePhaseClearEvent, "gamePhaseClearEvent", [](Json& j, int phase) { j["phase"] = phase; });
  Print(core.gameClearEvent, "gameClearEvent", [](Json& j, int stars) { j["stars"] = stars; });
  // Adds no fields; the line holds just the event name.
  Print(core.gameOverEvent, "gameOverEvent", [](Json&) {});
}

void PlayOutput::Refused(const std::string& line) {
  Emit(Json{{"refused", line}});
}

// Reads the core at the moment of the call, so it can be used mid-play as well as at the end.
void PlayOutput::PrintState() {
  const GameCore& core = session_.Core();
  Json board = Json::array();
  // Tiles come in the map's own iteration order, and whether each can be taken is asked of the
  // core per tile.
  for (const auto& [pos, data] : core.GetMap()) {
    board.push_back(Json{{"floor", pos.floor},
                         {"stack", pos.stack},
                         {"x", pos.x},
                         {"y", pos.y},
                         {"group", data.group},
                         {"direction", data.direction},
                         {"takeable", core.IsRemoveAbleTile(pos)}});
  }
  // Mind the getters: exp comes from GetAchiveStar, while stars comes from GetCurrentStar. An
  // empty result prints as null rather than "", so a reader can tell that there is none yet.
  Json state{{"phase", core.GetNowPhase()},
             {"board", std::move(board)},
             {"tray", EntriesJson(core.GetStockedTiles())},
             {"row", EntriesJson(core.GetTableOverTileDatas())},
             {"coin", core.GetAchiveCoin()},
             {"exp", core.GetAchiveStar()},
             {"maxGold", core.GetMaxGoldCount()},
             {"stars", core.GetCurrentStar()},
             {"gameTime", core.GetGameTimeExact()},
             {"ended", core.IsGameEnd()},
             {"result", session_.Result().empty() ? Json(nullptr) : Json(session_.Result())}};
  Emit(Json{{"state", std::move(state)}});
}

}  // namespace croptangle::cli
