// The spreadsheet refresh: version sheet, download list, per-table downloads, completion and failures.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "design_data/fake_preference_store.h"
#include "design_data/spec_data_manager.h"
#include "design_data/spreadsheet_reader.h"

namespace croptangle::design_data {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Answers sheets from a map of sheet id -> CSV text; answers are queued until Deliver() runs them, like a
// network answer arriving on a later frame.
class FakeSheetReader : public PublishedSpreadsheetReader {
 public:
  void ReadSheet(std::string_view sheetGid, Completion done) override {
    // Recorded before the silent check, so a sheet that never answers still shows up as requested.
    requested.emplace_back(sheetGid);
    // The answer is settled at request time, so changing the map between the request and Deliver()
    // has no effect on it.
    auto it = sheets.find(std::string(sheetGid));
    Result<CsvTable> answer = it == sheets.end()
                                  ? Result<CsvTable>::Fail("sheet " + std::string(sheetGid) + ": 404")
                                  : ParseCsv(it->second);
    if (silent.count(std::string(sheetGid))) return;  // never calls back
    queued.emplace_back(
        [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
  }
  // Runs answers in request order until the queue is empty. A callback may call ReadSheet and
  // append to the queue, so each one is taken out before it runs, and a single call delivers the
  // version sheet as well as the downloads it leads to.
  void Deliver() {
    while (!queued.empty()) {
      auto next = std::move(queued.front());
      queued.pop_front();
      next();
    }
  }

  std::map<std::string, std::string> sheets;
  std::set<std::string> silent;
  std::vector<std::string> requested;
  std::deque<std::function<void()>> queued;
};

class SpreadsheetRefreshTest : public ::testing::Test {
 protected:
  // Against the target, farm is newer (2 over 1), map is absent, option is equal (1 and 1) and
  // notatable names no known table. A default refresh therefore downloads exactly sheets 11 and
  // 12.
  SpreadsheetRefreshTest() : manager(store, "") {
    reader.sheets["0"] =
        "table_name,table_gid,table_version\n"
        "map,11,3\n"
        "farm,12,2\n"
        "option,13,1\n"
        "notatable,14,9\n";
    reader.sheets["11"] = "id,gid,difficulty,maps\n0,1,1,\"1|-1|3|1|1:0:0:0,1:2:0:0,1:4:0:0\"\n0,2,2,x\n";
    reader.sheets["12"] = "id,farmName,fieldIds\n1,Sunny,\"1,2,3\"\n";
    reader.sheets["13"] = "id,option_id,value\n1,MAX_LEVEL,150\n";
    manager.SetSpreadsheetSource(&reader, "0");
    target.specDataVersion = {{"option", "13", 1}, {"farm", "12", 1}};
    // A marker row: if option were downloaded by mistake, its row would be replaced by MAX_LEVEL.
    target.specOption = {{1, "KEEP", "me"}};
  }

  FakeSheetReader reader;
  // Declared before the manager because members are built in this order and the manager's
  // constructor takes the store.
  testing::FakePreferenceStore store;
  SpecDataManager manager;
  SpecData target;
};

TEST_F(SpreadsheetRefreshTest, DownloadsNewerTablesAndCompletes) {
  // The count is -1 as long as no version sheet has been read, which sets it apart from 0, nothing
  // left to download.
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), -1);
  ASSERT_TRUE(manager.GetAllSpec(target));
  EXPECT_FALSE(manager.IsSpecLoadComplete());
  reader.Deliver();  // version sheet, then the two tables it started

