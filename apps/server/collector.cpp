// The collector's post reader.
#include "collector.h"

#include "server_config.h"

namespace croptangle::server {
namespace {

// Makes the refusal that ReadCollectorPost returns early: the status turns ok() false, and the
// events stay empty, so records read before a bad one do not reach the caller.
CollectorPost Refused(int status, std::string message) {
  CollectorPost post;
  post.status = status;
  post.message = std::move(message);
  return post;
}

// One record's members; `where` names it in a refusal ("events[3]: ...").
bool ReadRecord(nlohmann::ordered_json record, const std::string& where, bool batch, CollectedEvent& out,
                std::string& error) {
  if (!record.is_object()) {
    error = where + "expected a JSON object";
    return false;
  }
  std::string fields[4];
  const char* names[4] = {"device_id", "custom_user_id", "event_name", "event_id"};
  for (int i = 0; i < 4; ++i) {
    auto it = record.find(names[i]);
    // A missing member and a null one both leave the text empty, so the checks below treat them
    // alike; a number or other type is refused, not converted.
    if (it == record.end() || it->is_null()) continue;
    if (!it->is_string()) {
      error = where + names[i] + ": expected a string";
      return false;
    }
    fields[i] = it->get<std::string>();
  }
  auto params = record.find("event_params");
  if (params != record.end() && !params->is_null() && !params->is_string() && !params->is_object()) {
    error = where + "event_params: expected a string or an object";
    return false;
  }
  if (fields[2].empty()) {
    error = where + "event_name: expected a non-empty string";
    return false;
  }
  // Only a record in a batch must carry an id; a single record may go on with an empty event_id.
  if (batch && fields[3].empty()) {
    error = where + "event_id: expected a non-empty string";
    return false;
  }
  if (fields[3].size() > kCollectorMaxEventIdBytes) {
    error = where + "event_id: longer than " + std::to_string(kCollectorMaxEventIdBytes) + " bytes";
    return false;
  }
  std::int64_t time = 0;
  if (auto t = record.find("time"); t != record.end() && !t->is_null()) {
    // An unsigned number above the int64 range turns negative in the conversion, so this check
    // refuses it too; a missing or null time stays 0.
    if (!t->is_number_integer() || t->get<std::int64_t>() < 0) {
      error = where + "time: expected seconds since 1970";
      return false;
    }
    time = t->get<std::int64_t>();
  }
  // The record came in by value, so this changes only the local copy. It has to come before the
  // dump, or the token would be part of the stored body.
  record.erase("token");
  out.eventId = fields[3];
  out.deviceId = fields[0];
  out.eventName = fields[2];
  out.time = time;
  out.body = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return true;
}

}  // namespace

CollectorPost ReadCollectorPost(const nlohmann::ordered_json& body, const std::string& collectorToken) {
  if (!body.is_object()) return Refused(400, "expected one JSON object");
  std::string token;
  if (auto it = body.find("token"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) return Refused(400, "token: expected a string");
    token = it->get<std::string>();
  }
  CollectorPost post;
  auto events = body.find("events");
  const bool batch = events != body.end();
  std::string error;
  if (batch) {
    if (!events->is_array()) return Refused(400, "events: expected an array");
    if (events->size() > kCollectorMaxBatch)
      return Refused(400, "events: more than " + std::to_string(kCollectorMaxBatch) + " in one post");
    // The first bad record refuses the whole post, with its index in the message. An empty array
    // passes and gives a post without events.
    for (std::size_t i = 0; i < events->size(); ++i) {
      CollectedEvent e;
      if (!ReadRecord((*events)[i], "events[" + std::to_string(i) + "]: ", true, e, error)) return Refused(400, error);
      post.events.push_back(std::move(e));
    }
  } else {
    CollectedEvent e;
    if (!ReadRecord(body, "", false, e, error)) return Refused(400, error);
    post.events.push_back(std::move(e));
  }
  // An empty collectorToken turns the check off. It runs after the records are read, so a
  // malformed post gets 400 whatever token it carries.
  if (!collectorToken.empty() && !ConstantTimeEquals(token, collectorToken))
    return Refused(403, "token: not the collector's token");
  return post;
}

}  // namespace croptangle::server
