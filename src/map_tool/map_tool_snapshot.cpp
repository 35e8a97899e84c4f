// The play snapshot viewer's rules: field checks, paging through the (stage, date) cache, the identifier
// search, the list lines and ratio, and the counters of the drawn snapshot.
#include "map_tool/map_tool_snapshot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "design_data/map_data_manager.h"
#include "engine/base/logging.h"
#include "map_tool/board_layout.h"
#include "server/net_requests.h"

namespace croptangle::map_tool {
namespace {

// A whole number, the whole text (surrounding blanks allowed); nothing otherwise.
std::optional<int> ParseWhole(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars reads a minus sign but not a plus, so one leading plus is dropped first: "+12"
  // gives 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so the end check is what rejects "12a".
  // A number too large for int sets ec and also gives nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

void NetworkSnapshotSource::LoadPage(int stageId, int date, int index, Answer answer) {
  // The success and failure callbacks both need the one Answer, so they share ownership of it and
  // it lives as long as either does. A failed request reaches the caller as nullopt, which keeps
  // it distinct from an empty list.
  auto shared = std::make_shared<Answer>(std::move(answer));
  server::NetRequest_LoadSnapShot::Request(
      net_, [shared](const server::NetResLoadSnapShot& res) { (*shared)(res.data); }, stageId, date, index,
      [shared] { (*shared)(std::nullopt); });
}

void NetworkSnapshotSource::SearchId(int id, Answer answer) {
  auto shared = std::make_shared<Answer>(std::move(answer));
  server::NetRequest_SnapShotSeachId::Request(
      net_, [shared](const server::NetResLoadSnapShot& res) { (*shared)(res.data); }, id,
      [shared] { (*shared)(std::nullopt); });
}

MapToolSnapshot::MapToolSnapshot(engine::PreferenceStore* prefs, SnapshotSource* source, Hooks hooks,
                                 std::chrono::system_clock::time_point now)
    : prefs_(prefs), source_(source), hooks_(std::move(hooks)) {
  // Stored fields win. Without a store or a stored value, the stage falls back to the default and
  // the date to the day of `now`.
  std::optional<std::string> stage = prefs_ ? prefs_->GetString(kStageKey) : std::nullopt;
  std::optional<std::string> date = prefs_ ? prefs_->GetString(kDateKey) : std::nullopt;
  stageField = stage ? *stage : kDefaultStage;
  dateField = date ? *date : DateText(now);
}

MapToolSnapshot::~MapToolSnapshot() {
  *alive_ = false;
}

// The day is taken in UTC, not local time. tm_year counts from 1900 and tm_mon from 0, hence the
// additions; March 5 ends in "0305".
std::string MapToolSnapshot::DateText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{}{:02}{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
}

std::string MapToolSnapshot::RatioText(double ratio) {
  // Rounding before formatting sends halves away from zero: 12.25 becomes 12.3, where formatting
  // alone would give 12.2. A whole result loses its ".0", so 50.0 prints as "50", and a tiny
  // negative that rounds to "-0" prints as "0".
  const double rounded = std::round(ratio * 10) / 10;
  std::string text = fmt::format("{:.1f}", rounded);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text == "-0") text = "0";
  return text;
}

void MapToolSnapshot::Notice(const std::string& text) const {
  if (hooks_.notice) hooks_.notice(text);
}

void MapToolSnapshot::SetLoading(bool on) const {
  if (hooks_.setLoading) hooks_.setLoading(on);
}

int MapToolSnapshot::CachedCount(int stage, int date) const {
  // Uses find rather than operator[], so asking about a pair that was never loaded adds no empty
  // cache entry.
  auto it = cache_.find({stage, date});
  return it == cache_.end() ? 0 : static_cast<int>(it->second.size());
}

void MapToolSnapshot::Load() {
  if (waiting_) return;
  const std::optional<int> stage = ParseWhole(stageField);
  if (!stage) {
    Notice(snapshot_notice::kBadStage);
    return;
  }
  const std::optional<int> date = ParseWhole(dateField);
  if (!date) {
    Notice(snapshot_notice::kBadDate);
    return;
  }
  int page = 0;
  // The cached count decides the next step. Fewer than one full page means the server has no more,
  // so the cache is shown without a request. Otherwise the division gives the zero-based page to
  // ask for: exactly one full page asks for page 1, and one and a half pages ask for page 1 again
  // to complete it.
  if (const int cached = CachedCount(*stage, *date); cached > 0) {
    if (cached < kPageSize) {
      ShowCached(*stage, *date);
      Notice(snapshot_notice::kNoMoreData);
      return;
    }
    page = cached / kPageSize;
  }
  // The date is judged by the digits of the number it parses to.
  if (std::to_string(*date).size() != 8) {
    Notice(snapshot_notice::kDateLength);
    return;
  }
  if (!source_) {
    Notice(snapshot_notice::kNoServer);
    return;
  }
  // Fields are stored only once all checks have passed, and as parsed numbers, so " +7" is kept as
  // "7".
  if (prefs_) {
    prefs_->SetString(kDateKey, std::to_string(*date));
    prefs_->SetString(kStageKey, std::to_string(*stage));
    prefs_->Flush();
  }
  SetLoading(true);
  // Set before the request goes out: a source that answers during the call clears the flag in
  // OnAnswer, and setting it afterwards would block every later Load and Search.
  waiting_ = true;
  // The answer may arrive after the viewer is gone. The callback holds only a weak reference and
  // tests it before touching `this`.
  std::weak_ptr<bool> alive = alive_;
  const int day = *date;
  source_->LoadPage(*stage, day, page,
                    [this, alive, day](std::optional<std::vector<server::SnapShot>> answer) {
                      if (alive.expired()) return;
                      OnAnswer(std::move(answer), day);
                    });
}

void MapToolSnapshot::Search() {
  if (waiting_) return;
  const std::optional<int> id = ParseWhole(idField);
  if (!id) {
    Notice(snapshot_notice::kBadStage);
    return;
  }
  if (!source_) {
    Notice(snapshot_notice::kNoServer);
    return;
  }
  SetLoading(true);
  waiting_ = true;
  std::weak_ptr<bool> alive = alive_;
  source_->SearchId(*id, [this, alive](std::optional<std::vector<server::SnapShot>> answer) {
    if (alive.expired()) return;
    // An identifier search has no requested date, so nullopt keeps its results out of the page
    // cache and the paging counts.
    OnAnswer(std::move(answer), std::nullopt);
  });
}

void MapToolSnapshot::OnAnswer(std::optional<std::vector<server::SnapShot>> answer,
                               std::optional<int> pageDate) {
  // Cleared before the answer is examined, so failed and empty answers also end the wait. Both
  // leave the current list and selection as they were.
  waiting_ = false;
  SetLoading(false);
  if (!answer) {
    Notice(snapshot_notice::kRequestFailed);
    return;
  }
  if (answer->empty()) {
    Notice(snapshot_notice::kNoFailData);
    return;
  }
  // The list shows just this answer, while the cache gathers all pages loaded for the same stage
  // and date.
  entries_.clear();
  for (const server::SnapShot& s : *answer) {
    if (pageDate) {
      // A page asked for again (the last one was short) brings back snapshots already held.
      auto& cached = cache_[{s.level, *pageDate}];
      if (std::none_of(cached.begin(), cached.end(),
                       [&s](const server::SnapShot& c) { return c.id == s.id; }))
        cached.push_back(s);
    }
    // Listed even when the cache already held it, so a page asked for again appears in full.
    entries_.push_back(MakeEntry(s));
  }
  selected_ = 0;
  engine::LogInfo("snapshot viewer: {} snapshots listed", entries_.size());
}

void MapToolSnapshot::ShowCached(int stage, int date) {
  entries_.clear();
  for (const server::SnapShot& s : cache_[{stage, date}]) entries_.push_back(MakeEntry(s));
  selected_ = entries_.empty() ? -1 : 0;
}

const puzzle::MapData* MapToolSnapshot::Level(int gid) {
  auto it = levels_.find(gid);
  // A failed lookup or build is stored as an empty optional, so an unknown level is tried once and
  // gives null from then on.
  if (it == levels_.end()) {
    std::optional<puzzle::MapPacketData> row =
        hooks_.level ? hooks_.level(gid) : design_data::MapDataManager::GetMapData(gid);
    std::optional<puzzle::MapData> level;
    if (row) {
      auto built = puzzle::MapData::FromPacket(&*row);
      if (built) level = std::move(built).value();
    }
    it = levels_.emplace(gid, std::move(level)).first;
  }
  return it->second ? &*it->second : nullptr;
}

MapToolSnapshot::Entry MapToolSnapshot::MakeEntry(const server::SnapShot& s) {
  Entry e;
  e.snapshot = s;
  e.line1 = fmt::format("Id: {} MapVer.{} UID: {}", s.id, s.mapVersion, s.uid);
  const int remaining = static_cast<int>(s.remainTilePosList.size());
  if (const puzzle::MapData* level = Level(s.level)) {
    if (const puzzle::MapTileData* phase = level->mapList.GetMap(s.nowPhase)) {
      e.levelTiles = static_cast<int>(phase->map.size());
    }
  }
  // Guards the division as well as unknown levels. With 25 tiles left of 200 the ratio is 12.5;
  // nowPhase counts from 0, so phase 0 is shown as 1.
  if (e.levelTiles > 0) {
    e.ratio = 100.0 * remaining / e.levelTiles;
    e.line2 = fmt::format("Phase {} 타일수: {}/{} 비율: {}%", s.nowPhase + 1, remaining, e.levelTiles,
                          RatioText(*e.ratio));
  } else {
    // A level the game does not know cannot be rated.
    e.line2 = fmt::format("Phase {} 타일수: {}/-", s.nowPhase + 1, remaining);
  }
  return e;
}

void MapToolSnapshot::SortByRatio() {
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    // Rated entries come before unrated ones, then lower ratios first: 40, none, 12.5 becomes
    // 12.5, 40, none. Two unrated entries compare equal and keep their order.
    if (a.ratio.has_value() != b.ratio.has_value()) return a.ratio.has_value();
    return a.ratio && *a.ratio < *b.ratio;
  });
  selected_ = entries_.empty() ? -1 : 0;
}

