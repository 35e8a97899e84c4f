// The event collector's reading of a post: one event in the collector's record form, or a batch of them
// with their ids, checked member by member before anything is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server_store.h"

namespace croptangle::server {

// A post is either one record {token, device_id, custom_user_id, event_name, event_params} or a batch
// {token, events: [record with event_id, without token, ...]}. The token is checked once per post (when the
// collector has one) and is never part of what is stored.
struct CollectorPost {
  std::vector<CollectedEvent> events;
  int status = 200;     // 400 or 403 when refused
  std::string message;  // why it was refused
  bool ok() const { return status == 200; }
};

inline constexpr std::size_t kCollectorMaxBatch = 1000;
inline constexpr std::size_t kCollectorMaxEventIdBytes = 128;

// Members keep the order they were sent in (an event's parameters are an ordered list).
CollectorPost ReadCollectorPost(const nlohmann::ordered_json& body, const std::string& collectorToken);

}  // namespace croptangle::server
