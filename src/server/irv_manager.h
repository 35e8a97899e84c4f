// Reachability: whether the game server really answers, as five statuses, and the listeners of its changes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"

namespace croptangle::server {

enum class NetStatus : int { Offline = 0, PendingVerification = 1, Error = 2, Mismatch = 3, NetVerified = 4 };

std::string_view NetStatusName(NetStatus status);

// The platform component that checks reachability.
class ReachabilityVerifier {
 public:
  using Listener = std::function<void(NetStatus)>;
  virtual ~ReachabilityVerifier() = default;
  virtual NetStatus Status() const = 0;
  // Why the last check failed; empty when it did not.
  virtual std::string LastError() const = 0;
  // The one listener of status changes, called on the main thread.
  virtual void SetStatusChangeListener(Listener listener) = 0;
  // Starts a check (again).
  virtual void Verify() = 0;
};

// Checks by a GET of "{base}/ping/": an answer {"result":true,...} means verified; another answer (a portal
// page, a different service) is a mismatch; no answer is an error. Without a base address it is offline.
class HttpReachabilityVerifier final : public ReachabilityVerifier {
 public:
  // `baseUrl` as NetworkManager::URL holds it (validated, or empty). The client must outlive the verifier.
  HttpReachabilityVerifier(engine::HttpClient& http, std::string baseUrl, double timeoutSeconds = 10.0);

  NetStatus Status() const override { return status_; }
  std::string LastError() const override { return lastError_; }
  void SetStatusChangeListener(Listener listener) override { listener_ = std::move(listener); }
  void Verify() override;

 private:
  void SetStatus(NetStatus status);

  engine::HttpClient& http_;
  std::string baseUrl_;
  double timeoutSeconds_;
  NetStatus status_ = NetStatus::PendingVerification;
  std::string lastError_;
  Listener listener_;
  engine::Lifetime lifetime_;
};

class IRVManager {
 public:
  using ListenerId = int;

  // Listens to the verifier (which must outlive the manager) and writes every new status to the debug log.
  explicit IRVManager(ReachabilityVerifier& verifier);
  ~IRVManager();
  IRVManager(const IRVManager&) = delete;
  IRVManager& operator=(const IRVManager&) = delete;

  void Verify() { verifier_.Verify(); }
  bool IsVerifiedNetwork() const { return CurrentNetStatus() == NetStatus::NetVerified; }
  NetStatus CurrentNetStatus() const { return verifier_.Status(); }

  // The id removes exactly this registration.
  ListenerId AddOnNetworkStateChangeFunction(std::function<void(NetStatus)> listener);
  void RemoveOnNetworkStateChangeFunction(ListenerId id);

 private:
  void OnStatusChange(NetStatus status);

  ReachabilityVerifier& verifier_;
  std::vector<std::pair<ListenerId, std::function<void(NetStatus)>>> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace croptangle::server
