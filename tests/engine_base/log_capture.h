// Test helper: captures the process log while alive.
#pragma once

#include <string>
#include <vector>

#include "engine/base/logging.h"

namespace croptangle::engine::testing {

// Collects log messages into lines by initialising logging with a callback that holds this
// object's address; the destructor initialises logging again with default options, so a callback
// set up before the capture does not come back.
class LogCapture {
 public:
  LogCapture() {
    LogOptions o;
    o.level = LogLevel::Debug;
    o.toStderr = false;
    o.callback = [this](LogLevel level, std::string_view text) {
      lines.push_back({level, std::string(text)});
    };
    InitLogging(o);
  }
  ~LogCapture() { InitLogging(LogOptions{}); }
  bool Contains(std::string_view part) const {
    for (const auto& l : lines) {
      if (l.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
};

}  // namespace croptangle::engine::testing
