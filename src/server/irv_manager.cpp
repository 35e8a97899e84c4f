// The reachability verifier over the HTTP client and IRVManager's listeners.
#include "server/irv_manager.h"

#include <algorithm>
#include <utility>

#include "engine/base/logging.h"
#include "server/packet_codec.h"
#include "server/packets.h"

namespace croptangle::server {

// Turns one ping request into a status and passes its changes on to the game's listeners. Verify
// sends the request, the completion picks a status from the answer, and SetStatus stores it and
// calls the single listener the verifier holds. IRVManager takes that place in its constructor and
// fans a change out to the functions registered with it. It keeps no status of its own and reads
// the verifier's.
std::string_view NetStatusName(NetStatus status) {
  switch (status) {
    case NetStatus::Offline:
      return "Offline";
    case NetStatus::PendingVerification:
      return "PendingVerification";
    case NetStatus::Error:
      return "Error";
    case NetStatus::Mismatch:
      return "Mismatch";
    case NetStatus::NetVerified:
      return "NetVerified";
  }
  return "Offline";
}

HttpReachabilityVerifier::HttpReachabilityVerifier(engine::HttpClient& http, std::string baseUrl,
                                                   double timeoutSeconds)
    : http_(http), baseUrl_(std::move(baseUrl)), timeoutSeconds_(timeoutSeconds) {}

void HttpReachabilityVerifier::SetStatus(NetStatus status) {
  // Repeats are silent: the status begins as PendingVerification, so the first Verify tells the
  // listener nothing until its outcome. Two failed checks in a row are both told, because the
  // second passes through PendingVerification first.
  if (status == status_) return;
  status_ = status;
  if (listener_) listener_(status);
}

void HttpReachabilityVerifier::Verify() {
  if (baseUrl_.empty()) {
    lastError_ = "no server address";
    SetStatus(NetStatus::Offline);
    return;
  }
  lastError_.clear();
  SetStatus(NetStatus::PendingVerification);
  engine::HttpRequest request;
  request.method = engine::HttpRequest::Method::GET;
  request.url = baseUrl_ + "/ping/";
  request.timeoutSeconds = timeoutSeconds_;
  request.verifyTls = true;
  http_.Send(std::move(request), [this, alive = lifetime_.Ref()](const engine::HttpResponse& response) {
    // The verifier may be destroyed while the request is in flight, so the token is tested before
    // a member is touched.
    if (!alive.Alive()) return;
    if (!response.ok) {
      // Set before SetStatus, because the listener reads LastError during that call.
      lastError_ = response.error.empty() ? "no answer" : response.error;
      SetStatus(NetStatus::Error);
      return;
    }
    auto answer = PacketFromJson<ResPacketBase>(response.body);
    // Status, body and result must all agree: a 500 whose body says result true still ends as
    // Mismatch.
    if (response.status == 200 && answer && answer.value().result) {
      SetStatus(NetStatus::NetVerified);
    } else {
      lastError_ = "unexpected answer (HTTP status " + std::to_string(response.status) + ")";
      SetStatus(NetStatus::Mismatch);
    }
  });
}

IRVManager::IRVManager(ReachabilityVerifier& verifier) : verifier_(verifier) {
  verifier_.SetStatusChangeListener([this](NetStatus status) { OnStatusChange(status); });
}

IRVManager::~IRVManager() {
  // The verifier outlives the manager, and its listener holds this pointer; left in place, the
  // next change would call into a destroyed object.
  verifier_.SetStatusChangeListener({});
}

IRVManager::ListenerId IRVManager::AddOnNetworkStateChangeFunction(std::function<void(NetStatus)> listener) {
  ListenerId id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void IRVManager::RemoveOnNetworkStateChangeFunction(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void IRVManager::OnStatusChange(NetStatus status) {
  engine::LogDebug("network status: {}", NetStatusName(status));
  if (status == NetStatus::Error) engine::LogDebug("network check error: {}", verifier_.LastError());
  // A listener may add or remove listeners: call the ones registered when the change came.
  auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    // Looked up again before each call, so a listener removed by an earlier one in the same round
    // is not called.
    bool stillRegistered = std::any_of(listeners_.begin(), listeners_.end(),
                                       [id = id](const auto& entry) { return entry.first == id; });
    if (stillRegistered && listener) listener(status);
  }
}

}  // namespace croptangle::server
