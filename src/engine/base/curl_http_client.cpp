// The libcurl HTTP client.
#include "engine/base/curl_http_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <vector>

#include <curl/curl.h>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// Runs HTTP transfers on one worker thread and hands their results back to the main thread. Send
// files the completion under a new id and posts the request to the incoming queue; the worker loop
// starts it, lets curl drive it and puts the result into the finished queue. DispatchCompletions
// moves those results to ready_ and runs the completions on its caller's thread. The two queues
// are shared under the worker's mutex, and the handles belong to the worker thread while it runs.
// Shutdown therefore joins the thread before it closes the multi handle.
void GlobalInit() {
  static std::once_flag once;
  // Global setup belongs to the process, not to one client, so clients made later or on other
  // threads share this single call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 0x7f can have; hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool IsHttpUrl(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme = Lower(std::string(url.substr(0, colon)));
  return scheme == "http" || scheme == "https";
}

// Header values must not carry line breaks: they would start a header of the caller's choosing.
bool SafeHeaderPart(std::string_view s) {
  return s.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

// The worker's side: everything here except `mutex`-guarded fields belongs to the worker thread.
struct CurlHttpClient::Worker {
  // curl holds raw pointers to this object, its error buffer, its post body and its header list,
  // so it must stay at one address until the easy handle is gone.
  struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string postBody;
    HttpResponse response;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      // The handle goes first because it still refers to the header list.
      if (easy) curl_easy_cleanup(easy);
      curl_slist_free_all(headers);
    }
  };
  struct Job {
    std::uint64_t id;
    HttpRequest request;
  };

  explicit Worker(const Options& o) : options(o) {
    GlobalInit();
    multi = curl_multi_init();
  }
  ~Worker() { Close(); }

  // After the thread has ended: also closes the connections the multi handle keeps alive.
  void Close() {
    // Easy handles have to go before the multi handle. Shutdown and the destructor both get here,
    // and the null pointer set below makes the second call do nothing.
    active.clear();
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
  }

  void Post(std::uint64_t id, HttpRequest request) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(Job{id, std::move(request)});
    }
    // Cuts a running poll short; otherwise the new job could sit in the queue for up to a second.
    curl_multi_wakeup(multi);
  }

  void Stop() {
    // Set before the wakeup so that the woken loop sees it.
    stop = true;
    curl_multi_wakeup(multi);
  }

  void Run() {
    while (!stop) {
      StartIncoming();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The result is passed by value because the message is no longer valid once Complete
        // removes the handle.
        Complete(msg->easy_handle, msg->data.result);
      }
      if (stop) break;
      // The 1000 ms are only an upper bound: socket activity, curl's own timers and a wakeup end
      // the wait sooner. A wakeup sent just before this call still makes it return at once.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Handles must leave the multi handle before the Transfer destructor cleans them up.
    for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
    active.clear();  // aborted transfers: nothing is reported
  }

  // Called by curl on the worker thread for each chunk. With a limit of 10 and 8 bytes held, a
  // chunk of 2 still fits, while a chunk of 3 fails the transfer and none of it is stored.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->maxBody) {
      t->tooLarge = true;
      return 0;  // makes curl fail the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
      t->response.headers.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      t->response.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return n;
  }

  void StartIncoming() {
    std::deque<Job> jobs;
    {
      std::lock_guard lock(mutex);
      // Swapping keeps the lock short. Start must run without it, since Fail takes the same mutex
      // and that mutex is not recursive.
      jobs.swap(incoming);
    }
    for (auto& job : jobs) Start(std::move(job));
  }

  // Reports a job that never reached curl through the same queue as a finished transfer, so its
  // completion still runs.
  void Fail(std::uint64_t id, std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    std::lock_guard lock(mutex);
    finished.push_back(Finished{id, std::move(r)});
  }

  // Until the last line the local pointer owns the transfer, so every early return also frees the
  // easy handle and the headers gathered so far.
  void Start(Job job) {
    const HttpRequest& rq = job.request;
    if (!IsHttpUrl(rq.url))
      return Fail(job.id, "only http and https addresses are supported: '" + rq.url + "'");
    auto t = std::make_unique<Transfer>();
    t->id = job.id;
    t->maxBody = options.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return Fail(job.id, "cannot start a transfer");
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str());
    // Repeats the scheme rule inside curl, because IsHttpUrl sees only the first address and not
    // the redirect targets.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    // Keeps curl from using signals for timeouts, which does not work in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Zero, negative, infinite and NaN timeouts become 10 seconds. Rounding up matters because
    // curl reads 0 ms as no limit: 0.0004 s becomes 1 ms.
    const double timeout =
        std::isfinite(rq.timeoutSeconds) && rq.timeoutSeconds > 0 ? rq.timeoutSeconds : 10.0;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, rq.verifyTls ? 1L : 0L);
    // The value 2 asks for a certificate that names the requested host; the option above checks
    // the chain that signed it.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, rq.verifyTls ? 2L : 0L);

    bool hasContentType = false;
    for (const auto& [name, value] : rq.headers) {
      // A colon inside a name would move the point where the name ends. One bad header fails the
      // whole request instead of being left out silently.
      if (name.empty() || !SafeHeaderPart(name) || !SafeHeaderPart(value) ||
          name.find(':') != std::string::npos) {
        return Fail(job.id, "header '" + name + "' has a name or value that cannot be sent");
      }
      if (Lower(name) == "content-type") hasContentType = true;
      t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    }
    if (rq.method == HttpRequest::Method::POST) {
      // A form takes precedence over a raw body. The pair "a b" and "x&y" is sent as a%20b=x%26y,
      // so separators inside the data cannot split it.
      if (!rq.form.empty()) {
        for (const auto& [key, value] : rq.form) {
          char* k = curl_easy_escape(e, key.data(), static_cast<int>(key.size()));
          char* v = curl_easy_escape(e, value.data(), static_cast<int>(value.size()));
          if (!t->postBody.empty()) t->postBody += '&';
          t->postBody += std::string(k ? k : "") + "=" + (v ? v : "");
          curl_free(k);
          curl_free(v);
        }
        if (!hasContentType) {
          t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
        }
      } else {
        t->postBody = rq.body;
      }
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // With an explicit size the body may contain zero bytes.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
      // curl does not copy this buffer, so the body lives in the Transfer and must not change from
      // here on.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
      // Send the body at once instead of waiting for a "100 Continue" first.
      t->headers = curl_slist_append(t->headers, "Expect:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(multi, e) != CURLM_OK) return Fail(job.id, "cannot start a transfer");
    // Only the owning pointer moves; the Transfer stays where it is, so the pointers given to curl
    // remain valid.
    active.emplace(e, std::move(t));
  }

  // Takes the transfer out of the active map, so it is freed on return, after the handle has left
  // the multi handle.
  void Complete(CURL* easy, CURLcode result) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active.erase(it);
    curl_multi_remove_handle(multi, easy);
    HttpResponse& r = t->response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    // Any HTTP answer counts as ok, even a 404; callers have to look at the status themselves.
    r.ok = result == CURLE_OK && status > 0;
    if (!r.ok) {
      // Tested first because curl knows this case only as a write error, which would tell the
      // caller little.
      if (t->tooLarge) {
        r.error = "the answer is larger than " + std::to_string(t->maxBody) + " bytes";
      } else if (result != CURLE_OK) {
        r.error = curl_easy_strerror(result);
        if (t->errorBuffer[0] && r.error != t->errorBuffer) r.error += std::string(": ") + t->errorBuffer;
      } else {
        r.error = "no answer";
      }
    }
    std::lock_guard lock(mutex);
    finished.push_back(Finished{t->id, std::move(r)});
  }

  Options options;
  CURLM* multi = nullptr;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::deque<Job> incoming;       // guarded by mutex
  std::deque<Finished> finished;  // guarded by mutex
  // Keyed by easy handle, since that is how curl's messages name a transfer.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
};

