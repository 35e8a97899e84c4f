// The analytics sink of this platform: every product-analytics event and collector request becomes one
// collector record in the durable queue, and the uploader sends the queue to the collector.
#pragma once

#include <memory>
#include <string>

#include "engine/base/collector_uploader.h"
#include "engine/base/event_queue.h"
#include "shell/services/app_event_manager.h"

namespace croptangle::shell {

// A collector record: {"device_id","custom_user_id","event_name","event_params","time"}; a product-analytics
// event's parameters become the members of its event_params object, in order. The token is not part of the
// record: the uploader adds it to each batch.
class CollectorAnalyticsSink final : public AnalyticsSink {
 public:
  // `queue` must outlive the sink. `now` gives the record's time in seconds since 1970 (UTC).
  CollectorAnalyticsSink(engine::DurableEventQueue& queue, std::string deviceId, std::function<std::int64_t()> now);

  void LogEvent(std::string_view name, const AppEventParams& params) override;
  void PostCollector(std::string_view eventName, const nlohmann::ordered_json& params) override;
  void SetUserId(std::string uid) { userId_ = std::move(uid); }
  // Off: nothing more is queued, and what was queued is removed.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }

  // The record of `count` events dropped at the queue's cap.
  std::string DropReport(std::int64_t count) const;
  // How many appends failed (the queue file could not be written).
  int FailedAppends() const { return failedAppends_; }

 private:
  std::string Record(std::string_view eventName, const nlohmann::ordered_json& params) const;
  void Append(const std::string& record);

  engine::DurableEventQueue& queue_;
  std::string deviceId_;
  std::string userId_;
  std::function<std::int64_t()> now_;
  bool enabled_ = true;
  int failedAppends_ = 0;
};

}  // namespace croptangle::shell
