// The durable event queue and its uploader: order, ids, the cap with its drop report, durability across a
// reopen, what the uploader does with each kind of answer, and that an idle uploader reads nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/base/collector_uploader.h"
#include "engine/base/event_queue.h"
#include "temp_dir.h"

namespace croptangle::engine {
namespace {

using testing::TempDir;

// Records each request; the test answers them one by one.
class ScriptedHttpClient final : public HttpClient {
 public:
  struct Sent {
    HttpRequest request;
    Completion done;
  };
  void Send(HttpRequest request, Completion done) override { sent.push_back({std::move(request), std::move(done)}); }
  void DispatchCompletions() override {}
  int PendingCount() const override { return static_cast<int>(sent.size()); }
  void Answer(std::size_t i, long status) {
    HttpResponse response;
    response.ok = true;
    response.status = status;
    sent.at(i).done(response);
  }
  void Fail(std::size_t i) {
    HttpResponse response;
    response.error = "connection refused";
    sent.at(i).done(response);
  }
  std::vector<Sent> sent;
};

std::vector<std::string> EventNames(const HttpRequest& request) {
  std::vector<std::string> names;
  const auto body = nlohmann::json::parse(request.body);
  for (const auto& e : body.at("events")) names.push_back(e.at("event_name"));
  return names;
}

TEST(EventQueueTest, KeepsEventsInOrderWithDistinctIdsAcrossAReopen) {
  TempDir dir;
  std::string firstId, prefix;
  {
    auto queue = DurableEventQueue::Open(dir / "events.db");
    ASSERT_TRUE(queue);
    firstId = queue->Append(R"({"event_name":"a"})");
    queue->Append(R"({"event_name":"b"})");
    prefix = queue->IdPrefix();
    ASSERT_FALSE(firstId.empty());
  }
  auto queue = DurableEventQueue::Open(dir / "events.db");
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->IdPrefix(), prefix);
  auto entries = queue->Peek(10);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, firstId);
  EXPECT_EQ(entries[1].body, R"({"event_name":"b"})");
  // An acknowledged event's sequence number is never handed out again, so neither is its id.
  ASSERT_TRUE(queue->Acknowledge({entries[0].seq, entries[1].seq}));
  const std::string next = queue->Append(R"({"event_name":"c"})");
  EXPECT_NE(next, firstId);
  EXPECT_NE(next, entries[1].id);
  EXPECT_EQ(queue->Size(), 1u);
}

TEST(EventQueueTest, AFullQueueDropsTheOldestAndTheDropReportResetsTheCount) {
  TempDir dir;
  auto queue = DurableEventQueue::Open(dir / "events.db", nullptr, 3);
  ASSERT_TRUE(queue);
  for (int i = 0; i < 5; ++i) queue->Append("{\"n\":" + std::to_string(i) + "}");
  EXPECT_EQ(queue->Size(), 3u);
  EXPECT_EQ(queue->DroppedCount(), 2);
  auto entries = queue->Peek(10);
  EXPECT_EQ(entries.front().body, R"({"n":2})");
  // The report itself pushes one more out, which the next report counts.
  ASSERT_FALSE(queue->AppendDropReport(R"({"event_name":"events_dropped"})").empty());
  EXPECT_EQ(queue->DroppedCount(), 1);
  EXPECT_EQ(queue->Peek(10).back().body, R"({"event_name":"events_dropped"})");
}

TEST(EventQueueTest, AFileThatIsNotADatabaseIsRefused) {
  TempDir dir;
  {
    std::FILE* f = std::fopen((dir / "events.db").c_str(), "w");
    std::fputs("this is not a database, just some text long enough to be read as a header....", f);
    std::fclose(f);
  }
  Status status;
  EXPECT_FALSE(DurableEventQueue::Open(dir / "events.db", &status));
  EXPECT_FALSE(status.ok());
}

struct UploaderFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<DurableEventQueue> queue = DurableEventQueue::Open(dir / "events.db");
  ScriptedHttpClient http;
  CollectorUploader uploader{*queue, http, {"http://127.0.0.1:1/collector", "0123456789abcdef", 2, 5, 2, 8}};
};

