// Test helpers: a croptangle-server child process on 127.0.0.1 with its log lines, a scratch folder, and
// a bounded loop that runs HTTP completions until a condition holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/http_client.h"

namespace croptangle::server::testing {

// Runs completions until `done()` or until `seconds` have passed; returns done().
inline bool PumpUntil(engine::HttpClient& http, const std::function<bool()>& done, double seconds = 10.0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    http.DispatchCompletions();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  http.DispatchCompletions();
  return done();
}

// Runs completions for `seconds` whatever happens (to see that nothing arrives).
inline void PumpFor(engine::HttpClient& http, double seconds) {
  PumpUntil(
      http, [] { return false; }, seconds);
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "croptangle-server-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }
  std::string path;
};

inline std::string ServerBinary() {
  const char* dir = std::getenv("CROPTANGLE_BIN_DIR");
  return std::string(dir && *dir ? dir : ".") + "/croptangle-server";
}

class ServerProcess {
 public:
  // Starts the server with `args` (besides --port 0) and waits up to 10 s for its listening line.
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> all = {ServerBinary(), "--port", "0", "--host", "127.0.0.1", "--threads", "4"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
    reader_ = std::thread([this] { ReadLines(); });
    auto first = WaitForLine([](const std::string& l) { return l.rfind("{\"listening\":", 0) == 0; }, 10.0);
    if (first) port = std::atoi(first->c_str() + 13);
  }

  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      bool exited = false;
      for (int i = 0; i < 500 && !exited; ++i) {
        exited = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!exited) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  // The exit status (as waitpid gives it) once the process ended, within `seconds`; none if it did not.
  std::optional<int> WaitExit(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The first line (in order of arrival) for which `match` holds, waiting up to `seconds`.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& match,
                                         double seconds) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      for (const auto& l : lines_) {
        if (match(l)) {
          found = l;
          return true;
        }
      }
      return closed_;
    });
    return found;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  int port = 0;

 private:
  void ReadLines() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        cv_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  bool closed_ = false;
};

}  // namespace croptangle::server::testing
