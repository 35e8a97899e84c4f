// The animation-state player: named states, each a timeline, with transitions driven by integer parameters
// and triggers, and handlers called at the named marks of the timelines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/status.h"
#include "engine/base/timeline.h"

namespace croptangle::engine {

class AnimationStatePlayer {
 public:
  enum class Compare { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };
  struct Condition {
    std::string param;
    Compare op = Compare::Equal;
    int value = 0;
  };
  struct Transition {
    std::string from;  // a state name, or "*" for any state other than `to`
    std::string to;
    std::string trigger;  // when set, the trigger must be set; taking the transition consumes it
    std::vector<Condition> conditions;  // all must hold; an integer never set reads 0
    bool atEnd = false;  // only once the state has played to its end (a looping state: one whole loop)
  };

  AnimationStatePlayer() = default;
  AnimationStatePlayer(const AnimationStatePlayer&) = delete;
  AnimationStatePlayer& operator=(const AnimationStatePlayer&) = delete;

  // The first state added is the default one, entered by the first Update unless Play chose another.
  void AddState(std::string name, Timeline timeline, bool loop = false);
  // Transitions are tried in the order they were added; the first that holds is taken.
  void AddTransition(Transition transition);
  // Data-defined tracks write to properties by name; an unbound property is skipped.
  void BindProperty(std::string name, std::function<void(std::span<const float>)> set);

  // Replaces every state and transition by a JSON definition, only when all of it is valid:
  //   {"default": "idle",
  //    "states": [{"name": "idle", "loop": true, "length": 1.0,
  //                "tracks": [{"property": "scale", "start": 0, "duration": 0.5,
  //                            "from": [1, 1], "to": [1.2, 1.2], "ease": "OutBack"}],
  //                "marks": [{"time": 0.5, "name": "step"}]}],
  //    "transitions": [{"from": "*", "to": "jump", "trigger": "jump"},
  //                    {"from": "jump", "to": "idle", "atEnd": true},
  //                    {"from": "idle", "to": "sad", "conditions": [{"param": "mood", "op": "==", "value":
  //                    2}]}]}
  Status LoadDefinition(std::string_view json);

  // Enters `state` at once (re-entering restarts it). Unknown names are ignored with a warning.
  void Play(std::string_view state);
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  // `handler` runs whenever playback passes a mark of that name, in whichever state.
  void OnMark(std::string mark, std::function<void()> handler);
  // Runs for every mark, with the state it belongs to.
  void OnAnyMark(std::function<void(std::string_view state, std::string_view mark)> handler);
  void OnStateEnter(std::function<void(std::string_view state)> handler);

  // One frame of `dt` seconds: takes at most one transition, then advances the current state.
  void Update(double dt);

  const std::string& CurrentState() const { return current_; }
  double StateTime() const { return time_; }
  // A non-looping state has reached its end, or a looping one has played once through.
  bool StateEnded() const { return ended_; }
  bool HasState(std::string_view name) const;

 private:
  struct State {
    Timeline timeline;
    bool loop = false;
  };
  void Enter(const std::string& name);
  bool Holds(const Transition& t) const;
  void DispatchMarks();

  std::map<std::string, State, std::less<>> states_;
  std::string defaultState_;
  std::vector<Transition> transitions_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> triggers_;
  // Shared with the tracks made by LoadDefinition, which look their property up when they apply.
  std::shared_ptr<std::map<std::string, std::function<void(std::span<const float>)>, std::less<>>>
      properties_ =
          std::make_shared<std::map<std::string, std::function<void(std::span<const float>)>, std::less<>>>();
  std::multimap<std::string, std::function<void()>, std::less<>> markHandlers_;
  std::vector<std::function<void(std::string_view, std::string_view)>> anyMarkHandlers_;
  std::vector<std::function<void(std::string_view)>> enterHandlers_;
  std::string current_;
  double time_ = 0;
  double last_ = -1;
  bool ended_ = false;
  std::uint64_t generation_ = 0;  // counts state entries, so that handlers that change state are noticed
  std::vector<std::string> pendingMarks_;
};

}  // namespace croptangle::engine