TEST_F(UploaderFixture, SendsBatchesOneAtATimeAndRemovesWhatWasAcknowledged) {
  for (const char* name : {"a", "b", "c"}) queue->Append(std::string("{\"event_name\":\"") + name + "\"}");
  uploader.Pump(0);
  uploader.Pump(0);  // one request in flight at a time
  ASSERT_EQ(http.sent.size(), 1u);
  const auto body = nlohmann::json::parse(http.sent[0].request.body);
  EXPECT_EQ(body.at("token"), "0123456789abcdef");
  EXPECT_EQ(EventNames(http.sent[0].request), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(body["events"][0].at("event_id"), queue->Peek(1)[0].id);
  http.Answer(0, 200);
  EXPECT_EQ(queue->Size(), 1u);
  uploader.Pump(0);
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(EventNames(http.sent[1].request), (std::vector<std::string>{"c"}));
  http.Answer(1, 200);
  EXPECT_EQ(queue->Size(), 0u);
  EXPECT_EQ(uploader.AcknowledgedCount(), 3);
}

TEST_F(UploaderFixture, FailuresKeepTheBatchAndBackOffWhileAPermanentRefusalDropsIt) {
  queue->Append(R"({"event_name":"a"})");
  uploader.Pump(0);
  http.Fail(0);
  EXPECT_EQ(queue->Size(), 1u);
  uploader.Pump(1);  // still waiting (2 s after the failure)
  EXPECT_EQ(http.sent.size(), 1u);
  uploader.Pump(2.5);
  ASSERT_EQ(http.sent.size(), 2u);
  http.Answer(1, 503);
  uploader.Pump(5);  // the wait doubled to 4 s
  EXPECT_EQ(http.sent.size(), 2u);
  uploader.Pump(7);
  ASSERT_EQ(http.sent.size(), 3u);
  http.Answer(2, 403);  // a wrong token may be mended in the configuration: kept
  EXPECT_EQ(queue->Size(), 1u);
  uploader.Pump(100);
  ASSERT_EQ(http.sent.size(), 4u);
  http.Answer(3, 400);  // the collector can never take this batch
  EXPECT_EQ(queue->Size(), 0u);
  EXPECT_EQ(uploader.AcknowledgedCount(), 0);
}

TEST_F(UploaderFixture, AnIdlePumpReadsNothingAndAppendedEventsStillGoOut) {
  queue->Append(R"({"event_name":"a"})");
  uploader.Pump(0);
  http.Answer(0, 200);
  uploader.Pump(0);  // looks once more after the answer: nothing left
  const auto idle = queue->StatementsRun();
  for (int frame = 1; frame <= 300; ++frame) uploader.Pump(frame / 60.0);  // five seconds of frames
  EXPECT_EQ(queue->StatementsRun(), idle);

  queue->Append(R"({"event_name":"b"})");
  uploader.Pump(5.1);
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(EventNames(http.sent[1].request), (std::vector<std::string>{"b"}));
  // Nor while the batch is out, or while the wait after its failure lasts; the retry goes when it is due.
  const auto sending = queue->StatementsRun();
  for (int frame = 1; frame <= 30; ++frame) uploader.Pump(5.1 + frame / 60.0);
  http.Fail(1);  // at 5.6 s: the retry is due at 7.6 s
  for (int frame = 31; frame <= 140; ++frame) uploader.Pump(5.1 + frame / 60.0);
  EXPECT_EQ(queue->StatementsRun(), sending);
  uploader.Pump(7.7);
  ASSERT_EQ(http.sent.size(), 3u);
  EXPECT_EQ(EventNames(http.sent[2].request), (std::vector<std::string>{"b"}));
}

TEST_F(UploaderFixture, ReportsDropsBeforeTheNextBatchAndSendsNothingWhenOff) {
  auto small = DurableEventQueue::Open(dir / "small.db", nullptr, 2);
  CollectorUploader up(*small, http, {"http://127.0.0.1:1/collector", "", 10, 5, 2, 8});
  up.makeDropReport = [](std::int64_t n) {
    return "{\"event_name\":\"events_dropped\",\"event_params\":{\"count\":" + std::to_string(n) + "}}";
  };
  for (int i = 0; i < 4; ++i) small->Append(R"({"event_name":"x"})");
  up.SetEnabled(false);
  up.Pump(0);
  EXPECT_TRUE(http.sent.empty());
  up.SetEnabled(true);
  up.Pump(0);
  ASSERT_EQ(http.sent.size(), 1u);
  const auto events = nlohmann::json::parse(http.sent[0].request.body).at("events");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].at("event_name"), "events_dropped");
  // Two were dropped by the appends; the one dropped to make room for the report waits for the next.
  EXPECT_EQ(events[1]["event_params"].at("count"), 2);
  EXPECT_EQ(small->DroppedCount(), 1);
}

}  // namespace
}  // namespace croptangle::engine
