// The game server's HTTP/1.1 front end: one I/O thread reads every connection's requests whole (head and
// body, within one deadline per request) and writes the answers; a fixed pool of workers runs the handlers
// on complete requests only, so that slow or idle clients never hold a worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <httplib.h>

namespace croptangle::server {

struct HttpServiceLimits {
  std::size_t maxBodyBytes = 1024 * 1024;
  std::size_t maxHeadBytes = 16 * 1024;  // request line and headers
  // From a request's first byte until its last: a client that has not sent the whole request by then gets
  // 408 and is disconnected, however steadily it trickles.
  double requestSeconds = 5.0;
  // A kept-alive connection with no request begun is closed after this long.
  double idleSeconds = 5.0;
  // An answer that the client does not take within this time ends its connection.
  double writeSeconds = 5.0;
  int workers = 8;
  int acceptBacklog = 4096;
  int maxConnections = 4096;  // further connections are closed on accept
  int maxRequestsPerConnection = 10000;
};

// Requests and answers are cpp-httplib's plain structs, so handlers read them as they would under httplib.
class HttpService {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using Logger = std::function<void(const httplib::Request&, const httplib::Response&)>;

  explicit HttpService(HttpServiceLimits limits = {});
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Routes: the whole path must match the pattern (ECMAScript regex). Set before Listen().
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  // Called for an answer of status 400 or above whose body is still empty (unknown path, too large...).
  void SetErrorHandler(Handler handler) { errorHandler_ = std::move(handler); }
  // Called after every answered request, on the worker thread that ran its handler (or on the I/O thread
  // for a request refused before any handler ran).
  void SetLogger(Logger logger) { logger_ = std::move(logger); }

  // Binds host:port; port 0 picks a free port. Returns the bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when the server could not run.
  bool Listen();
  // Stops accepting, lets the requests being handled finish and their answers go out, then makes Listen()
  // return. Safe from any thread.
  void Stop();

  // Routes one whole request to its handler and fills the answer, as a worker does (error handler and
  // logger included), without any socket.
  void Dispatch(httplib::Request& req, httplib::Response& res);

 private:
  struct Connection;
  struct Job;
  struct Done;
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };

  void RunIo();
  void RunWorker();
  void Wake();
  void Accept();
  void OnReadable(Connection& c);
  void OnWritable(Connection& c);
  // Looks for a whole request in the connection's buffer; dispatches it, refuses it, or waits for more.
  void TryDispatch(Connection& c);
  void Refuse(Connection& c, int status);
  void StartWrite(Connection& c, std::string bytes, bool close);
  void CloseConnection(std::uint64_t id);
  void Watch(Connection& c, std::uint32_t events);
  void LogAnswer(const httplib::Request& req, const httplib::Response& res);

  HttpServiceLimits limits_;
  std::vector<Route> routes_;
  Handler errorHandler_;
  Logger logger_;
  std::string requestIdPrefix_;
  std::atomic<std::uint64_t> nextRequestId_{0};

  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::optional<std::chrono::steady_clock::time_point> acceptPausedUntil_;  // I/O thread only
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;  // I/O thread only

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  bool workersEnd_ = false;
  std::vector<std::thread> workers_;

  std::mutex doneMutex_;
  std::deque<Done> done_;
};

}  // namespace croptangle::server
