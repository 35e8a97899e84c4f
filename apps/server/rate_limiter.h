// A token bucket per client address, so that one client cannot fill the database with reports.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace croptangle::server {

class RateLimiter {
 public:
  // Each address's bucket holds up to `burst` tokens and gains `perSecond` a second; a rate of 0 or below
  // admits everything.
  RateLimiter(double perSecond, double burst);

  // True (a token taken) when the address may go on; thread-safe.
  bool Allow(const std::string& address);

 private:
  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point last;
  };
  static constexpr std::size_t kMaxAddresses = 100000;

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace croptangle::server
