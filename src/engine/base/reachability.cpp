// The network reachability check.
#include "engine/base/reachability.h"

namespace croptangle::engine {

// Sends one request through the client and reduces the response to its ok flag; with an empty
// `done` the request still goes out.
void CheckReachability(HttpClient& client, std::string url, std::function<void(bool)> done,
                       double timeoutSeconds) {
  HttpRequest request;
  request.url = std::move(url);
  request.timeoutSeconds = timeoutSeconds;
  client.Send(std::move(request), [done = std::move(done)](const HttpResponse& r) {
    if (done) done(r.ok);
  });
}

}  // namespace croptangle::engine
