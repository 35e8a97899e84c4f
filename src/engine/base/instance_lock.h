// The data folder's instance lock: one process at a time uses a data folder (the game or a player tool).
#pragma once

#include <filesystem>

#include "engine/base/status.h"

namespace croptangle::engine {

// The lock file's name inside the data folder.
inline constexpr const char* kInstanceLockFileName = "instance.lock";

// An exclusive flock on <folder>/instance.lock, held until the object is destroyed. The kernel drops the
// lock when its process ends, however it ends, so a lock file left by a killed process never blocks.
class InstanceLock {
 public:
  enum class Outcome { Held, InUse, Unavailable };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock without waiting. InUse: another process holds it (`status` names the folder and, when it
  // wrote it, that process's id). Unavailable: the lock file cannot be made (a read-only folder, say); the
  // caller decides whether to go on.
  static Outcome Acquire(const std::filesystem::path& folder, InstanceLock& out, Status* status = nullptr);

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace croptangle::engine
