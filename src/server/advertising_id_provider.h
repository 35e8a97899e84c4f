// The seam to the platform's advertising identifier, which arrives asynchronously (or never).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace croptangle::server {

class AdvertisingIdProvider {
 public:
  using Answer = std::function<void(const std::optional<std::string>& adId)>;
  virtual ~AdvertisingIdProvider() = default;
  // Calls `answer` once on the main thread: with the id, or with none when the platform cannot give one.
  virtual void RequestAdvertisingId(Answer answer) = 0;
};

// A platform without advertising identifiers (the desktop build): answers none at once.
class NoAdvertisingIdProvider final : public AdvertisingIdProvider {
 public:
  void RequestAdvertisingId(Answer answer) override;
};

}  // namespace croptangle::server