  EXPECT_TRUE(manager.IsSpecLoadComplete())
      << (manager.GetSpecLoadErrors().empty() ? "" : manager.GetSpecLoadErrors()[0]);
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), 0);
  // "option" is not newer and "notatable" is no table: only map and farm were fetched.
  EXPECT_EQ(reader.requested, (std::vector<std::string>{"0", "11", "12"}));
  ASSERT_EQ(target.specMap.size(), 2u);
  EXPECT_EQ(target.specMap[0].id, 1);  // set to the level number
  EXPECT_EQ(target.specMap[1].id, 2);
  EXPECT_EQ(target.specMap[0].maps, "1|-1|3|1|1:0:0:0,1:2:0:0,1:4:0:0");
  ASSERT_EQ(target.specFarms.size(), 1u);
  EXPECT_EQ(target.specFarms[0].FieldIdList(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(target.specOption[0].option_id, "KEEP");
  // The rows for option and notatable are kept too, although neither was downloaded.
  EXPECT_EQ(target.specDataVersion.size(), 4u);  // replaced by every received row
  EXPECT_EQ(target.specDataVersion[0], (SpecDataVersion{"map", "11", 3}));
  EXPECT_TRUE(manager.specData().specMap.empty());  // the live set is not touched
}

// The map sheet never answers and the farm sheet has a word where fieldCount needs a number.
// Neither is subtracted, so the count stays at 2, but only the farm sheet leaves an error.
TEST_F(SpreadsheetRefreshTest, CountsOutstandingDownloadsAndNeverCompletesWithAFailedSheet) {
  reader.silent.insert("11");
  reader.sheets["12"] = "id,fieldCount\n1,many\n";
  manager.GetAllSpec(target);
  reader.Deliver();
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), 2);
  EXPECT_FALSE(manager.IsSpecLoadComplete());
  ASSERT_EQ(manager.GetSpecLoadErrors().size(), 1u);
  EXPECT_NE(manager.GetSpecLoadErrors()[0].find("fieldCount"), std::string::npos);
  // A table that fails to parse puts none of its rows into the target.
  EXPECT_TRUE(target.specFarms.empty());
}

// An equal version (map, 3 and 3) and a higher local one (farm, 5 over 2) both count as not newer.
// With an empty download list no later answer could finish the refresh, so the version sheet's own
// answer has to.
TEST_F(SpreadsheetRefreshTest, NothingNewerCompletesAtOnce) {
  target.specDataVersion = {{"map", "11", 3}, {"farm", "12", 5}, {"option", "13", 1}};
  manager.GetAllSpec(target);
  reader.Deliver();
  EXPECT_TRUE(manager.IsSpecLoadComplete());
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), 0);
  EXPECT_EQ(reader.requested.size(), 1u);
}

TEST_F(SpreadsheetRefreshTest, AMissingVersionSheetIsReportedAndLeavesTheTargetAlone) {
  manager.SetSpreadsheetSource(&reader, "nope");
  manager.GetAllSpec(target);
  reader.Deliver();
  EXPECT_FALSE(manager.IsSpecLoadComplete());
  // Still -1, since the list of downloads was never worked out.
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), -1);
  ASSERT_EQ(manager.GetSpecLoadErrors().size(), 1u);
  EXPECT_EQ(target.specDataVersion.size(), 2u);
}

// Both version sheets are in the queue, the older one first. Its answer must neither fill the
// first set nor disturb the count of the second refresh, which then completes as usual.
TEST_F(SpreadsheetRefreshTest, AnswersOfAnAbandonedRefreshAreIgnored) {
  SpecData first;
  manager.GetAllSpec(first);
  manager.GetAllSpec(target);  // the first refresh's version sheet is still queued
  reader.Deliver();
  EXPECT_TRUE(first.specDataVersion.empty());
  EXPECT_TRUE(manager.IsSpecLoadComplete());
}

// The reader outlives the manager and still holds its callback. Running that callback must touch
// neither the destroyed manager nor the target, whose two version rows stay as they were.
TEST_F(SpreadsheetRefreshTest, AnswersAfterTheManagerIsGoneAreDropped) {
  {
    SpecDataManager shortLived(store, "");
    shortLived.SetSpreadsheetSource(&reader, "0");
    shortLived.GetAllSpec(target);
  }
  reader.Deliver();
  EXPECT_EQ(target.specDataVersion.size(), 2u);
}

