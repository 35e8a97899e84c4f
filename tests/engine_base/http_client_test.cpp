// Tests of the libcurl HTTP client and the reachability check against a local cpp-httplib server.
#include "engine/base/curl_http_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/base/reachability.h"

namespace croptangle::engine {
namespace {

class LocalServer {
 public:
  LocalServer() {
    server_.Get("/hello", [](const httplib::Request& rq, httplib::Response& rs) {
      rs.set_header("X-Answer", "yes");
      rs.set_content("world:" + rq.get_header_value("X-Client"), "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& rq, httplib::Response& rs) {
      rs.set_content(rq.get_header_value("Content-Type") + "|" + rq.body, "text/plain");
    });
    server_.Post("/form", [](const httplib::Request& rq, httplib::Response& rs) {
      rs.set_content(rq.get_param_value("name") + "|" + rq.get_param_value("note") + "|" +
                         rq.get_header_value("Content-Type"),
                     "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& rs) {
      rs.status = 404;
      rs.set_content("nope", "text/plain");
    });
    server_.Get("/redirect-file", [](const httplib::Request&, httplib::Response& rs) {
      rs.set_redirect("file:///etc/passwd");
    });
    // Answers only once released (or after a bounded wait), to keep a transfer in flight.
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& rs) {
      std::unique_lock lock(mutex_);
      holding_ = true;
      held_.notify_all();
      // Waiting gives up the mutex, so WaitHolding(), Answered() and Release() can take it
      // meanwhile. release_ is never reset: after one Release(), later /hold requests answer at
      // once.
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      answered_ = true;
      rs.set_content("late", "text/plain");
    });
    // Promises 100000 bytes, sends a few, then drops the connection.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& rs) {
      rs.set_content_provider(100000, "application/octet-stream",
                              [](size_t offset, size_t, httplib::DataSink& sink) {
                                // The first call has offset 0 and writes 10 bytes; the next has
                                // offset 10 and returns false, which ends the answer 99990 bytes
                                // short.
                                if (offset > 0) return false;
                                sink.write("0123456789", 10);
                                return true;
                              });
    });
    // Binding before the thread starts means port_ is set before anyone calls Url(). The loop
    // below then waits up to 500 x 2 ms = 1 s for the server to run.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~LocalServer() {
    // Must come first: a handler still waiting in /hold would otherwise keep stop() and join()
    // from finishing until its 10 s run out.
    Release();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool WaitHolding() {
    std::unique_lock lock(mutex_);
    // Testing holding_ rather than the notification alone means a request that arrived before this
    // call is not missed. The result is false after 10 s without one.
    return held_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_; });
  }
  bool Answered() {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable held_, released_;
  bool holding_ = false, release_ = false, answered_ = false;
};

// A loopback port that nothing listens on: bound, then closed.
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname() reads back below. listen() is
  // never called, so a connection to it is refused.
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Dispatches until every transfer has completed, for at most about 20 s.
  void Drain() {
    // A transfer counts as pending until its completion has run, not just until its answer is in,
    // so at zero the callers may read their results.
    for (int i = 0; i < 4000 && client.PendingCount() > 0; ++i) {
      client.DispatchCompletions();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(client.PendingCount(), 0) << "transfers did not finish";
  }
  HttpResponse Fetch(HttpRequest request) {
    HttpResponse got;
    // Overwritten by the completion; if that never runs, the caller's failure message shows this
    // text.
    got.error = "completion never ran";
    client.Send(std::move(request), [&](const HttpResponse& r) { got = r; });
    Drain();
    return got;
  }
  static HttpRequest Get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
  }

  // Declared before client and so destroyed after it: the client goes away while the server is
  // still up.
  LocalServer server;
  CurlHttpClient client;
};

TEST_F(HttpClientTest, GetWithHeadersBothWays) {
  HttpRequest rq = Get(server.Url("/hello"));
  rq.headers["X-Client"] = "croptangle-test";
  HttpResponse r = Fetch(rq);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "world:croptangle-test");
  EXPECT_EQ(r.headers["x-answer"], "yes");  // names arrive in lower case
  EXPECT_TRUE(r.error.empty());
}

