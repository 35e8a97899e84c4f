// The HTTP client seam: requests run off the main thread, completions come back on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace croptangle::engine {

struct HttpRequest {
  enum class Method { GET, POST };
  Method method = Method::GET;
  std::string url;
  std::map<std::string, std::string> headers;
  // A POST sends either `body` (with the Content-Type header the caller sets) or, when `form` is not
  // empty, the form fields url-encoded as application/x-www-form-urlencoded.
  std::string body;
  std::vector<std::pair<std::string, std::string>> form;
  double timeoutSeconds = 10.0;
  bool verifyTls = true;
};

struct HttpResponse {
  bool ok = false;          // the transfer completed and an HTTP status arrived
  long status = 0;          // HTTP status code, 0 when no answer arrived
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;        // why the transfer failed (time-out, refused, TLS...), empty when ok
};

class HttpClient {
 public:
  using Completion = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  // Starts the transfer on a worker thread. `done` runs on the main thread, from DispatchCompletions.
  virtual void Send(HttpRequest request, Completion done) = 0;
  // Called once per frame on the main thread: runs the completions that have arrived, in arrival order.
  virtual void DispatchCompletions() = 0;
  // Transfers started but whose completion has not run yet.
  virtual int PendingCount() const = 0;
};

}  // namespace croptangle::engine