TEST(SpreadsheetRefreshStandaloneTest, WithoutAReaderTheRefreshDoesNotStart) {
  testing::FakePreferenceStore store;
  SpecDataManager manager(store, "");
  SpecData spec;
  EXPECT_FALSE(manager.GetAllSpec(spec));
  EXPECT_FALSE(manager.IsSpecLoadComplete());
}

// For a name listed twice the first current row counts: farm is compared with 2, not 9, so version
// 3 is needed. Map at 5 is not older than the received 5 or 4, and shop is absent, so it is
// needed. The result keeps the received order.
TEST(NeedDownloadListTest, AbsentOrOlderTablesAreNeeded) {
  std::vector<SpecDataVersion> current = {{"farm", "", 2}, {"map", "", 5}, {"farm", "", 9}};
  std::vector<SpecDataVersion> received = {
      {"farm", "a", 3}, {"map", "b", 5}, {"shop", "c", 1}, {"map", "d", 4}};
  auto need = SpecDataManager::GetNeedDownloadDataList(current, received);
  EXPECT_EQ(need, (std::vector<SpecDataVersion>{{"farm", "a", 3}, {"shop", "c", 1}}));
}

// An HTTP client that records requests and answers them from a canned response.
class FakeHttpClient : public engine::HttpClient {
 public:
  void Send(engine::HttpRequest request, Completion done) override {
    requests.push_back(request);
    // Answers inside Send, so the reader's callback has already run when ReadSheet returns and the
    // tests can check its result without pumping.
    done(response);
  }
  void DispatchCompletions() override {}
  int PendingCount() const override { return 0; }
  engine::HttpResponse response;
  std::vector<engine::HttpRequest> requests;
};

// The slash at the end of the base address is not doubled. The slash in the document id and the
// characters &, = and # in the sheet id are percent-encoded, so an id can neither add a path
// segment or a parameter nor cut the query short.
TEST(HttpSpreadsheetReaderTest, BuildsTheExportAddressAndEncodesIds) {
  FakeHttpClient http;
  http.response = {true, 200, "a,b\n1,2\n", {}, ""};
  HttpSpreadsheetReader reader(http, {"http://127.0.0.1:9/sheets/", "doc/1", 5.0});
  std::optional<Result<CsvTable>> got;
  reader.ReadSheet("12&output=html#x", [&](Result<CsvTable> r) { got.emplace(std::move(r)); });
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url,
            "http://127.0.0.1:9/sheets/doc%2F1/pub?gid=12%26output%3Dhtml%23x&single=true&output=csv");
  EXPECT_EQ(http.requests[0].method, engine::HttpRequest::Method::GET);
  EXPECT_DOUBLE_EQ(http.requests[0].timeoutSeconds, 5.0);
  // Checks two things: that the callback ran at all, and that the result it received holds a
  // table.
  ASSERT_TRUE(got && *got);
  // The first CSV line is the header, so only the second one appears among the rows.
  EXPECT_EQ(got->value().rows, (Rows{{"1", "2"}}));
}

// One case for each stage that can fail: no answer from the transport, an answer with an error
// status, and a good answer whose text is not valid CSV. Each message starts with the sheet id, so
// a failure can be traced to its table.
TEST(HttpSpreadsheetReaderTest, TransportStatusAndCsvFailuresNameTheSheet) {
  struct Case {
    engine::HttpResponse response;
    const char* error;
  };
  for (const auto& c :
       {Case{{false, 0, "", {}, "connection refused"}, "sheet 7: connection refused"},
        Case{{true, 404, "nope", {}, ""}, "sheet 7: HTTP status 404"},
        Case{{true, 200, "a\n\"open", {}, ""}, "sheet 7: CSV line 2: quoted field is not closed"}}) {
    FakeHttpClient http;
    http.response = c.response;
    HttpSpreadsheetReader reader(http, {"http://h", "d", 1.0});
    std::string error;
    reader.ReadSheet("7", [&](Result<CsvTable> r) { error = r.ok() ? "ok" : r.error(); });
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace croptangle::design_data
