// The data folder's instance lock over flock(2).
#include "engine/base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace croptangle::engine {

// Ties an flock to an open descriptor: Acquire opens and locks the file, and closing the
// descriptor releases it. A descriptor of -1 means no lock is held, and moves leave that value
// behind so only one object closes it.
InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::Outcome InstanceLock::Acquire(const std::filesystem::path& folder, InstanceLock& out,
                                            Status* status) {
  const std::filesystem::path file = folder / kInstanceLockFileName;
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the lock
  // on.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (status) *status = Status::Error("cannot make the lock file " + file.string() + ": " + std::strerror(errno));
    return Outcome::Unavailable;
  }
  // flock belongs to the open file, not the process, so a second Acquire on the same folder within
  // one process also gets InUse.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because pread and close may overwrite it.
    const int err = errno;
    char pid[32] = {};
    const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    if (err != EWOULDBLOCK) {
      if (status) *status = Status::Error("cannot lock " + file.string() + ": " + std::strerror(err));
      return Outcome::Unavailable;
    }
    std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    if (status) {
      *status = Status::Error("the data folder " + folder.string() + " is in use by another copy of the game" +
                              (holder.empty() ? std::string() : " (process " + holder + ")") +
                              "; close it first");
    }
    return Outcome::InUse;
  }
  // The holder's process id, for the message another copy prints; the lock itself is the flock.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptying the file first keeps a shorter id from leaving old digits behind: "123" written over
  // "45678" would otherwise read "123", a newline, then "8".
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  // Releases whatever lock `out` held before it takes over the new descriptor.
  out = InstanceLock();
  out.fd_ = fd;
  if (status) *status = Status::Ok();
  return Outcome::Held;
}

}  // namespace croptangle::engine
