// The client over real sockets against servers that misbehave: silence past the time-out, a connection
// closed in mid-answer, malformed and oversized answers, error statuses. Nothing crashes, no callback runs
// where failures are dropped, and nothing in the player record changes.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/base/curl_http_client.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/server_process.h"
#include "server/web_command.h"

namespace croptangle::server {
namespace {

using testing::PumpFor;
using testing::PumpUntil;

// A TCP listener on 127.0.0.1 whose every connection is handed to `serve` on a thread of its own.
class RawServer {
 public:
  // If binding, listening or reading back the address fails, `port` stays 0 and no thread is
  // started; the tests assert a positive port before using the server.
  explicit RawServer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then writes the chosen
    // port back into `addr`.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        int client = accept(fd_, nullptr, nullptr);
        // Destruction wakes the blocked accept with an error, or a late connection arrives with
        // `stopping_` set; both end the loop, and the late connection is closed unanswered.
        if (client < 0 || stopping_) {
          if (client >= 0) close(client);
          return;
        }
        // Only the accepting thread adds to `clients_`, so the destructor may walk the list once
        // that thread has been joined.
        clients_.emplace_back([this, client] {
          serve_(client);
          close(client);
        });
      }
    });
  }
  ~RawServer() {
    // The order matters: the flag is set first, shutdown then wakes accept, and the accepting
    // thread is joined before the client threads so that no new ones appear meanwhile. Handlers
    // are waited for, so `serve` must return by itself.
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : clients_) t.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::atomic<bool> stopping_{false};
  int port = 0;

 private:
  std::function<void(int)> serve_;
  int fd_ = -1;
  std::thread acceptor_;
  std::vector<std::thread> clients_;
};

