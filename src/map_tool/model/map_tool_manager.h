// MapToolManager: the map tool's controller. It owns every editing operation on the current phase of the
// level being edited, the event table the views listen on, the validation lists, undo and redo, and the
// level store and clipboard operations. It has no SDL: the editor scene and croptangle-cli both drive it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/lifetime.h"
#include "map_tool/model/level_store.h"
#include "map_tool/model/map_clipboard.h"
#include "map_tool/model/map_tool_error.h"
#include "map_tool/model/map_tool_history.h"
#include "map_tool/model/map_tool_host.h"
#include "puzzle/map_data.h"

namespace croptangle::map_tool {

// Stored numbers: keep them.
enum class MapToolEventType : int {
  Map_Open = 0,
  BoardSize_Change = 1,
  Current_Floor_Change = 2,
  Max_Floor_Change = 3,
  Art_Set_Change = 4,
  Art_Change = 5,
  Group_Change = 6,
  Group_Info_Change = 7,
  Tile_Change = 8,
  Star_Info_Change = 9,
  Difficulty_Info_Change = 10,
  Error_List_Changed = 11,
};
inline constexpr int kMapToolEventTypeCount = 12;
// "Map_Open", "Tile_Change", ...
std::string_view EventTypeName(MapToolEventType type);

// The editor's state that outlives one editor scene: the level being edited (a play-test leaves the scene
// and comes back to it), the selected art set and the undo history.
struct MapToolSession {
  puzzle::MapData level;
  std::string selectedArtSet = "harvestTile";
  MapToolHistory history;
};

// The notices the controller shows (designer-facing texts, used as they stand).
namespace notice {
inline constexpr const char* kSaveWithErrors = "에러를 해결하고 저장하세요";
inline constexpr const char* kSaveSuccess = "Save Sucess";
inline constexpr const char* kSaveFail = "Save Fail";
inline constexpr const char* kLoadFail = "LoadFail";
inline constexpr const char* kCopySuccess = "Copy Success";
inline constexpr const char* kCopyFail = "Copy Fail";
inline constexpr const char* kPasteFail = "Paste Fail";
}  // namespace notice

class MapToolManager {
 public:
  using EventType = MapToolEventType;
  using TilePos = puzzle::TilePos;
  using Listener = std::function<void()>;
  using ListenerId = int;

  // Stored numbers: keep them.
  enum class TileMoveType : int { Up = 0, Down = 1, Left = 2, Right = 3, FloorUp = 4, FloorDown = 5 };

  // `store` and `clipboard` may be null (their operations then fail with their notices). The session,
  // host, store and clipboard must outlive the manager.
  MapToolManager(MapToolSession& session, MapToolHost& host, LevelStoreTransport* store,
                 MapClipboard* clipboard);
  ~MapToolManager();
  MapToolManager(const MapToolManager&) = delete;
  MapToolManager& operator=(const MapToolManager&) = delete;

  // ---- scene start and opening ----
  // Loads level 1 from the store when the session's level has no number yet, else reopens it.
  void Start();
  // Makes `level` the one being edited (its nowPhase current), floor at its top, counts rebuilt, the
  // failing list emptied, Map_Open raised. The undo history belongs to the level it was made on and is
  // cleared (Start reopens the session's own level and keeps it, so a play-test round trip keeps it too).
  void MapOpen(puzzle::MapData level);

  // ---- edits (each true when it changed something or raised its event; refused edits give false) ----
  bool EditTile(const TilePos& pos);
  bool EditRandomTile(const TilePos& pos);
  bool RemoveTile(const TilePos& pos);
  bool ChangeBoardSize(int newSize);
  bool ChangeCurrentFloor(int newFloor);
  bool ChangeMaxFloor(int newMaxFloor);
  bool AddArt(int artNum);
  bool RemoveArt(int artNum);
  bool IsArtContain(int artNum) const;
  bool SetSelectedGroup(int groupNum);
  bool SetGroupMaxSetCount(int groupNum, int maxCount);
  int GetGroupMaxSetCount(int groupNum) const;  // 0 for group 0 and groups past N
  bool SetGoldIndex(bool isOn, int groupNum);
  bool IsGoldIndex(int groupNum) const;
  int GetCurrentGroupTileCount(int groupNum) const;  // 0 when never counted
  int GetGroupTotalMaxSetCount() const;
  // The direction buttons: the active direction's button turns stack mode off, another sets it.
  // Direction 0 turns it off. False for numbers outside 0..4.
  bool SetStackDirection(int direction);
  // Abandoned as a whole (false) when a tile would leave the valid range.
  bool MoveTiles(TileMoveType tileMoveType);
  bool PhaseChange(bool isNext);
  bool SetDifficulty(int difficulty);  // 1..3
  bool SetClearReward(int value);
  // The star experience thresholds: one entry per field, each taken as its absolute value.
  bool SetExp(const std::vector<int>& exp);
  const std::vector<int>& GetExp() const;
  // Selects the art set the editor draws with (a tile-art skin name) and raises Art_Set_Change.
  void SetSelectedArt(const std::string& artSet);
  const std::string& GetSelectedArt() const;

