// The JSON lines of croptangle-cli play and replay: one line per engine event as it is raised, refusals,
// and the state line.
#pragma once

#include <string>

#include "puzzle/play_session.h"

namespace croptangle::cli {

class PlayOutput {
 public:
  // Subscribes to every event of the session's core; construct it before the play starts.
  explicit PlayOutput(puzzle::PlaySession& session);
  void Refused(const std::string& line);
  void PrintState();

 private:
  puzzle::PlaySession& session_;
};

}  // namespace croptangle::cli