namespace {
// Raised by Send and lowered by dispatch or Shutdown, across all clients.
std::atomic<int> g_pendingInProcess{0};
}  // namespace

int CurlHttpClient::PendingInProcess() {
  return g_pendingInProcess.load();
}

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {
  worker_ = std::make_unique<Worker>(options_);
  // Without a multi handle no thread is started, and each Send is answered with the shut-down
  // error.
  if (!worker_->multi) {
    LogError("the HTTP client cannot start: curl_multi_init failed");
    shutDown_ = true;
    return;
  }
  thread_ = std::thread([w = worker_.get()] { w->Run(); });
}

CurlHttpClient::~CurlHttpClient() {
  Shutdown();
}

void CurlHttpClient::Shutdown() {
  if (thread_.joinable()) {
    worker_->Stop();
    // The multi handle may be used by one thread at a time, so it is closed only after the join.
    thread_.join();
    worker_->Close();
  }
  shutDown_ = true;
  if (!waiting_.empty()) LogDebug("HTTP client shut down with {} transfers unfinished", waiting_.size());
  g_pendingInProcess -= static_cast<int>(waiting_.size());
  waiting_.clear();
  ready_.clear();
  std::lock_guard lock(worker_->mutex);
  worker_->incoming.clear();
  worker_->finished.clear();
}

void CurlHttpClient::Send(HttpRequest request, Completion done) {
  const std::uint64_t id = nextId_++;
  waiting_.emplace(id, std::move(done));
  ++g_pendingInProcess;
  // Even this failure waits for DispatchCompletions, so a completion is never called from inside
  // Send.
  if (shutDown_) {
    HttpResponse r;
    r.error = "the HTTP client is shut down";
    ready_.push_back(Finished{id, std::move(r)});
    return;
  }
  LogDebug("HTTP {} {}", request.method == HttpRequest::Method::POST ? "POST" : "GET", request.url);
  worker_->Post(id, std::move(request));
}

void CurlHttpClient::DispatchCompletions() {
  if (!shutDown_) {
    // Held only while results are moved; completions run without it and may call Send, which locks
    // it again.
    std::lock_guard lock(worker_->mutex);
    if (!worker_->finished.empty()) {
      for (auto& f : worker_->finished) ready_.push_back(std::move(f));
      worker_->finished.clear();
    }
  }
  // Only what had arrived when this call began: a completion that sends again is answered next frame.
  for (size_t n = ready_.size(); n > 0 && !ready_.empty(); --n) {
    Finished f = std::move(ready_.front());
    ready_.pop_front();
    auto it = waiting_.find(f.id);
    if (it == waiting_.end()) continue;
    Completion done = std::move(it->second);
    // The entry and the count go before the call, so a completion does not see itself as pending
    // and a throwing one leaves the counts right.
    waiting_.erase(it);
    --g_pendingInProcess;
    if (!done) continue;
    try {
      done(f.response);
    } catch (const std::exception& e) {
      LogError("an HTTP completion threw: {}", e.what());
    } catch (...) {
      LogError("an HTTP completion threw an exception of unknown type");
    }
  }
}

int CurlHttpClient::PendingCount() const {
  return static_cast<int>(waiting_.size());
}

}  // namespace croptangle::engine