  // Mirror and quarter turn of the current phase about the board's centre (in half-tile steps:
  // y -> M - y, x -> M - x, and (x, y) -> (y, M - x), with M = 2 * size - 2, or further out when tiles lie
  // past the board's edge, so every position stays valid). Pile directions turn with the board.
  bool MirrorVertical();
  bool MirrorHorizontal();
  bool Turn();

  // ---- undo and redo ----
  bool CanUndo() const;
  bool CanRedo() const;
  bool Undo();
  bool Redo();
  // Everything done between Begin and End (a paint or erase drag) becomes one undo step. Nests.
  void BeginEditGroup();
  void EndEditGroup();

  // ---- play-test, store, clipboard ----
  // Refused (false) while an error fails or the host has no game.
  bool PlayGame();
  // Asynchronous: the answer's notice comes through the host once the store's Poll delivers it. Refused
  // (false) while a request is in flight.
  bool SaveMap();
  bool LoadMap(int gid);
  bool CopyMap();
  bool PasteMap();
  // A request is in flight (the loading overlay shows; the shortcuts are ignored).
  bool IsLoading() const { return loading_; }

  // ---- events ----
  ListenerId AddEvent(EventType type, Listener action);
  void RemoveEvent(EventType type, ListenerId id);
  // Nothing when no listener was ever added for the type; else re-evaluates the rules for it (not for
  // Error_List_Changed), then calls its listeners.
  void PlayEvent(EventType type);

  // ---- validation ----
  void CheckError(EventType eventType);
  void ClearCurrentErrorList();
  std::string GetErrorText() const;
  bool IsNowError() const;
  const std::vector<std::unique_ptr<MapToolError>>& totalErrorList() const { return totalErrorList_; }
  const std::vector<const MapToolError*>& currentErrorList() const { return currentErrorList_; }

  // ---- state the views read ----
  const puzzle::MapData& Level() const { return session_.level; }
  const puzzle::MapTileData& NowPhase() const;
  int Floor() const { return floor_; }
  int SelectedGroup() const { return selectedGroup_; }
  int RandomDirection() const { return randomDirection_; }
  bool isStack() const { return randomDirection_ > 0; }
  int GroupCount() const;  // N, the number of set counts
  const GroupTileCounts& currntGroupTileCount() const { return counts_; }
  // "타일 수 : {0}   세트 수 : {1} / {2}"
  std::string GetInfoText() const;
  // The first free stack index of the pile at pos (0 for an empty cell).
  int FirstFreeStack(const TilePos& pos) const;

 private:
  puzzle::MapTileData& Phase();
  MapToolFields Fields() const;
  void SetFields(const MapToolFields& fields);
  bool Overlaps(const TilePos& pos) const;
  void Count(int group, int delta);
  void Recount();
  void InsertTile(const TilePos& pos, const puzzle::TileData& data);
  void EraseTile(const TilePos& pos);
  void ReplaceTile(const TilePos& pos, const puzzle::TileData& data);
  // Where one tile goes (nothing: it would leave the valid range).
  using Mover = std::function<std::optional<std::pair<TilePos, puzzle::TileData>>(const TilePos&,
                                                                                  const puzzle::TileData&)>;
  bool Rekey(const Mover& move);
  // Moves every tile of the phase as one step and raises Map_Open; with `fitFloors` the floor count then
  // follows the highest floor holding a tile. Abandoned as a whole when a tile cannot move.
  bool RekeyStep(std::string_view name, const Mover& move, bool fitFloors);
  void BeginStep(std::string_view name);
  void EndStep();
  void Record(TileEdit edit);
  void RaiseChanges(const MapToolFields& from, const MapToolFields& to, const EditStep& step);
  void Reopen();
  void ReplayStep(const EditStep& step, bool forwards);

  MapToolSession& session_;
  MapToolHost& host_;
  LevelStoreTransport* store_;
  MapClipboard* clipboard_;

  int floor_ = 1;
  int selectedGroup_ = 0;
  int randomDirection_ = 0;
  GroupTileCounts counts_;

  std::vector<std::unique_ptr<MapToolError>> totalErrorList_;
  std::vector<const MapToolError*> currentErrorList_;
  std::map<EventType, std::vector<std::pair<ListenerId, Listener>>> eventList_;
  ListenerId nextListenerId_ = 1;

  // The step being recorded: depth of Begin calls, and the step itself while depth > 0.
  int stepDepth_ = 0;
  std::optional<EditStep> step_;
  bool replaying_ = false;

  bool loading_ = false;
  engine::Lifetime lifetime_;
};

}  // namespace croptangle::map_tool
