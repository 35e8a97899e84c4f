// The process logger: one spdlog logger whose sinks sit behind a redacting sink.
#include "engine/base/logging.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace croptangle::engine {
namespace {

#ifdef NDEBUG
// Keeps one logger for the whole process and rebuilds it on request without losing registered
// secrets. A shared State holds the logger, its masking sink, the secret list and the level, with
// one mutex guarding them. Build assembles the sinks and swaps them in: InitLogging calls it
// outright, while GetLogger does so with default options when no logger exists yet. A message goes
// from LogMessage to the logger, then through the masking sink to the stderr, file and callback
// sinks. The constant here is the lowest level that can be set.
constexpr LogLevel kFloor = LogLevel::Warn;
#else
constexpr LogLevel kFloor = LogLevel::Debug;
#endif

// Masks registered secrets in the formatted payload, then hands the message to the real sinks.
class RedactingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void AddSecret(std::string secret) {
    // This is the mutex that base_sink::log holds around sink_it_, so the list can't change while
    // a message is being masked.
    std::lock_guard lock(mutex_);
    if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end())
      secrets_.push_back(std::move(secret));
  }
  void ClearSecrets() {
    std::lock_guard lock(mutex_);
    secrets_.clear();
  }
  void AddSink(spdlog::sink_ptr sink) {
    std::lock_guard lock(mutex_);
    // The wrapped sinks format the messages, so they carry the pattern.
    sink->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    sinks_.push_back(std::move(sink));
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (secrets_.empty()) {
      for (auto& s : sinks_) s->log(msg);
      return;
    }
    std::string text(msg.payload.data(), msg.payload.size());
    for (const auto& secret : secrets_) {
      // The search resumes behind the three asterisks just written. With secret "hunter2",
      // "pw=hunter2 ok" matches at 3, becomes "pw=*** ok" and the search goes on from 6.
      for (auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 3)) {
        text.replace(pos, secret.size(), "***");
      }
    }
    spdlog::details::log_msg copy(msg);
    // The payload is only a view, so `text` has to outlive the loop that passes `copy` on.
    copy.payload = text;
    for (auto& s : sinks_) s->log(copy);
  }
  void flush_() override {
    for (auto& s : sinks_) s->flush();
  }

 private:
  std::vector<std::string> secrets_;
  std::vector<spdlog::sink_ptr> sinks_;
};

// Hands the bare message text to a function, without the time and level pattern. The function runs
// while the sink mutexes are held, so it must not log through this logger itself.
class CallbackSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CallbackSink(std::function<void(LogLevel, std::string_view)> fn) : fn_(std::move(fn)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Tested from the highest level down: critical also becomes Error, and trace falls through to
    // Debug.
    LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                     : msg.level >= spdlog::level::warn ? LogLevel::Warn
                     : msg.level >= spdlog::level::info ? LogLevel::Info
                                                        : LogLevel::Debug;
    fn_(level, std::string_view(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::function<void(LogLevel, std::string_view)> fn_;
};

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Off:
      return spdlog::level::off;
  }
  return spdlog::level::info;
}

struct State {
  std::mutex mutex;
  std::shared_ptr<RedactingSink> redactor;
  std::shared_ptr<spdlog::logger> logger;
  // A second copy of the sink's list, which lets Build give a new sink the secrets registered
  // earlier.
  std::vector<std::string> secrets;
  LogLevel level = kFloor;
};

State& GetState() {
  // Built on first use, so logging also works from the constructors of other static objects.
  static State state;
  return state;
}

LogLevel Clamp(LogLevel level) {
  return level < kFloor ? kFloor : level;
}

// The caller must hold st.mutex. The new sink and logger are complete, secrets included, before
// they replace the old pair.
void Build(State& st, const LogOptions& options) {
  auto redactor = std::make_shared<RedactingSink>();
  if (options.toStderr) redactor->AddSink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  if (!options.filePath.empty()) {
    try {
      redactor->AddSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(options.filePath));
    } catch (const spdlog::spdlog_ex& e) {
      // The stderr sink still works; a log file is a convenience.
      fmt::print(stderr, "cannot open log file {}: {}\n", options.filePath, e.what());
    }
  }
  if (options.callback) redactor->AddSink(std::make_shared<CallbackSink>(options.callback));
  for (const auto& s : st.secrets) redactor->AddSecret(s);
  auto logger = std::make_shared<spdlog::logger>("croptangle", redactor);
  st.level = Clamp(options.level);
  logger->set_level(ToSpd(st.level));
  // Debug and info lines may stay buffered until a warning or error flushes them.
  logger->flush_on(spdlog::level::warn);
  st.redactor = std::move(redactor);
  st.logger = std::move(logger);
}

spdlog::logger& GetLogger(State& st) {
  if (!st.logger) Build(st, LogOptions{});
  return *st.logger;
}

}  // namespace

void InitLogging(const LogOptions& options) {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  Build(st, options);
}

void SetLogLevel(LogLevel level) {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  st.level = Clamp(level);
  GetLogger(st).set_level(ToSpd(st.level));
}

LogLevel GetLogLevel() {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  return st.level;
}

bool LogEnabled(LogLevel level) {
  // The floor is tested before GetLogLevel takes the mutex. Off is a threshold, not a message
  // level, and would otherwise pass any comparison.
  if (level < kFloor || level == LogLevel::Off) return false;
  return level >= GetLogLevel();
}

void AddLogSecret(std::string secret) {
  if (secret.size() < 4) return;
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  // Called for its side effect: it makes sure st.redactor exists before the next line uses it.
  GetLogger(st);
  // Passes a copy first, because the line below moves the string away.
  st.redactor->AddSecret(secret);
  st.secrets.push_back(std::move(secret));
}

void ClearLogSecrets() {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  st.secrets.clear();
  if (st.redactor) st.redactor->ClearSecrets();
}

void LogMessage(LogLevel level, std::string_view message) {
  auto& st = GetState();
  std::shared_ptr<spdlog::logger> logger;
  {
    std::lock_guard lock(st.mutex);
    GetLogger(st);
    // Holding a shared_ptr keeps this logger alive if InitLogging replaces it meanwhile, and the
    // writing itself happens outside the state lock.
    logger = st.logger;
  }
  // The text goes in as an argument, so braces inside it are not read as format fields.
  logger->log(ToSpd(level), "{}", message);
}

}  // namespace croptangle::engine