// Reads what arrives until the header block is complete (enough for these small requests).
void ReadRequestHead(int fd) {
  std::string seen;
  char buffer[1024];
  // The blank line ending the headers can be split between two reads, so the search covers
  // everything received so far, not just the latest piece.
  while (seen.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // 0 means the client closed and a negative value an error; either way no more will come.
    if (n <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
}

// Without MSG_NOSIGNAL, writing to a connection the client has already closed would raise SIGPIPE
// and end the whole test binary.
void SendText(int fd, const std::string& text) {
  (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

class TransportFaults : public ::testing::Test {
 protected:
  std::unique_ptr<NetworkManager> Manager(const std::string& url, double timeoutSeconds = 10.0) {
    NetworkSettings settings;
    settings.serverUrl = url;
    settings.deviceId = "device-faults";
    settings.timeoutSeconds = timeoutSeconds;
    return std::make_unique<NetworkManager>(http, settings, player, noAdId);
  }

  // Sends login and intro/check with their game callbacks plus a probe command that has a failure callback;
  // returns the probe's failure text once every transfer has completed.
  std::string SendAndSettle(NetworkManager& net, double seconds = 10.0) {
    net.ReqLogin();
    net.ReqIntroCheck();
    std::string failure;
    // The login and intro/check above give no sign when they fail, so this third request, with a
    // failure callback of its own, shows that the fault was noticed.
    auto probe = WebCommand<NetResLogin>::MakeForm(
        net, "login", net.NewPacket<ReqPacketBase>(), [&](const NetResLogin&) { probeAnswered = true; },
        [&](const std::string& f) { failure = f; });
    net.Post(probe);
    // Waits for all transfers and not just the probe, so an effect of the other two cannot come
    // after the checks. A non-fatal EXPECT is used because ASSERT cannot return from a function
    // that gives back a string.
    EXPECT_TRUE(PumpUntil(
        http, [&] { return http.PendingCount() == 0; }, seconds));
    return failure;
  }

  // The faulty bodies try to deliver 42, so an answer wrongly applied would show in one of the two
  // uids.
  void ExpectNothingChanged(const NetworkManager& net) {
    EXPECT_EQ(player.uid, 7);
    EXPECT_EQ(net.uid, 0);
    EXPECT_FALSE(net.mobileVersion.has_value());
    EXPECT_FALSE(probeAnswered);
  }

  // A value other than 0, so that resetting the record would be noticed as well as overwriting it.
  void SetUp() override { player.uid = 7; }

  engine::CurlHttpClient http;
  LocalPlayerInfo player;
  NoAdvertisingIdProvider noAdId;
  bool probeAnswered = false;
};

TEST_F(TransportFaults, ASilentServerTimesOut) {
  RawServer silent([](int fd) {
    ReadRequestHead(fd);
    // Holds the connection open without answering, well past the client's time-out.
    for (int i = 0; i < 300; ++i) {
      char c;
      if (recv(fd, &c, 1, MSG_DONTWAIT) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ASSERT_GT(silent.port, 0);
  auto net = Manager(silent.Url(), 0.3);
  std::string failure = SendAndSettle(*net, 5.0);
  EXPECT_FALSE(failure.empty()) << "the time-out counts as a network error";
  ExpectNothingChanged(*net);
}

TEST_F(TransportFaults, AnAnswerCutOffInTheMiddleIsDropped) {
  RawServer cutting([](int fd) {
    ReadRequestHead(fd);
    // Promises 200 bytes, sends 22 and then closes when the handler returns. The status is 200, so
    // the missing length is the sign of failure.
    SendText(fd,
             "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n"
             "{\"result\":true,\"uid\":4");
  });
  ASSERT_GT(cutting.port, 0);
  auto net = Manager(cutting.Url());
  EXPECT_FALSE(SendAndSettle(*net).empty());
  ExpectNothingChanged(*net);
}

TEST_F(TransportFaults, AConnectionClosedBeforeAnyAnswerIsDropped) {
  // Returning right after the request closes the connection without a single byte of answer.
  RawServer closing([](int fd) { ReadRequestHead(fd); });
  ASSERT_GT(closing.port, 0);
  auto net = Manager(closing.Url());
  EXPECT_FALSE(SendAndSettle(*net).empty());
  ExpectNothingChanged(*net);
}

// An in-process HTTP server answering every POST with one fixed status and body.
class FixedAnswerServer {
 public:
  FixedAnswerServer(int status, std::string body) {
    // The pattern matches any path, so login, intro/check and game reports all get the same
    // answer.
    server_.Post(".*", [this, status, body](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status;
      res.set_content(body, "application/json");
    });
    server_.set_keep_alive_max_count(1);  // stop() then needs no wait for idle connections
    // Binding happens here and not on the thread, so the port is known when the constructor
    // returns.
    port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FixedAnswerServer() {
    // Makes listen_after_bind return; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::atomic<int> requests{0};
  int port = 0;

 private:
  httplib::Server server_;
  std::thread thread_;
};

TEST_F(TransportFaults, MalformedOrOversizedAnswersCallNothing) {
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"not JSON", "<html><body>hello</body></html>"},
      {"empty", ""},
      {"wrong types", R"({"uid":"42","mobileVersion":[{"osName":7}]})"},
      {"array", "[{\"uid\":42}]"},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
      {"over the answer limit",
       "{\"uid\":42,\"mobileVersion\":[],\"message\":\"" + std::string(33u << 20, 'x') + "\"}"},
  };
  // The status is 200 throughout, so it is the body that must be turned down. A new server per
  // case starts its request count at 0, while the player record is shared, so a change made by one
  // case would fail the later ones too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixedAnswerServer server(200, c.body);
    ASSERT_GT(server.port, 0);
    auto net = Manager(server.Url());
    // Twice the usual waiting time, since the last body is over 33 * 2^20 = 34,603,008 bytes long.
    std::string failure = SendAndSettle(*net, 20.0);
    ExpectNothingChanged(*net);
    // Login, intro/check and the probe, one request each: a rejected answer is not asked for
    // again.
    EXPECT_EQ(server.requests, 3);
  }
}

TEST_F(TransportFaults, AnErrorStatusToAGameReportIsNeitherCalledBackNorRetried) {
  // The body alone would count as success, so the 500 status is what has to keep the callback from
  // running.
  FixedAnswerServer server(500, R"({"result":true})");
  ASSERT_GT(server.port, 0);
  auto net = Manager(server.Url());
  bool answered = false;
  NetRequest_GameEnd::Request(
      *net, [&](const ResPacketBase&) { answered = true; }, 3, 2, 10.0, 1, NetPlayParam{});
  ASSERT_TRUE(PumpUntil(http, [&] { return http.PendingCount() == 0; }));
  // Keeps the client running a little after the transfer has ended, so a retry would have time to
  // start and be counted.
  PumpFor(http, 0.2);
  EXPECT_FALSE(answered);
  EXPECT_EQ(server.requests, 1);
}

}  // namespace
}  // namespace croptangle::server
