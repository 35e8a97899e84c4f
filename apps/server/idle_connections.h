// The idle connections of a store's pool: each is lent to one caller at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

namespace croptangle::server {

template <class Connection>
class IdleConnections {
 public:
  // An idle connection, taken out of the pool; waits while all are lent out.
  Connection* Take() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty(); });
    Connection* connection = idle_.back();
    idle_.pop_back();
    return connection;
  }
  // Back into the pool (or into it for the first time).
  void Put(Connection* connection) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(connection);
    }
    returned_.notify_one();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    idle_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<Connection*> idle_;
};

}  // namespace croptangle::server
