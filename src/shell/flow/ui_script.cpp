// The UI script driver: parsing the script, running its commands between frames, finding the nodes a tap
// reaches, and the screen dump.
#include "shell/flow/ui_script.h"

#include <SDL_keycode.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/label.h"

namespace croptangle::shell {
namespace {

// Turns a text script into a list of commands and plays it against the running interface between
// frames. ParseUiScript checks the lines in order and stops at the first bad one. AfterFrame then
// runs commands until one needs frames to pass, and returns true for as long as it wants more
// frames. Taps, keys and text are only injected, so the next command waits a frame to see their
// effect. Named taps, waits for a node and the dump judge what can be touched by the same test,
// Touchable. A failure ends the run with exit code 1.
constexpr double kMaxWaitSeconds = 3600;
// wait-network ends after this many frames in a row with no request pending.
constexpr int kQuietFramesForNetwork = 3;
constexpr std::chrono::milliseconds kNetworkFramePause{1};

// A run of blanks counts as one separator: "tap   Ok" gives two words.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole word must be a number: "5s" stops at the s and is refused. from_chars also reads "inf"
// and "nan", which the last test turns away. `out` may have been written even when the result is
// false.
bool ParseNumber(const std::string& word, double& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A carriage return is cut from the end as well, so scripts with Windows line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The text a button shows: its own label, else the first label below it.
std::string ButtonText(const engine::Node& node) {
  // A button's own label settles the matter even if its text is empty; the children are then not
  // searched.
  if (auto* b = dynamic_cast<const engine::Button*>(&node); b && b->GetLabel()) return b->GetLabel()->Text();
  // All direct children are tried before going deeper, so a label right below the node wins over
  // one nested in an earlier child.
  for (const auto& child : node.Children()) {
    if (!child->ActiveSelf()) continue;
    if (auto* l = dynamic_cast<const engine::Label*>(child.get()); l && !l->Text().empty()) return l->Text();
  }
  for (const auto& child : node.Children()) {
    if (!child->ActiveSelf()) continue;
    if (std::string t = ButtonText(*child); !t.empty()) return t;
  }
  return {};
}

bool IsPressable(const engine::Node& node) {
  return dynamic_cast<const engine::Button*>(&node) || dynamic_cast<const engine::Toggle*>(&node);
}

// Visits a node before its children and leaves out the whole subtree of an inactive or destroyed
// one. It has no early stop: callers that want the first match must ignore later nodes themselves.
template <class Fn>
void Walk(engine::Node& node, Fn&& fn) {
  if (!node.ActiveSelf() || node.IsDestroyed()) return;
  fn(node);
  for (const auto& child : node.Children()) Walk(*child, fn);
}

}  // namespace

// On a bad line the result comes back at once with `error` set, and the commands read before it
// stay in the list, so `error` has to be looked at before the commands are run.
UiScriptParse ParseUiScript(std::string_view text) {
  UiScriptParse parse;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // place in the script.
    ++lineNumber;
    start = end + 1;
    if (line.empty() || line.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    auto refuse = [&](std::string_view reason) {
      parse.error = "script line " + std::to_string(lineNumber) + " (\"" + std::string(line) + "\"): " +
                    std::string(reason);
    };
    std::vector<std::string> words = SplitWords(line);
    const std::string& verb = words.front();
    UiScriptCommand c;
    c.line = lineNumber;
    c.source = std::string(line);
    const std::size_t args = words.size() - 1;
    using Kind = UiScriptCommand::Kind;
    if (verb == "wait") {
      c.kind = Kind::Wait;
      // The count is tested first, which keeps words[1] from being read when it is not there. Zero
      // is allowed here, while the two waits with a time limit need more than zero.
      if (args != 1 || !ParseNumber(words[1], c.seconds) || c.seconds < 0 || c.seconds > kMaxWaitSeconds) {
        refuse("wait needs seconds from 0 to 3600");
        return parse;
      }
    } else if (verb == "wait-network") {
      c.kind = Kind::WaitNetwork;
      if (args != 1 || !ParseNumber(words[1], c.seconds) || c.seconds <= 0 || c.seconds > kMaxWaitSeconds) {
        refuse("wait-network needs the most seconds to wait, above 0 and up to 3600");
        return parse;
      }
    } else if (verb == "wait-for") {
      c.kind = Kind::WaitFor;
      if (args != 2 || !ParseNumber(words[2], c.seconds) || c.seconds <= 0 || c.seconds > kMaxWaitSeconds) {
        refuse("wait-for needs a node name and the most seconds to wait, above 0 and up to 3600");
        return parse;
      }
      c.argument = words[1];
    } else if (verb == "tap" || verb == "tap-text") {
      c.kind = verb == "tap" ? Kind::Tap : Kind::TapText;
      // The argument is a single word, so a button text with spaces can be reached only through a
      // key that the host's text hook resolves.
      if (args != 1) {
        refuse(verb + " needs one name");
        return parse;
      }
      c.argument = words[1];
    } else if (verb == "tap-at") {
      c.kind = Kind::TapAt;
      double x = 0, y = 0;
      if (args != 2 || !ParseNumber(words[1], x) || !ParseNumber(words[2], y)) {
        refuse("tap-at needs X and Y in design units");
        return parse;
      }
      c.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (verb == "back" || verb == "dump" || verb == "quit") {
      c.kind = verb == "back" ? Kind::Back : verb == "dump" ? Kind::Dump : Kind::Quit;
      if (args != 0) {
        refuse(verb + " takes no argument");
        return parse;
      }
    } else if (verb == "type") {
      // The rest of the line, spaces included, typed into the focused text box.
      c.kind = Kind::Type;
      // The line is trimmed and begins with the verb, so the cut falls after four characters:
      // "type  red barn" leaves "  red barn", and skipping the leading blanks gives "red barn".
      // The inner `start` hides the loop's own offset, which already points at the next line.
      const std::string_view rest = std::string_view(line).substr(std::min(line.size(), line.find("type") + 4));
      const std::size_t start = rest.find_first_not_of(" \t");
      if (start == std::string_view::npos) {
        refuse("type needs a text");
        return parse;
      }
      c.argument = std::string(rest.substr(start));
    } else if (verb == "shot") {
      c.kind = Kind::Shot;
      // The comparison is exact, so "a.PNG" is refused, and a path with a space in it counts as
      // two arguments.
      if (args != 1 || std::filesystem::path(words[1]).extension() != ".png") {
        refuse("shot needs one .png file name");
        return parse;
      }
      c.argument = words[1];
    } else if (verb == "expect-popup") {
      c.kind = Kind::ExpectPopup;
      // The name is looked up only when there is exactly one argument; a wrong count and an
      // unknown name end in the same message.
      std::optional<E_Popup> kind = args == 1 ? PopupFromName(words[1]) : std::nullopt;
      if (!kind) {
        refuse("expect-popup needs a popup kind (PopupShop, Null, ...)");
        return parse;
      }
      c.popup = *kind;
    } else {
      refuse("unknown command \"" + verb + "\"");
      return parse;
    }
    parse.commands.push_back(std::move(c));
    if (end == text.size()) break;
  }
  return parse;
}

UiScriptRunner::UiScriptRunner(UiScriptHost host, std::vector<UiScriptCommand> commands, std::ostream& out,
                               std::ostream& err)
    : host_(std::move(host)), commands_(std::move(commands)), out_(out), err_(err) {}

// To be called once after each frame. True asks for another frame; false means the script has
// ended, by its last command, by quit or by a failure, and further calls keep returning false.
bool UiScriptRunner::AfterFrame() {
  if (finished_) return false;
  // A count of 1 drops to 0 in the next call, which goes straight on to the next command; a count
  // of 30 returns true 29 times and goes on in the 30th call.
  if (waitFrames_ > 0 && --waitFrames_ > 0) return true;
  if (waiting_) {
    // Headless frames run as fast as they can: keep stepping them until the condition holds, or give up at
    // the wall-clock deadline.
    if (!ConditionHolds(*waiting_)) {
      // The deadline is read only after the condition has failed, so a condition that comes true
      // in the last check still passes.
      if (std::chrono::steady_clock::now() < deadline_) return true;
      Fail(*waiting_, waiting_->kind == UiScriptCommand::Kind::WaitNetwork
                          ? std::to_string(pending_) + " requests still unanswered at the end of the wait"
                          : "no visible, touchable node named " + waiting_->argument + " by the end of the wait");
      waiting_ = nullptr;
      return false;
    }
    waiting_ = nullptr;
  }
  while (next_ < commands_.size()) {
    // The list is not changed after construction, so `waiting_` may point at one of its elements
    // across frames.
    const UiScriptCommand& command = commands_[next_++];
    // Run returns false both for a pause and for the end of the script; `finished_` tells the two
    // apart.
    if (!Run(command)) return !finished_;
  }
  finished_ = true;
  return false;
}

bool UiScriptRunner::ConditionHolds(const UiScriptCommand& c) {
  if (c.kind == UiScriptCommand::Kind::WaitFor) return FindTouchable(c.argument) != nullptr;
  // Answers arrive on the wall clock: the wait ends once nothing has been pending for a few frames in a row
  // (an answer handled may send the next request of its flow).
  pending_ = host_.pendingRequests ? host_.pendingRequests() : 0;
  // One busy frame starts the count again: with 0, 0, 1, 0, 0, 0 pending requests over six frames,
  // the wait ends at the sixth.
  quietFrames_ = pending_ == 0 ? quietFrames_ + 1 : 0;
  // While an answer is on its way, each frame leaves the processor a moment to the server that makes it (on
  // a small machine both share the same cores).
  if (pending_ > 0) std::this_thread::sleep_for(kNetworkFramePause);
  return quietFrames_ >= kQuietFramesForNetwork;
}

// Only records the failure. The caller must return false itself so that no further command runs.
void UiScriptRunner::Fail(const UiScriptCommand& command, const std::string& message) {
  err_ << "ui script line " << command.line << " (\"" << command.source << "\"): " << message << "\n";
  finished_ = true;
  exitCode_ = 1;
}

void UiScriptRunner::Tap(engine::Vec2 point) {
  host_.engine.InjectTap(point);
  // The tap is routed in the next frame; the command after it sees its result.
  waitFrames_ = 1;
}

// False: frames must pass before the next command (or the script ended).
bool UiScriptRunner::Run(const UiScriptCommand& c) {
  using Kind = UiScriptCommand::Kind;
  switch (c.kind) {
    case Kind::Wait:
      // Seconds become frames at 60 to the second, rounded up: 0.5 gives 30 and 0.01 gives 1. The
      // small subtraction keeps a product that lands a hair above a whole number from costing an
      // extra frame. For 0 the count is 0 and the next command runs in the same call.
      waitFrames_ = static_cast<std::int64_t>(std::ceil(c.seconds * 60 - 1e-9));
      return waitFrames_ == 0;
    case Kind::WaitNetwork:
    case Kind::WaitFor:
      // Checked after each frame from the next one on.
      waiting_ = &c;
      quietFrames_ = 0;
      // The limit is wall-clock time on the steady clock, unlike `wait`, which counts frames, so a
      // change of the system time does not move it.
      deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(c.seconds));
      return false;
    case Kind::Tap: {
      engine::Node* node = FindTouchable(c.argument);
      if (!node) {
        Fail(c, "no visible, touchable node named " + c.argument);
        return false;
      }
      // The centre is the same point that Touchable has just tested, so the tap goes where the hit
      // test found this node or a child of it.
      Tap(node->LocalToWorld(node->Size() * 0.5f));
      return false;
    }
    case Kind::TapText: {
      // Without a text hook the word itself is the text to look for.
      const std::string text = host_.text ? host_.text(c.argument) : c.argument;
      engine::Node* node = FindTouchableByText(text);
      if (!node) {
        Fail(c, "no visible, touchable button showing \"" + text + "\"");
        return false;
      }
      Tap(node->LocalToWorld(node->Size() * 0.5f));
      return false;
    }
    case Kind::TapAt:
      Tap(c.point);
      return false;
    case Kind::Back: {
      engine::InputEvent down;
      down.type = engine::InputEvent::Type::KeyDown;
      // Goes in as an ordinary key press, so it takes the engine's input path like a key from the
      // keyboard.
      down.key = SDLK_ESCAPE;
      host_.engine.InjectEvent(down);
      waitFrames_ = 1;
      return false;
    }
    case Kind::Shot:
      // Needs no frame to pass: the next command runs in the same call unless saving fails.
      if (engine::Status s = host_.engine.SaveScreenshot(c.argument); !s) {
        Fail(c, s.error());
        return false;
      }
      return true;
    case Kind::Dump:
      // std::endl flushes, so a program reading the output gets each dump as soon as it is made.
      out_ << Dump() << std::endl;
      return true;
    case Kind::ExpectPopup: {
      const std::vector<E_Popup> open = host_.openPopups ? host_.openPopups() : std::vector<E_Popup>{};
      // The last entry of the list counts as the top one. An empty list gives Null, so
      // "expect-popup Null" checks that no popup is open.
      const E_Popup top = open.empty() ? E_Popup::Null : open.back();
      if (top != c.popup) {
        Fail(c, "expected " + std::string(PopupName(c.popup)) + " on top, found " + std::string(PopupName(top)));
        return false;
      }
      return true;
    }
    case Kind::Type: {
      engine::InputEvent text;
      text.type = engine::InputEvent::Type::Text;
      text.text = c.argument;
      host_.engine.InjectEvent(text);
      waitFrames_ = 1;
      return false;
    }
    case Kind::Quit:
      finished_ = true;
      return false;
  }
  return true;
}

// True if a tap on the node's centre would reach it. The node must be active with all its parents,
// more than 1 percent opaque, under no blocked parent and, if it is a button, interactable.
bool UiScriptRunner::Touchable(engine::Node& node) const {
  if (!node.ActiveInHierarchy() || node.WorldColor().a <= 0.01f) return false;
  // The walk starts at the node itself, so its own block counts as well as those of its parents.
  for (const engine::Node* p = &node; p; p = p->Parent()) {
    if (p->InputBlocked()) return false;
  }
  if (auto* b = dynamic_cast<engine::Button*>(&node); b && !b->Interactable()) return false;
  engine::Node* hit = host_.engine.HitTest(node.LocalToWorld(node.Size() * 0.5f));
  // A hit on a descendant counts, since a button's label or icon may lie over its centre. A hit on
  // anything else means that something covers the node there, such as a popup.
  return hit && (hit == &node || node.IsAncestorOf(*hit));
}

engine::Node* UiScriptRunner::FindTouchable(std::string_view name) const {
  engine::Node* found = nullptr;
  Walk(host_.engine.Root(), [&](engine::Node& n) {
    // The first match in tree order wins. Nodes that share the name but cannot be touched are
    // passed over, so a covered copy does not hide a usable one.
    if (!found && n.Name() == name && Touchable(n)) found = &n;
  });
  return found;
}

engine::Node* UiScriptRunner::FindTouchableByText(std::string_view text) const {
  engine::Node* found = nullptr;
  Walk(host_.engine.Root(), [&](engine::Node& n) {
    // The text must match in full. The hit test inside Touchable comes last, so it runs only for
    // buttons and toggles that already show the text.
    if (!found && IsPressable(n) && ButtonText(n) == text && Touchable(n)) found = &n;
  });
  return found;
}

std::string UiScriptRunner::Dump() const {
  nlohmann::ordered_json dump;
  dump["scene"] = host_.sceneName ? host_.sceneName() : std::string();
  nlohmann::ordered_json popups = nlohmann::ordered_json::array();
  if (host_.openPopups) {
    for (E_Popup kind : host_.openPopups()) popups.push_back(std::string(PopupName(kind)));
  }
  dump["popups"] = popups;
  nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
  nlohmann::ordered_json labels = nlohmann::ordered_json::array();
  Walk(host_.engine.Root(), [&](engine::Node& n) {
    // Leaves out only this node; Walk still goes on to its children, which are judged by their own
    // colour.
    if (n.WorldColor().a <= 0.01f) return;
    if (IsPressable(n)) {
      // The same centre that a named tap uses, rounded to whole units, so x and y can be given to
      // tap-at.
      const engine::Vec2 c = n.LocalToWorld(n.Size() * 0.5f);
      nlohmann::ordered_json b;
      b["name"] = n.Name();
      b["text"] = ButtonText(n);
      b["x"] = std::lround(c.x);
      b["y"] = std::lround(c.y);
      // Buttons that cannot be touched are listed too, with false here, so a script's reader can
      // tell a blocked button from a missing one.
      b["enabled"] = Touchable(n);
      if (auto* t = dynamic_cast<engine::Toggle*>(&n)) b["on"] = t->IsOn();
      buttons.push_back(std::move(b));
    } else if (auto* l = dynamic_cast<engine::Label*>(&n); l && !l->Text().empty()) {
      labels.push_back({{"name", n.Name()}, {"text", l->Text()}});
    }
  });
  dump["buttons"] = std::move(buttons);
  dump["labels"] = std::move(labels);
  // An indent of -1 puts the whole dump on one line. Bytes that are not valid UTF-8 are replaced,
  // where the default handler would throw.
  return dump.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace croptangle::shell
