// The snapshot viewer's rules against a source that records its requests: field checks and their notices,
// paging through what is cached for a stage and a day, the identifier search, the list lines, ratio and
// sort, and the stored fields.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/base/memory_preference_store.h"
#include "map_tool/map_tool_snapshot.h"

namespace croptangle::map_tool {
namespace {

// A request only records its arguments and keeps its callback; nothing completes until the test
// calls Answer. The test can therefore look at the viewer while it is still waiting. Only one
// callback is held, so a second request before Answer replaces the first one's.
class RecordingSource : public SnapshotSource {
 public:
  // byId tells the two kinds apart: a page request leaves id at 0, a search leaves stage, date and
  // index at 0.
  struct Request {
    bool byId = false;
    int stage = 0, date = 0, index = 0, id = 0;
  };
  void LoadPage(int stageId, int date, int index, Answer answer) override {
    requests.push_back({false, stageId, date, index, 0});
    pending = std::move(answer);
  }
  void SearchId(int id, Answer answer) override {
    requests.push_back({true, 0, 0, 0, id});
    pending = std::move(answer);
  }
  void Answer(std::optional<std::vector<server::SnapShot>> snapshots) {
    // The callback is taken out and pending emptied before the call, so a request made from inside
    // the callback is not wiped afterwards, and a second Answer without a new request fails the
    // assertion.
    auto answer = std::move(pending);
    pending = {};
    ASSERT_TRUE(answer);
    answer(std::move(snapshots));
  }
  std::vector<Request> requests;
  SnapshotSource::Answer pending;
};

// n snapshots of `level` with ids from `firstId`, each with `remaining` tiles left.
std::vector<server::SnapShot> Snapshots(int level, int n, int firstId, int remaining = 3) {
  std::vector<server::SnapShot> out;
  for (int i = 0; i < n; ++i) {
    server::SnapShot s;
    // Ids run on from firstId, so two calls with the same firstId stand for the same stored
    // snapshots and calls with separate ranges for new ones.
    s.id = firstId + i;
    s.uid = 900 + i;
    s.level = level;
    s.mapVersion = 4;
    // The two lists run in parallel: entry k of each describes the same tile. Their length is the
    // remaining count the list lines show.
    for (int k = 0; k < remaining; ++k) {
      s.remainTilePosList.push_back(puzzle::TilePos(1, 2 * k, 0, 0));
      s.remainTileDataList.push_back(puzzle::TileData(1, 0));
    }
    out.push_back(s);
  }
  return out;
}

// A level of 12 tiles on its first phase.
std::optional<puzzle::MapPacketData> TwelveTileLevel(int gid) {
  // Level 7 is the only one known here; any other gid takes the viewer's path for a level without
  // a total.
  if (gid != 7) return std::nullopt;
  puzzle::MapData level;
  level.gid = gid;
  for (int i = 0; i < 12; ++i) level.map().insert(puzzle::TilePos(1, 2 * i, 0, 0), puzzle::TileData(1, 0));
  return level.ToPacketData();
}

// The hooks write into the fixture's own vectors, so notices and loading gather over every viewer
// a test makes; tests clear notices before checking a later step.
class SnapshotViewer : public ::testing::Test {
 protected:
  SnapshotViewer() {
    hooks.notice = [this](const std::string& text) { notices.push_back(text); };
    hooks.setLoading = [this](bool on) { loading.push_back(on); };
    hooks.level = TwelveTileLevel;
  }
  std::unique_ptr<MapToolSnapshot> Make() {
    // 2026-03-05 12:00 UTC.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1772712000));
    // All viewers of a test share prefs and source, so a second one starts from what was stored
    // before it. The fixed time makes "today" 20260305.
    return std::make_unique<MapToolSnapshot>(&prefs, &source, hooks, now);
  }
  engine::MemoryPreferenceStore prefs;
  RecordingSource source;
  MapToolSnapshot::Hooks hooks;
  std::vector<std::string> notices;
  std::vector<bool> loading;
};

TEST_F(SnapshotViewer, FieldsStartAtTheStoredEntriesElseStage18AndTodayInUtc) {
  auto viewer = Make();
  EXPECT_EQ(viewer->stageField, "18");
  EXPECT_EQ(viewer->dateField, "20260305");
  prefs.SetString(MapToolSnapshot::kStageKey, "7");
  prefs.SetString(MapToolSnapshot::kDateKey, "20251231");
  // The stored entries are read when a viewer is made, so a new one is needed to see them.
  viewer = Make();
  EXPECT_EQ(viewer->stageField, "7");
  EXPECT_EQ(viewer->dateField, "20251231");
}

TEST_F(SnapshotViewer, RefusalsGiveTheirNoticeAndRequestNothing) {
  struct Case {
    const char* stage;
    const char* date;
    const char* notice;
  };
  const Case cases[] = {
      {"x7", "20260305", snapshot_notice::kBadStage},
      {"", "20260305", snapshot_notice::kBadStage},
      {"7", "2026-03-05", snapshot_notice::kBadDate},
      {"7", "2026035", snapshot_notice::kDateLength},    // seven digits
      {"7", "202603051", snapshot_notice::kDateLength},  // nine
  };
  for (const Case& c : cases) {
    auto viewer = Make();
    notices.clear();
    viewer->stageField = c.stage;
    viewer->dateField = c.date;
    viewer->Load();
    EXPECT_EQ(notices, std::vector<std::string>{c.notice}) << c.stage << " / " << c.date;
  }
  auto viewer = Make();
  notices.clear();
  viewer->idField = "abc";
  viewer->Search();
  // A bad identifier gives the same notice as a bad stage.
  EXPECT_EQ(notices, std::vector<std::string>{snapshot_notice::kBadStage});
  EXPECT_TRUE(source.requests.empty());
  // A leading zero goes: 020260305 is the eight digits of 20260305.
  viewer->stageField = "7";
  // Nine characters, like the refused 202603051, but the length is judged without the leading
  // zero.
  viewer->dateField = "020260305";
  viewer->Load();
  ASSERT_EQ(source.requests.size(), 1u);
  EXPECT_EQ(source.requests[0].date, 20260305);
}

TEST_F(SnapshotViewer, PagesFollowTheCacheOfThatStageAndDay) {
  auto viewer = Make();
  viewer->stageField = "7";
  viewer->dateField = "20260305";
  viewer->Load();
  ASSERT_EQ(source.requests.size(), 1u);
  EXPECT_EQ(source.requests[0].index, 0);
  // Both fields are stored when the request goes out, before any answer has come.
  EXPECT_EQ(prefs.GetString(MapToolSnapshot::kStageKey), "7");
  EXPECT_EQ(prefs.GetString(MapToolSnapshot::kDateKey), "20260305");
  // A full page is 50. The next index is the cached count divided by 50, rounded down: 50 gives 1,
  // and 53 gives 1 again.
  source.Answer(Snapshots(7, 50, 1));
  EXPECT_EQ(loading, (std::vector<bool>{true, false}));
  EXPECT_EQ(viewer->CachedCount(7, 20260305), 50);

  viewer->Load();  // 50 cached: page 1
  ASSERT_EQ(source.requests.size(), 2u);
  EXPECT_EQ(source.requests[1].index, 1);
  source.Answer(Snapshots(7, 3, 51));
  EXPECT_EQ(viewer->Entries().size(), 3u) << "the list shows the answer alone";
  EXPECT_EQ(viewer->CachedCount(7, 20260305), 53);

  // Page 1 again brings back the same three: the cache does not count them twice.
  viewer->Load();
  ASSERT_EQ(source.requests.size(), 3u);
  EXPECT_EQ(source.requests[2].index, 1);
  source.Answer(Snapshots(7, 3, 51));
  EXPECT_EQ(viewer->CachedCount(7, 20260305), 53);

  // Another day of the same stage starts at its own page 0 (a cache by stage alone would page on, or say
  // there is no more data).
  viewer->dateField = "20260306";
  viewer->Load();
  ASSERT_EQ(source.requests.size(), 4u);
  EXPECT_EQ(source.requests[3].date, 20260306);
  EXPECT_EQ(source.requests[3].index, 0);
  // One short of a full page, so the next Load has nothing further to ask for.
  source.Answer(Snapshots(7, 49, 200));

  // 49 cached for that day: listed from the cache, no request, no more data.
  notices.clear();
  viewer->Load();
  EXPECT_EQ(source.requests.size(), 4u);
  EXPECT_EQ(notices, std::vector<std::string>{snapshot_notice::kNoMoreData});
  // With no request made, the list shows the whole cache of that day rather than one answer.
  EXPECT_EQ(viewer->Entries().size(), 49u);
}

TEST_F(SnapshotViewer, PageOfTwoAfter120Cached) {
  auto viewer = Make();
  viewer->stageField = "7";
  for (int page = 0; page < 3; ++page) {
    viewer->Load();
    // Ids 1 to 50, 51 to 100 and 101 to 120: no overlap, so all 120 count, and 120 / 50 gives page
    // 2.
    source.Answer(Snapshots(7, page < 2 ? 50 : 20, 1 + 50 * page));
  }
  EXPECT_EQ(viewer->CachedCount(7, 20260305), 120);
  viewer->Load();
  EXPECT_EQ(source.requests.back().index, 2);
}

TEST_F(SnapshotViewer, SearchGoesPastTheCacheAndAnswersAreNoticed) {
  auto viewer = Make();
  viewer->idField = "42";
  viewer->Search();
  ASSERT_EQ(source.requests.size(), 1u);
  EXPECT_TRUE(source.requests[0].byId);
  EXPECT_EQ(source.requests[0].id, 42);
  source.Answer(Snapshots(7, 1, 42));
  EXPECT_EQ(viewer->Entries().size(), 1u);
  EXPECT_EQ(viewer->CachedCount(7, 20260305), 0) << "a search is no page of the stage";

  notices.clear();
  viewer->Search();
  // An empty list is an answer that found nothing; nullopt below means the request itself failed.
  // Each has its own notice, and neither touches the entries already listed.
  source.Answer(std::vector<server::SnapShot>{});
  viewer->Search();
  source.Answer(std::nullopt);
  EXPECT_EQ(notices,
            (std::vector<std::string>{snapshot_notice::kNoFailData, snapshot_notice::kRequestFailed}));
  EXPECT_EQ(loading.back(), false) << "the overlay goes when no answer came";
  EXPECT_EQ(viewer->Entries().size(), 1u) << "the list stays";
}

TEST_F(SnapshotViewer, EntriesShowTheirLinesRatioAndSortAscending) {
  auto viewer = Make();
  viewer->stageField = "7";
  viewer->Load();
  // Remaining tiles of level 7's 12: 5 / 12 is 41.7% and 1 / 12 is 8.3%. The third snapshot is of
  // level 99, which has no total, so its line ends in "2/-".
  auto answer = Snapshots(7, 1, 10, 5);
  auto more = Snapshots(7, 1, 11, 1);
  auto unknown = Snapshots(99, 1, 12, 2);
  answer.push_back(more[0]);
  answer.push_back(unknown[0]);
  answer[0].nowPhase = 0;
  answer[0].buildVersion = "1.2.0";
  answer[0].useCoin = 60;
  source.Answer(answer);
  const auto& e = viewer->Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].line1, "Id: 10 MapVer.4 UID: 900");
  // nowPhase counts from 0, the shown phase from 1.
  EXPECT_EQ(e[0].line2, "Phase 1 타일수: 5/12 비율: 41.7%");
  EXPECT_EQ(e[1].line2, "Phase 1 타일수: 1/12 비율: 8.3%");
  EXPECT_EQ(e[2].line2, "Phase 1 타일수: 2/-") << "a level the game does not know is not rated";
  EXPECT_EQ(viewer->Selected(), 0) << "the first one is drawn";
  const auto info = MapToolSnapshot::InfoLines(e[0]);
  EXPECT_EQ(info.front(), "빌드버전: 1.2.0");
  EXPECT_EQ(info.back(), "남은타일수: 5/12");
  // The info lines have a fixed order; a line added before this one moves the index.
  EXPECT_EQ(info[5], "사용코인: 60");

  // Lowest ratio first: 8.3 (id 11), then 41.7 (id 10); the unrated id 12 goes last instead of
  // counting as 0.
  viewer->SortByRatio();
  EXPECT_EQ(viewer->Entries()[0].snapshot.id, 11);
  EXPECT_EQ(viewer->Entries()[1].snapshot.id, 10);
  EXPECT_EQ(viewer->Entries()[2].snapshot.id, 12);

  // One decimal, dropped when it is zero: 0.04 rounds to 0.0 and shows as "0".
  EXPECT_EQ(MapToolSnapshot::RatioText(50), "50");
  EXPECT_EQ(MapToolSnapshot::RatioText(100.0 / 3), "33.3");
  EXPECT_EQ(MapToolSnapshot::RatioText(0.04), "0");
}

}  // namespace
}  // namespace croptangle::map_tool
