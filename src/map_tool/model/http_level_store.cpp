// The level store over HTTP: a form post, the body of any answer with a status handed back.
#include "map_tool/model/http_level_store.h"

#include "engine/base/logging.h"

namespace croptangle::map_tool {

HttpLevelStore::HttpLevelStore(engine::HttpClient& http, std::string url, double timeoutSeconds)
    : http_(http), url_(std::move(url)), timeoutSeconds_(timeoutSeconds) {}

void HttpLevelStore::Post(StoreForm form, Completion done) {
  engine::HttpRequest request;
  request.method = engine::HttpRequest::Method::POST;
  request.url = url_;
  request.form = std::move(form);
  request.timeoutSeconds = timeoutSeconds_;
  ++pending_;
  engine::LifetimeRef alive = lifetime_.Ref();
  http_.Send(std::move(request), [this, alive, done = std::move(done)](const engine::HttpResponse& response) {
    if (!alive.Alive()) return;
    --pending_;
    if (!response.ok) {
      engine::LogWarn("level store {}: {}", url_, response.error);
      done(std::nullopt);
      return;
    }
    // A refusal (404 for a level the store does not hold) still carries its answer record.
    done(response.body);
  });
}

void HttpLevelStore::Poll() {
  http_.DispatchCompletions();
}

}  // namespace croptangle::map_tool
