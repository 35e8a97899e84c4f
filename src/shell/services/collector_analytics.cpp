// The collector sink.
#include "shell/services/collector_analytics.h"

#include "engine/base/logging.h"

namespace croptangle::shell {

// Turns each product-analytics event and collector request into one JSON text and stores it in the
// durable queue. Both ways in meet in Record, which builds the text, and Append, which queues it
// unless the sink is off. The user id is read as the record is built, so events logged before
// SetUserId carry an empty one. DropReport only returns its text and queues nothing.
CollectorAnalyticsSink::CollectorAnalyticsSink(engine::DurableEventQueue& queue, std::string deviceId,
                                               std::function<std::int64_t()> now)
    : queue_(queue), deviceId_(std::move(deviceId)), now_(std::move(now)) {}

std::string CollectorAnalyticsSink::Record(std::string_view eventName, const nlohmann::ordered_json& params) const {
  nlohmann::ordered_json record;
  record["device_id"] = deviceId_;
  record["custom_user_id"] = userId_;
  record["event_name"] = std::string(eventName);
  record["event_params"] = params;
  record["time"] = now_ ? now_() : 0;
  // Indent -1 keeps the record on a single line, and the replace handler swaps invalid UTF-8 for a
  // substitute character where the default would throw.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void CollectorAnalyticsSink::Append(const std::string& record) {
  if (!enabled_) return;
  if (queue_.Append(record).empty()) {
    // Analytics never stops the game; the first failure is worth a warning, the rest only count.
    if (failedAppends_++ == 0) engine::LogWarn("analytics: the event queue cannot be written: {}", queue_.LastError());
  }
}

void CollectorAnalyticsSink::LogEvent(std::string_view name, const AppEventParams& params) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // A repeated key keeps its first place and takes the last value.
  for (const auto& [key, value] : params) object[key] = value;
  Append(Record(name, object));
}

void CollectorAnalyticsSink::PostCollector(std::string_view eventName, const nlohmann::ordered_json& params) {
  Append(Record(eventName, params));
}

void CollectorAnalyticsSink::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && !queue_.Clear()) engine::LogWarn("analytics: the event queue could not be emptied: {}", queue_.LastError());
}

std::string CollectorAnalyticsSink::DropReport(std::int64_t count) const {
  return Record("events_dropped", nlohmann::ordered_json{{"count", count}});
}

}  // namespace croptangle::shell
