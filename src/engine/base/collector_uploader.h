// Sends the durable event queue to the event collector in batches, one request at a time, and removes the
// events the collector has acknowledged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/event_queue.h"
#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"

namespace croptangle::engine {

struct CollectorSettings {
  std::string url;    // the collector's address; empty: nothing is sent (the queue keeps the events)
  std::string token;  // sent with every batch, never stored in the queue or logged
  std::size_t batchSize = 100;
  double timeoutSeconds = 10.0;
  double retryMinSeconds = 2.0;    // first wait after a failed send, doubled up to the maximum
  double retryMaxSeconds = 300.0;
};

// The batch body: {"token":T,"events":[{"event_id":ID, ...the event's own members...}, ...]}. Each queued
// body is a JSON object text; the id goes in front of its members. A 2xx answer acknowledges the batch. An
// answer that refuses the batch for good (4xx other than 401, 403, 408 and 429) drops it with a warning, as
// resending it could never succeed; every other failure keeps it and waits before the next try.
class CollectorUploader {
 public:
  CollectorUploader(DurableEventQueue& queue, HttpClient& http, CollectorSettings settings);

  // Called regularly on the main thread with the unscaled clock: starts a send when none is in flight,
  // the queue has events and the wait after a failure is over. An idle pump reads nothing from the queue's
  // file: it looks only after an append, after an answer (for the next batch, or the retry once its wait is
  // over) and otherwise at most once a second (after a read that found nothing). `makeDropReport` makes
  // the body of the event that reports `count` events dropped at the queue's cap (empty: drops are not
  // reported).
  void Pump(double now);
  std::function<std::string(std::int64_t count)> makeDropReport;

  bool InFlight() const { return inFlight_; }
  // Turned off: no new send starts (one in flight finishes).
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  std::int64_t AcknowledgedCount() const { return acknowledged_; }
  int FailedSends() const { return failures_; }
  const CollectorSettings& Settings() const { return settings_; }

  // The batch body for these entries (also for tests and tools).
  static std::string BatchBody(const std::vector<DurableEventQueue::Entry>& entries, const std::string& token);

 private:
  void OnAnswer(const std::vector<std::int64_t>& seqs, const HttpResponse& response, double sentAt);

  DurableEventQueue& queue_;
  HttpClient& http_;
  CollectorSettings settings_;
  bool inFlight_ = false;
  bool enabled_ = true;
  double nextTry_ = 0;
  double retryWait_ = 0;
  std::int64_t acknowledged_ = 0;
  int failures_ = 0;
  double lastNow_ = 0;
  bool lookNow_ = true;            // an answer came: the next batch, or the retry, is read at once
  std::uint64_t appendsSeen_ = 0;  // the queue's append count when the uploader last read it
  double nextLook_ = 0;
  Lifetime alive_;  // an answer arriving after the uploader is gone is ignored
};

}  // namespace croptangle::engine
