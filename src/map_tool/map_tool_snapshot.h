// MapToolSnapshot: the play snapshot viewer's state and rules. It fetches the snapshots of failed plays for
// a stage and a day (page by page) or one by its identifier, keeps what it received, lists the last answer
// with each snapshot's remaining-tile ratio, and says what to draw for the selected one. The ImGui panel
// (snapshot_panel.h) only shows this.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/preference_store.h"
#include "puzzle/map_data.h"
#include "server/packets.h"

namespace croptangle::server {
class NetworkManager;
}

namespace croptangle::map_tool {

// Where snapshots come from. An answer carries the snapshots (possibly none), or nothing when the request
// failed before an answer came (transport, refusal); it is delivered on the main thread.
class SnapshotSource {
 public:
  using Answer = std::function<void(std::optional<std::vector<server::SnapShot>>)>;
  virtual ~SnapshotSource() = default;
  virtual void LoadPage(int stageId, int date, int index, Answer answer) = 0;
  virtual void SearchId(int id, Answer answer) = 0;
};

// The game server's admin endpoints "log/snapshot/get" and "log/snapshot/get/id"; the connection sends the
// admin credential of its configuration with them.
class NetworkSnapshotSource : public SnapshotSource {
 public:
  explicit NetworkSnapshotSource(server::NetworkManager& net) : net_(net) {}
  void LoadPage(int stageId, int date, int index, Answer answer) override;
  void SearchId(int id, Answer answer) override;

 private:
  server::NetworkManager& net_;
};

namespace snapshot_notice {
inline constexpr const char* kBadStage = "스테이지가 잘못 입력 되었습니다.";
inline constexpr const char* kBadDate = "날짜가 잘못 입력 되었습니다.";
inline constexpr const char* kNoMoreData = "더이상 데이터가 없습니다.";
inline constexpr const char* kDateLength = "날짜를 8글자로 맞춰주세요.";
inline constexpr const char* kNoFailData = "실패 데이터가 없습니다.";
// Of this editor: the viewer has no server to ask, or the server gave no answer.
inline constexpr const char* kNoServer = "서버 주소가 설정되지 않았습니다.";
inline constexpr const char* kRequestFailed = "서버에서 답을 받지 못했습니다.";
}  // namespace snapshot_notice

class MapToolSnapshot {
 public:
  static constexpr int kPageSize = 50;
  static constexpr const char* kDefaultStage = "18";
  static constexpr const char* kStageKey = "SnapInputStage";
  static constexpr const char* kDateKey = "SnapInputDate";
  static constexpr float kTileSize = 60;

  struct Hooks {
    std::function<void(const std::string&)> notice;
    std::function<void(bool)> setLoading;
    // The game's own level of a number (the design data's level list); unset: MapDataManager.
    std::function<std::optional<puzzle::MapPacketData>(int gid)> level;
  };

  struct Entry {
    server::SnapShot snapshot;
    std::string line1;            // "Id: {0} MapVer.{1} UID: {2}"
    std::string line2;            // "Phase {0} 타일수: {1}/{2} 비율: {3:0.#}%"
    int levelTiles = -1;          // tiles of the level's phase; -1 when the level is unknown
    std::optional<double> ratio;  // remaining tiles per level tile, in percent
  };

  // `prefs` and `source` may be null (nothing stored; every request refused with a notice). `now` gives
  // the date field's default.
  MapToolSnapshot(engine::PreferenceStore* prefs, SnapshotSource* source, Hooks hooks,
                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  // Answers that arrive afterwards are dropped.
  ~MapToolSnapshot();
  MapToolSnapshot(const MapToolSnapshot&) = delete;
  MapToolSnapshot& operator=(const MapToolSnapshot&) = delete;

  // The input fields, as typed.
  std::string stageField;
  std::string dateField;
  std::string idField;

  // The load button: the checks, then "log/snapshot/get" for the next page of that stage and date.
  void Load();
  // The search button: "log/snapshot/get/id"; its answer is listed but not cached (it is no page).
  void Search();
  // Orders the shown entries by ratio, ascending; entries that cannot be rated go last.
  void SortByRatio();
  // Draws the entry (pointer over it); out of range: nothing.
  void Select(int index);

  bool Waiting() const { return waiting_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  // The entry drawn, or -1.
  int Selected() const { return selected_; }
  const Entry* SelectedEntry() const;
  // Snapshots received by page for a stage on a date.
  int CachedCount(int stage, int date) const;
  // The level of a number, built once from the game's level list; null when the game does not know it.
  const puzzle::MapData* Level(int gid);

  // The counters drawn under the board, in order ("빌드버전: ...", ..., "남은타일수: {0}/{1}").
  static std::vector<std::string> InfoLines(const Entry& entry);
  // The remaining tiles of the snapshot in the editor's drawing order.
  static std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> RemainingTiles(const server::SnapShot& s);
  // Today's UTC date as eight digits.
  static std::string DateText(std::chrono::system_clock::time_point when);
  // "{0:0.#}": at most one decimal, none when it is zero.
  static std::string RatioText(double ratio);

 private:
  void Notice(const std::string& text) const;
  void SetLoading(bool on) const;
  void OnAnswer(std::optional<std::vector<server::SnapShot>> answer, std::optional<int> pageDate);
  Entry MakeEntry(const server::SnapShot& s);
  void ShowCached(int stage, int date);

  engine::PreferenceStore* prefs_;
  SnapshotSource* source_;
  Hooks hooks_;
  // Snapshots received by page, by (stage, date): a load for another day starts at its own page 0.
  std::map<std::pair<int, int>, std::vector<server::SnapShot>> cache_;
  std::map<int, std::optional<puzzle::MapData>> levels_;
  std::vector<Entry> entries_;
  int selected_ = -1;
  bool waiting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace croptangle::map_tool
