// Logging for every layer: leveled messages over spdlog, silent below warnings in release builds, with
// secrets redacted before any sink sees them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

namespace croptangle::engine {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

struct LogOptions {
  // In release builds a level below Warn is raised to Warn: plain debug and info messages stay silent.
  LogLevel level = LogLevel::Debug;
  bool toStderr = true;
  std::string filePath;  // empty: no file
  // Also receives every written message, already redacted (tests capture the log this way).
  std::function<void(LogLevel, std::string_view)> callback;
};

// Replaces the process logger. Safe to call again (tests do); messages logged before the first call go to
// stderr at the default level.
void InitLogging(const LogOptions& options);
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();
bool LogEnabled(LogLevel level);

// Every later message has each occurrence of `secret` replaced by "***" before it is written. Values shorter
// than four characters are ignored, since masking them would mangle ordinary words.
void AddLogSecret(std::string secret);
void ClearLogSecrets();

// Writes one already formatted message (redaction applies).
void LogMessage(LogLevel level, std::string_view message);

// Wraps a value that must never appear in a log line: it formats as "<redacted>".
struct Redacted {
  std::string_view value;
};

template <typename... Args>
void LogDebug(fmt::format_string<Args...> format, Args&&... args) {
  if (LogEnabled(LogLevel::Debug))
    LogMessage(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... args) {
  if (LogEnabled(LogLevel::Info))
    LogMessage(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogWarn(fmt::format_string<Args...> format, Args&&... args) {
  if (LogEnabled(LogLevel::Warn))
    LogMessage(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogError(fmt::format_string<Args...> format, Args&&... args) {
  if (LogEnabled(LogLevel::Error))
    LogMessage(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace croptangle::engine

template <>
struct fmt::formatter<croptangle::engine::Redacted> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <typename FormatContext>
  auto format(const croptangle::engine::Redacted&, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "<redacted>");
  }
};
