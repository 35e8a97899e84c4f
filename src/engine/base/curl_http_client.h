// The HTTP client over libcurl: every transfer runs on one worker thread (a curl multi handle, so transfers
// proceed side by side); completions are handed back to the main thread by DispatchCompletions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/base/http_client.h"

namespace croptangle::engine {

class CurlHttpClient : public HttpClient {
 public:
  struct Options {
    std::string userAgent = "croptangle";
    // An answer body above this size fails the transfer instead of filling memory.
    std::size_t maxBodyBytes = 64u << 20;
    int maxRedirects = 5;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  // Shuts down: transfers in flight are aborted and their completions dropped, never called.
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // Main thread. Only http and https addresses are fetched (redirects included); any other scheme fails
  // with an error text. After Shutdown, the completion reports that the client is shut down.
  void Send(HttpRequest request, Completion done) override;
  void DispatchCompletions() override;
  int PendingCount() const override;
  // Transfers of every client in this process whose completion has not run yet (main thread). Lets a
  // script driver wait for the answers a flow is waiting on, whichever client sent them.
  static int PendingInProcess();
  // Main thread. Stops the worker; pending completions are dropped. Called by the destructor.
  void Shutdown();

 private:
  struct Worker;
  struct Finished {
    std::uint64_t id;
    HttpResponse response;
  };

  Options options_;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
  std::unordered_map<std::uint64_t, Completion> waiting_;  // main thread only
  std::deque<Finished> ready_;                             // main thread only: being dispatched
  std::uint64_t nextId_ = 1;
  bool shutDown_ = false;
};

}  // namespace croptangle::engine
