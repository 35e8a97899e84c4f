// The UI script driver: reads a script of player actions (taps by node name or text, the back key, waits,
// screenshots, dumps of what the screen shows, popup checks) and plays it against the running game, one
// command between frames. Used by end-to-end tests of popups and flows from outside the program.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/vec2.h"
#include "shell/services/e_popup.h"

namespace croptangle::engine {
class Engine;
class Node;
}  // namespace croptangle::engine

namespace croptangle::shell {

struct UiScriptCommand {
  enum class Kind { Wait, WaitNetwork, WaitFor, Tap, TapText, TapAt, Back, Shot, Dump, ExpectPopup, Quit, Type };
  Kind kind = Kind::Quit;
  int line = 0;          // 1-based line of the script
  std::string source;    // the line as written
  std::string argument;  // tap, wait-for: node name; tap-text: text key; shot: file; type: the text
  double seconds = 0;    // wait: game seconds; wait-network, wait-for: the most wall-clock seconds to wait
  engine::Vec2 point;    // tap-at, design units
  E_Popup popup = E_Popup::Null;
};

struct UiScriptParse {
  std::vector<UiScriptCommand> commands;
  std::string error;  // empty when the whole script was read
};

// Reads the whole script before anything runs. Blank lines and lines starting with '#' are skipped. The first
// bad line gives `script line N ("<line>"): <reason>`.
UiScriptParse ParseUiScript(std::string_view text);

// What the runner sees of the game.
struct UiScriptHost {
  engine::Engine& engine;
  // The open popups, bottom first.
  std::function<std::vector<E_Popup>()> openPopups;
  std::function<std::string()> sceneName;
  // The text shown for a text key (the current language).
  std::function<std::string(std::string_view key)> text;
  // Requests the game has sent whose answers have not been handled yet (none when unset).
  std::function<int()> pendingRequests;
};

class UiScriptRunner {
 public:
  UiScriptRunner(UiScriptHost host, std::vector<UiScriptCommand> commands, std::ostream& out,
                 std::ostream& err);

  // Called after every frame once the game is ready: runs commands up to the next one that needs frames to
  // pass (a wait, or the frame after a tap). False once the script has ended (quit, the last line, or a
  // failed check); ExitCode() then holds the outcome.
  bool AfterFrame();
  bool Finished() const { return finished_; }
  int ExitCode() const { return exitCode_; }

  // The screen as a dump line: {"scene":..,"popups":[..],"buttons":[..],"labels":[..]}.
  std::string Dump() const;
  // The first active node of that name whose centre a tap would reach (not covered, not input-blocked).
  engine::Node* FindTouchable(std::string_view name) const;
  // The first touchable button (or toggle) whose text is `text`.
  engine::Node* FindTouchableByText(std::string_view text) const;

 private:
  bool Run(const UiScriptCommand& command);
  // wait-network and wait-for: whether the awaited condition holds after this frame.
  bool ConditionHolds(const UiScriptCommand& command);
  void Fail(const UiScriptCommand& command, const std::string& message);
  bool Touchable(engine::Node& node) const;
  void Tap(engine::Vec2 point);

  UiScriptHost host_;
  std::vector<UiScriptCommand> commands_;
  std::size_t next_ = 0;
  std::int64_t waitFrames_ = 0;
  // wait-network, wait-for: the command waiting, its wall-clock deadline, and for wait-network the frames in
  // a row with nothing pending and the requests pending at the last frame.
  const UiScriptCommand* waiting_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  int quietFrames_ = 0;
  int pending_ = 0;
  std::ostream& out_;
  std::ostream& err_;
  bool finished_ = false;
  int exitCode_ = 0;
};

}  // namespace croptangle::shell
