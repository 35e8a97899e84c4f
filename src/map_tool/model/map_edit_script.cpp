// The headless map tool's command lines and their JSON answers.
#include "map_tool/model/map_edit_script.h"

#include <chrono>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "map_tool/model/map_packet_json.h"
#include "puzzle/map_data_util.h"

namespace croptangle::map_tool {
namespace {

using Json = nlohmann::ordered_json;
using TileMoveType = MapToolManager::TileMoveType;

// Turns one text line into calls on the manager and gives one JSON line back. Run splits the line
// at whitespace and tries the read-only commands, then RunStore, then RunEdit; a line that none of
// them takes is answered as refused. While a command runs, the manager calls back into this
// object, filling events_ through listeners and notices_ through ShowNotice, and those lists
// become the answer. Each list is therefore emptied before the command that fills it. A save or
// load is waited for inside the command, so that its notice can still join the answer.
std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Whole-number arguments; nothing when one is not a whole number.
std::optional<std::vector<int>> Numbers(const std::vector<std::string>& args, std::size_t from = 0) {
  // No arguments give an empty list rather than nothing, which lets commands such as Undo go
  // through the same table as those with numbers.
  std::vector<int> out;
  for (std::size_t i = from; i < args.size(); ++i) {
    auto value = puzzle::MapDataUtil::ParseInt(args[i]);
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

std::optional<TileMoveType> MoveType(const std::string& name) {
  static const std::pair<const char*, TileMoveType> kMoves[] = {
      {"Up", TileMoveType::Up},           {"Down", TileMoveType::Down},
      {"Left", TileMoveType::Left},       {"Right", TileMoveType::Right},
      {"FloorUp", TileMoveType::FloorUp}, {"FloorDown", TileMoveType::FloorDown}};
  for (const auto& [text, type] : kMoves) {
    if (name == text) return type;
  }
  return std::nullopt;
}

}  // namespace

// manager_ is declared before events_ and notices_ and so is built first. Listening and opening
// the level wait for the constructor's body, when both lists exist to be written to.
MapEditScript::MapEditScript(MapToolSession& session, LevelStoreTransport* store, MapClipboard* clipboard,
                             std::function<void()> waitForStore, double storeWaitSeconds)
    : store_(store),
      waitForStore_(std::move(waitForStore)),
      storeWaitSeconds_(storeWaitSeconds),
      manager_(session, *this, store, clipboard) {
  // A listener on every type also keeps validation running, because PlayEvent returns before its
  // rule check for a type that was never registered.
  for (int i = 0; i < kMapToolEventTypeCount; ++i) {
    const auto type = static_cast<MapToolEventType>(i);
    manager_.AddEvent(type, [this, type] { events_.emplace_back(EventTypeName(type)); });
  }
  manager_.MapOpen(session.level);
}

std::string MapEditScript::Run(std::string_view line) {
  const std::vector<std::string> words = Words(line);
  std::optional<std::string> answer;
  if (!words.empty()) {
    const std::string& op = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (op == "Level" && args.empty()) {
      answer = LevelLine();
    } else if (op == "Errors" && args.empty()) {
      answer = ErrorsLine();
    } else if (op == "Info" && args.empty()) {
      answer = InfoLine();
    } else {
      // RunStore goes first and empties notices_ even when the line is not its own, so notices do
      // not pile up over a run of edits.
      answer = RunStore(op, args);
      if (!answer) answer = RunEdit(op, args);
    }
  }
  // Reached for an empty line, an unknown command, or a known one with the wrong number or kind of
  // arguments.
  if (!answer) answer = Json{{"refused", std::string(line)}}.dump();
  return *answer;
}

std::optional<std::string> MapEditScript::RunEdit(const std::string& op,
                                                  const std::vector<std::string>& args) {
  MapToolManager& m = manager_;
  using Args = const std::vector<int>&;
  // The floor is read when the edit runs, so tile commands act on the floor chosen last.
  auto at = [&m](Args a) { return puzzle::TilePos(m.Floor(), a[0], a[1]); };
  // The edits with whole-number arguments: how many they take (-1: one or more) and what they call.
  struct NumberEdit {
    const char* name;
    int count;
    std::function<bool(Args)> run;
  };
  const NumberEdit kEdits[] = {
      {"EditTile", 2, [&](Args a) { return m.EditTile(at(a)); }},
      {"EditRandomTile", 2, [&](Args a) { return m.EditRandomTile(at(a)); }},
      {"RemoveTile", 2, [&](Args a) { return m.RemoveTile(at(a)); }},
      {"ChangeBoardSize", 1, [&](Args a) { return m.ChangeBoardSize(a[0]); }},
      {"ChangeCurrentFloor", 1, [&](Args a) { return m.ChangeCurrentFloor(a[0]); }},
      {"ChangeMaxFloor", 1, [&](Args a) { return m.ChangeMaxFloor(a[0]); }},
      {"AddArt", 1, [&](Args a) { return m.AddArt(a[0]); }},
      {"RemoveArt", 1, [&](Args a) { return m.RemoveArt(a[0]); }},
      {"SetSelectedGroup", 1, [&](Args a) { return m.SetSelectedGroup(a[0]); }},
      {"SetGroupMaxSetCount", 2, [&](Args a) { return m.SetGroupMaxSetCount(a[0], a[1]); }},
      {"SetStackDirection", 1, [&](Args a) { return m.SetStackDirection(a[0]); }},
      {"SetDifficulty", 1, [&](Args a) { return m.SetDifficulty(a[0]); }},
      {"SetClearReward", 1, [&](Args a) { return m.SetClearReward(a[0]); }},
      {"SetExp", -1, [&](Args a) { return m.SetExp(a); }},
      {"MirrorVertical", 0, [&](Args) { return m.MirrorVertical(); }},
      {"MirrorHorizontal", 0, [&](Args) { return m.MirrorHorizontal(); }},
      {"Turn", 0, [&](Args) { return m.Turn(); }},
      {"Undo", 0, [&](Args) { return m.Undo(); }},
      {"Redo", 0, [&](Args) { return m.Redo(); }},
  };
  bool known = false;  // the line is a command, whatever its outcome
  events_.clear();
  // Arguments that are not all whole numbers, as in "MoveTiles Up", skip the table and are matched
  // by the branches below it.
  if (auto nums = Numbers(args)) {
    const int n = static_cast<int>(nums->size());
    for (const NumberEdit& edit : kEdits) {
      // "EditTile 3 4" has n = 2 and matches its count; "EditTile 3" does not and ends up refused.
      // For SetExp the count is -1, so "SetExp 10 20 30" passes and a bare "SetExp" does not.
      if (op == edit.name && (edit.count == n || (edit.count < 0 && n > 0))) {
        // The result is dropped on purpose of the answer's shape: an edit the manager turns down
        // still counts as a command and shows an empty event list.
        edit.run(*nums);
        known = true;
      }
    }
  }
  if (op == "SetGoldIndex" && args.size() == 2 && (args[0] == "on" || args[0] == "off")) {
    if (auto group = puzzle::MapDataUtil::ParseInt(args[1])) {
      m.SetGoldIndex(args[0] == "on", *group);
      known = true;
    }
  } else if (op == "MoveTiles" && args.size() == 1) {
    if (auto type = MoveType(args[0])) {
      m.MoveTiles(*type);
      known = true;
    }
  } else if (op == "PhaseChange" && args.size() == 1 && (args[0] == "next" || args[0] == "prev")) {
    m.PhaseChange(args[0] == "next");
    known = true;
  }
  if (!known) return std::nullopt;
  // Events stand in the order raised. Placing a tile on a free cell gives Error_List_Changed and
  // then Tile_Change, since the rules are checked before the listeners of the edit's own event are
  // called.
  return Json{{"op", op}, {"events", events_}}.dump();
}

std::optional<std::string> MapEditScript::RunStore(const std::string& op,
                                                   const std::vector<std::string>& args) {
  notices_.clear();
  if (op == "SaveMap" && args.empty()) {
    // False means no request was sent, so there is nothing to wait for; the manager has already
    // given its notice.
    if (manager_.SaveMap()) WaitForAnswer();
  } else if (op == "LoadMap" && args.size() == 1 && Numbers(args)) {
    if (manager_.LoadMap((*Numbers(args))[0])) WaitForAnswer();
  } else if (op == "CopyMap" && args.empty()) {
    manager_.CopyMap();
  } else if (op == "PasteMap" && args.empty()) {
    manager_.PasteMap();
  } else {
    return std::nullopt;
  }
  // The last notice is the outcome. It is null when the wait ran out before the store answered.
  Json notice = notices_.empty() ? Json(nullptr) : Json(notices_.back());
  return Json{{"op", op}, {"notice", notice}}.dump();
}

void MapEditScript::WaitForAnswer() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(storeWaitSeconds_);
  // A store that answers during the request itself has already ended the loading state, and the
  // loop is not entered.
  while (manager_.IsLoading() && store_ != nullptr) {
    store_->Poll();
    // Poll may have delivered the answer, so the state is read again before sleeping. Testing the
    // deadline after the poll gives even a wait of 0 seconds one poll.
    if (!manager_.IsLoading() || std::chrono::steady_clock::now() > until) break;
    if (waitForStore_) waitForStore_();
  }
}

std::string MapEditScript::LevelLine() const {
  const MapToolManager& m = manager_;
  Json counts = Json::object();
  // A group whose last tile was removed can still be listed here with a count of 0, because Count
  // keeps its entry until the next Recount.
  for (const auto& [group, count] : m.currntGroupTileCount()) counts[std::to_string(group)] = count;
  // The packet text is parsed again so that it nests as an object; inserted as it is, it would
  // become one quoted string.
  return Json{{"level", Json::parse(MapPacketToJson(m.Level().ToPacketData()))},
              {"phase", m.Level().nowPhase},
              {"floor", m.Floor()},
              {"group", m.SelectedGroup()},
              {"counts", counts}}
      .dump();
}

std::string MapEditScript::ErrorsLine() const {
  Json names = Json::array();
  // Warnings are listed along with errors, in the order in which the rules began to fail.
  for (const MapToolError* rule : manager_.currentErrorList()) names.push_back(rule->Name());
  return Json{{"errors", names}, {"text", manager_.GetErrorText()}}.dump();
}

std::string MapEditScript::InfoLine() const {
  return Json{{"info", manager_.GetInfoText()}}.dump();
}

}  // namespace croptangle::map_tool