TEST_F(HttpClientTest, PostBodyAndForm) {
  HttpRequest body = Get(server.Url("/echo"));
  body.method = HttpRequest::Method::POST;
  body.body = R"({"cmd":"login"})";
  body.headers["Content-Type"] = "application/json";
  HttpResponse r = Fetch(body);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, R"(application/json|{"cmd":"login"})");

  HttpRequest form = Get(server.Url("/form"));
  form.method = HttpRequest::Method::POST;
  // "&", "=", spaces, "/" and non-ASCII text must be percent-encoded on the way out. A bare "&"
  // would end the name after "Kim ".
  form.form = {{"name", "Kim & Lee"}, {"note", "a=b c/d 한글"}};
  r = Fetch(form);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, "Kim & Lee|a=b c/d 한글|application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, ErrorStatusStillCountsAsAnAnswer) {
  HttpResponse r = Fetch(Get(server.Url("/missing")));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "nope");
}

TEST_F(HttpClientTest, TransferFailuresCarryAnErrorText) {
  struct Case {
    std::string name;
    HttpRequest request;
  };
  HttpRequest timeout = Get(server.Url("/hold"));
  // Nothing releases /hold while the cases run, so only the client's own limit can end this
  // transfer.
  timeout.timeoutSeconds = 0.3;
  HttpRequest badHeader = Get(server.Url("/hello"));
  // Sent as it stands, the line break would turn one header into two.
  badHeader.headers["X-Client"] = "a\r\nX-Injected: 1";
  const Case cases[] = {
      {"time-out", timeout},
      {"refused port", Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/")},
      {"closed mid-answer", Get(server.Url("/cut"))},
      {"not http", Get("file:///etc/passwd")},
      {"redirect to a file", Get(server.Url("/redirect-file"))},
      {"header with a line break", badHeader},
  };
  for (const auto& c : cases) {
    HttpResponse r = Fetch(c.request);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    // "root:" would appear if a file URL, given directly or reached by the redirect, had been read
    // from disk.
    EXPECT_EQ(r.body.find("root:"), std::string::npos) << c.name;
  }
  server.Release();
}

TEST_F(HttpClientTest, CompletionsRunOnTheDispatchingThreadInArrivalOrder) {
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  HttpRequest slow = Get(server.Url("/hold"));
  client.Send(slow, [&](const HttpResponse& r) {
    EXPECT_EQ(r.body, "late");
    order.push_back(0);
    threads.push_back(std::this_thread::get_id());
  });
  // The held request must have reached the server before the fast ones go out, or the final order
  // would prove nothing.
  ASSERT_TRUE(server.WaitHolding());
  for (int i = 1; i <= 3; ++i) {
    HttpResponse fast;
    // i is captured by value because the loop changes it. order needs no lock, since completions
    // run on this thread.
    client.Send(Get(server.Url("/hello")), [&, i](const HttpResponse&) {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
    // Let each fast answer arrive before the next is sent, so arrival order is known.
    for (int k = 0; k < 2000 && order.size() < static_cast<size_t>(i); ++k) {
      client.DispatchCompletions();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  EXPECT_EQ(client.PendingCount(), 1);
  server.Release();
  Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));  // the held transfer finished last
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(HttpClientTest, NothingRunsOutsideDispatchCompletions) {
  bool ran = false;
  client.Send(Get(server.Url("/hello")), [&](const HttpResponse&) { ran = true; });
  // Ample time for a loopback answer to arrive; even so, the completion has to wait for Drain().
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ran);
  Drain();
  EXPECT_TRUE(ran);
}

TEST(HttpClientShutdownTest, ShutdownWithATransferInFlightDropsItWithoutWaiting) {
  LocalServer server;
  bool called = false;
  {
    // The block ends the client's life while /hold is unanswered. called lives outside it, so a
    // completion run by the destructor would be noticed.
    CurlHttpClient client;
    HttpRequest rq;
    rq.url = server.Url("/hold");
    client.Send(rq, [&](const HttpResponse&) { called = true; });
    ASSERT_TRUE(server.WaitHolding());
    EXPECT_EQ(client.PendingCount(), 1);
  }
  // The client is gone while the server still holds its answer back.
  EXPECT_FALSE(server.Answered());
  EXPECT_FALSE(called);

  CurlHttpClient client;
  client.Shutdown();
  HttpResponse got;
  HttpRequest rq;
  rq.url = server.Url("/hello");
  client.Send(rq, [&](const HttpResponse& r) { got = r; });
  // After Shutdown() no transfer is started, so a single dispatch is enough to deliver the error.
  client.DispatchCompletions();
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.error.find("shut down"), std::string::npos);
}

TEST_F(HttpClientTest, ReachabilityCheck) {
  std::vector<bool> results;
  // A 404 counts as reachable because the server did answer; only the refused port below gives
  // false.
  CheckReachability(client, server.Url("/missing"), [&](bool ok) { results.push_back(ok); });
  Drain();
  CheckReachability(client, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/",
                    [&](bool ok) { results.push_back(ok); });
  Drain();
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace croptangle::engine
