// The collector uploader.
#include "engine/base/collector_uploader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/base/logging.h"

namespace croptangle::engine {

// Moves events from the durable queue to an HTTP collector. Pump peeks at a batch, posts it and
// marks a request as in flight; OnAnswer then removes that batch or sets a wait before the next
// try. The uploader removes events only on an answer, so a failed batch stays queued and its
// events go out again under the same ids. Nothing runs by itself: Pump has to be called
// repeatedly. A batch size of 0 is raised to 1.
CollectorUploader::CollectorUploader(DurableEventQueue& queue, HttpClient& http, CollectorSettings settings)
    : queue_(queue), http_(http), settings_(std::move(settings)) {
  if (settings_.batchSize == 0) settings_.batchSize = 1;
}

std::string CollectorUploader::BatchBody(const std::vector<DurableEventQueue::Entry>& entries,
                                         const std::string& token) {
  std::string body = "{\"token\":" + nlohmann::json(token).dump() + ",\"events\":[";
  bool first = true;
  for (const auto& e : entries) {
    // Each body is an object we wrote ourselves; anything else would corrupt the batch and is left out.
    if (e.body.size() < 2 || e.body.front() != '{' || e.body.back() != '}') continue;
    if (!first) body += ',';
    first = false;
    body += "{\"event_id\":" + nlohmann::json(e.id).dump();
    // The body is copied from behind its opening brace, so {"a":1} becomes {"event_id":ID,"a":1};
    // an empty {} needs no comma.
    if (e.body.size() > 2) body += ',';
    body.append(e.body, 1, std::string::npos);
  }
  body += "]}";
  return body;
}

void CollectorUploader::Pump(double now) {
  lastNow_ = now;
  if (!enabled_ || inFlight_ || settings_.url.empty() || now < nextTry_) return;
  // The size and the drop count are kept in memory by the queue; only a read of the events costs a query.
  if (queue_.Size() == 0 && queue_.DroppedCount() == 0) return;
  if (!lookNow_ && queue_.AppendCount() == appendsSeen_ && now < nextLook_) return;
  lookNow_ = false;
  appendsSeen_ = queue_.AppendCount();
  nextLook_ = now + 1;
  if (makeDropReport) {
    if (const auto dropped = queue_.DroppedCount(); dropped > 0) {
      if (queue_.AppendDropReport(makeDropReport(dropped)).empty())
        LogWarn("analytics: the report of {} dropped events could not be queued: {}", dropped, queue_.LastError());
    }
  }
  auto entries = queue_.Peek(settings_.batchSize);
  if (entries.empty()) return;
  std::vector<std::int64_t> seqs;
  seqs.reserve(entries.size());
  // The sequence numbers travel with the request, so the answer removes exactly the events that
  // were sent, whatever was appended meanwhile.
  for (const auto& e : entries) seqs.push_back(e.seq);

  HttpRequest request;
  request.method = HttpRequest::Method::POST;
  request.url = settings_.url;
  request.headers["Content-Type"] = "application/json";
  request.body = BatchBody(entries, settings_.token);
  request.timeoutSeconds = settings_.timeoutSeconds;
  // Set before Send, since an answer delivered inside that call would otherwise have its reset
  // overwritten.
  inFlight_ = true;
  http_.Send(std::move(request), [this, alive = alive_.Ref(), seqs = std::move(seqs), now](const HttpResponse& r) {
    if (alive.Alive()) OnAnswer(seqs, r, now);
  });
}

void CollectorUploader::OnAnswer(const std::vector<std::int64_t>& seqs, const HttpResponse& response,
                                 double sentAt) {
  inFlight_ = false;
  lookNow_ = true;
  // A request that got no answer counts as status 0, which fits neither range below and so is
  // retried.
  const long status = response.ok ? response.status : 0;
  const bool accepted = status >= 200 && status < 300;
  const bool refusedForGood =
      status >= 400 && status < 500 && status != 401 && status != 403 && status != 408 && status != 429;
  if (accepted || refusedForGood) {
    if (refusedForGood)
      LogWarn("analytics: the collector refused a batch of {} events for good (HTTP {}); dropped", seqs.size(),
              status);
    if (!queue_.Acknowledge(seqs)) {
      LogWarn("analytics: acknowledged events could not be removed: {}", queue_.LastError());
    } else if (accepted) {
      acknowledged_ += static_cast<std::int64_t>(seqs.size());
    }
    retryWait_ = 0;
    nextTry_ = 0;
    return;
  }
  ++failures_;
  // The default settings give waits of 2, 4, 8 and so on to 256, then 300 seconds.
  retryWait_ = retryWait_ <= 0 ? settings_.retryMinSeconds : std::min(retryWait_ * 2, settings_.retryMaxSeconds);
  // Counted from the latest known time: sent at 10, last pumped at 20 and a wait of 2 give 22.
  nextTry_ = std::max(sentAt, lastNow_) + retryWait_;
  LogDebug("analytics: collector send failed ({}); next try in {} s",
           response.ok ? "HTTP " + std::to_string(status) : response.error, retryWait_);
}

}  // namespace croptangle::engine