void MapToolSnapshot::Select(int index) {
  // An index outside the list is ignored and the previous selection stays.
  if (index >= 0 && index < static_cast<int>(entries_.size())) selected_ = index;
}

const MapToolSnapshot::Entry* MapToolSnapshot::SelectedEntry() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return nullptr;
  // The pointer refers into entries_, so don't keep it across a load, search or sort, which
  // rebuild or reorder the list.
  return &entries_[static_cast<std::size_t>(selected_)];
}

std::vector<std::string> MapToolSnapshot::InfoLines(const Entry& entry) {
  const server::SnapShot& s = entry.snapshot;
  // Only a negative count prints as a dash here; zero prints as 0, unlike in the list line.
  const std::string total = entry.levelTiles >= 0 ? std::to_string(entry.levelTiles) : "-";
  return {"빌드버전: " + s.buildVersion,
          "맵버전: " + std::to_string(s.mapVersion),
          "이어하기: " + std::to_string(s.continueCount),
          "페이즈: " + std::to_string(s.nowPhase + 1),
          "획득경험치: " + std::to_string(s.nowStarCount),
          "사용코인: " + std::to_string(s.useCoin),
          fmt::format("남은타일수: {}/{}", s.remainTilePosList.size(), total)};
}

std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> MapToolSnapshot::RemainingTiles(
    const server::SnapShot& s) {
  std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> tiles;
  // Positions and tile data are parallel lists paired by index. If their lengths differ, the
  // surplus is dropped: 5 positions with 3 data items give 3 tiles, though InfoLines still counts
  // 5.
  const std::size_t n = std::min(s.remainTilePosList.size(), s.remainTileDataList.size());
  for (std::size_t i = 0; i < n; ++i) tiles.emplace_back(s.remainTilePosList[i], s.remainTileDataList[i]);
  return InDrawingOrder(std::move(tiles));
}

}  // namespace croptangle::map_tool
