// The animation-state player.
#include "engine/base/animation_state.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// A long frame on a short looping state is cut to this many whole loops.
constexpr int kMaxLoopsPerUpdate = 64;
// Absorbs the rounding of summed frame steps, so that 30 steps of 1/60 s end a 0.5 s state.
constexpr double kEpsilon = 1e-7;

// Text that is not one of these six operators gives nullopt, which makes LoadDefinition refuse the
// whole definition.
std::optional<AnimationStatePlayer::Compare> CompareFromText(std::string_view op) {
  using C = AnimationStatePlayer::Compare;
  if (op == "==") return C::Equal;
  if (op == "!=") return C::NotEqual;
  if (op == ">") return C::Greater;
  if (op == "<") return C::Less;
  if (op == ">=") return C::GreaterOrEqual;
  if (op == "<=") return C::LessOrEqual;
  return std::nullopt;
}

}  // namespace

void AnimationStatePlayer::AddState(std::string name, Timeline timeline, bool loop) {
  assert(!name.empty());
  // The name is copied here first, because the next line moves it away.
  if (defaultState_.empty()) defaultState_ = name;
  // Adding a name that exists replaces its timeline and loop flag; transitions that mention the
  // name stay.
  states_[std::move(name)] = State{std::move(timeline), loop};
}

void AnimationStatePlayer::AddTransition(Transition transition) {
  // States must therefore be added before the transitions that lead to them. `from` is not
  // checked: a name that matches no state just never holds.
  assert(HasState(transition.to) && "a transition must lead to a known state");
  transitions_.push_back(std::move(transition));
}

// Binding a name again replaces its setter. For loaded tracks the span points into a buffer the
// track reuses, so a setter must copy values it wants to keep.
void AnimationStatePlayer::BindProperty(std::string name, std::function<void(std::span<const float>)> set) {
  (*properties_)[std::move(name)] = std::move(set);
}

bool AnimationStatePlayer::HasState(std::string_view name) const {
  return states_.find(name) != states_.end();
}

void AnimationStatePlayer::Play(std::string_view state) {
  auto it = states_.find(state);
  if (it == states_.end()) {
    LogWarn("animation state '{}' does not exist", state);
    return;
  }
  Enter(it->first);
}

void AnimationStatePlayer::SetInteger(std::string_view name, int value) {
  auto it = ints_.find(name);
  if (it == ints_.end()) {
    ints_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

int AnimationStatePlayer::GetInteger(std::string_view name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

// A trigger is a latch, not a counter: it stays set over any number of frames until a transition
// consumes it or ResetTrigger clears it, and setting it twice before then counts once.
void AnimationStatePlayer::SetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end()) {
    triggers_.emplace(std::string(name), true);
  } else {
    it->second = true;
  }
}

void AnimationStatePlayer::ResetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second = false;
}

bool AnimationStatePlayer::IsTriggerSet(std::string_view name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

void AnimationStatePlayer::OnMark(std::string mark, std::function<void()> handler) {
  // A multimap keeps several handlers for one mark, and they run in the order they were added.
  markHandlers_.emplace(std::move(mark), std::move(handler));
}

void AnimationStatePlayer::OnAnyMark(std::function<void(std::string_view, std::string_view)> handler) {
  anyMarkHandlers_.push_back(std::move(handler));
}

void AnimationStatePlayer::OnStateEnter(std::function<void(std::string_view)> handler) {
  enterHandlers_.push_back(std::move(handler));
}

void AnimationStatePlayer::Enter(const std::string& name) {
  current_ = name;
  time_ = 0;
  // -1 lies before time 0, so the first advance treats the very start of the state as not yet
  // played, even when dt is 0.
  last_ = -1;
  ended_ = false;
  // Counted up before the handlers run, so that loops further up the call stack see the change and
  // stop.
  ++generation_;
  const auto generation = generation_;
  // If the first of two handlers calls Play("sad") while "jump" is entered, the nested Enter tells
  // both about "sad", and this loop then stops, so the second never hears of "jump".
  for (size_t i = 0; i < enterHandlers_.size() && generation == generation_; ++i) enterHandlers_[i](current_);
}

bool AnimationStatePlayer::Holds(const Transition& t) const {
  // Without the `to` check a "*" transition whose conditions stay true would restart its own
  // target every frame. Naming the same state in `from` and `to` does allow such a restart.
  if (t.from == "*" ? current_ == t.to : current_ != t.from) return false;
  if (t.atEnd && !ended_) return false;
  if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) return false;
  for (const auto& c : t.conditions) {
    const int v = GetInteger(c.param);
    bool ok = false;
    switch (c.op) {
      case Compare::Equal:
        ok = v == c.value;
        break;
      case Compare::NotEqual:
        ok = v != c.value;
        break;
      case Compare::Greater:
        ok = v > c.value;
        break;
      case Compare::Less:
        ok = v < c.value;
        break;
      case Compare::GreaterOrEqual:
        ok = v >= c.value;
        break;
      case Compare::LessOrEqual:
        ok = v <= c.value;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called once Update has stored the new time_, last_ and ended_, so the reset done by a handler
// that calls Play is not overwritten afterwards. For each mark, the handlers bound to its name run
// before the general ones.
void AnimationStatePlayer::DispatchMarks() {
  // Handlers may enter another state; the marks still queued belong to the state that was left.
  const auto generation = generation_;
  for (size_t i = 0; i < pendingMarks_.size() && generation == generation_; ++i) {
    const std::string& mark = pendingMarks_[i];
    auto [first, last] = markHandlers_.equal_range(mark);
    for (auto it = first; it != last && generation == generation_; ++it) it->second();
    for (size_t h = 0; h < anyMarkHandlers_.size() && generation == generation_; ++h) {
      anyMarkHandlers_[h](current_, mark);
    }
  }
  pendingMarks_.clear();
}

void AnimationStatePlayer::Update(double dt) {
  if (current_.empty()) {
    if (defaultState_.empty()) return;
    Enter(defaultState_);
  }
  // ended_ still holds the result of the previous frame here, so an atEnd transition is taken one
  // Update after the state ended. The state entered then receives the whole dt of this frame.
  for (const auto& t : transitions_) {
    if (Holds(t)) {
      // Reset before Enter, so that an enter handler can set the same trigger again for the next
      // frame.
      if (!t.trigger.empty()) ResetTrigger(t.trigger);
      Enter(t.to);
      break;
    }
  }
  // Looked up only now, since an enter handler may have moved current_ on to another state.
  auto it = states_.find(current_);
  if (it == states_.end()) return;
  const State& state = it->second;
  const double length = state.timeline.Duration();
  // Marks are only queued while the timeline advances; their handlers run after the playback
  // fields are up to date.
  auto collect = [this](std::string_view mark) { pendingMarks_.emplace_back(mark); };
  const auto generation = generation_;
  dt = std::max(dt, 0.0);
  // A looping state of length 0 takes the other branch, because the loop below would never end for
  // it.
  if (state.loop && length > 0) {
    time_ += dt;
    // With length 0.5, last_ 0.4 and dt 0.75, time_ becomes 1.15: the passes play 0.4 to 0.5, then
    // a whole loop, and leave 0.15 for the call after the loop.
    for (int loops = 0; time_ + kEpsilon >= length; ++loops) {
      if (loops < kMaxLoopsPerUpdate) state.timeline.Advance(last_, length, collect);
      // kEpsilon can end a loop slightly early, which would leave a tiny negative time without the
      // clamp.
      time_ = std::max(0.0, time_ - length);
      last_ = -1;
      ended_ = true;
      // Past the limit the remaining loops are dropped in one step and their marks are not queued:
      // a 1 s frame on a 0.01 s state plays 64 loops and skips the rest.
      if (loops >= kMaxLoopsPerUpdate) time_ = std::fmod(time_, length);
    }
    state.timeline.Advance(last_, time_, collect);
    last_ = time_;
  } else {
    // Snapping to exactly `length` lets the end test below succeed despite rounding.
    time_ = time_ + dt + kEpsilon >= length ? length : time_ + dt;
    // Once the end is reached time_ equals last_, so later frames neither apply the tracks nor
    // queue the last marks again.
    if (time_ > last_) {
      state.timeline.Advance(last_, time_, collect);
      last_ = time_;
    }
    if (time_ >= length) ended_ = true;
  }
  // If a track callback entered another state during the advance, the queued marks belong to the
  // state that was left and are dropped.
  if (generation == generation_) DispatchMarks();
  pendingMarks_.clear();
}

Status AnimationStatePlayer::LoadDefinition(std::string_view json) {
  // With exceptions off, bad syntax yields a discarded value; wrong types or missing members found
  // later do throw and are caught below.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return Status::Error("animation definition is not a JSON object");
  // Everything is built in locals, so each early return leaves the player as it was.
  std::map<std::string, State, std::less<>> states;
  std::string firstState;
  std::vector<Transition> transitions;
  try {
    if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty()) {
      return Status::Error("animation definition has no states");
    }
    for (const auto& s : doc["states"]) {
      const std::string name = s.at("name").get<std::string>();
      // "*" is the wildcard of transitions, so a state of that name could not be addressed.
      if (name.empty() || name == "*") return Status::Error("animation state with an empty or reserved name");
      if (states.count(name)) return Status::Error("animation state '" + name + "' is defined twice");
      if (firstState.empty()) firstState = name;
      State state;
      state.loop = s.value("loop", false);
      if (s.contains("length")) state.timeline.SetLength(s["length"].get<double>());
      for (const auto& tr : s.value("tracks", nlohmann::json::array())) {
        std::string property = tr.at("property").get<std::string>();
        auto from = tr.at("from").get<std::vector<float>>();
        auto to = tr.at("to").get<std::vector<float>>();
        if (from.size() != to.size() || from.empty()) {
          return Status::Error("state '" + name + "': track '" + property +
                               "' has from and to of different sizes");
        }
        const std::string easeName = tr.value("ease", std::string("Linear"));
        auto ease = EaseFromName(easeName);
        if (!ease) return Status::Error("state '" + name + "': unknown ease '" + easeName + "'");
        const double start = tr.value("start", 0.0), duration = tr.value("duration", 0.0);
        if (start < 0 || duration < 0) return Status::Error("state '" + name + "': negative track time");
        // Sized once and kept inside the closure, so applying the track allocates nothing for its
        // values.
        std::vector<float> buffer(from.size());
        state.timeline.Track(
            start, duration,
            [props = properties_, property, from, to, buffer](double e) mutable {
              auto p = props->find(property);
              if (p == props->end() || !p->second) return;
              // `e` is not clamped: from 1 to 1.2, 0.5 gives 1.1 and an overshooting 1.1 gives
              // 1.22.
              for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = from[i] + (to[i] - from[i]) * float(e);
              p->second(buffer);
            },
            *ease);
      }
      for (const auto& m : s.value("marks", nlohmann::json::array())) {
        const double time = m.at("time").get<double>();
        std::string mark = m.at("name").get<std::string>();
        if (time < 0 || mark.empty()) return Status::Error("state '" + name + "': bad mark");
        state.timeline.Mark(time, std::move(mark));
      }
      states.emplace(name, std::move(state));
    }
    for (const auto& t : doc.value("transitions", nlohmann::json::array())) {
      Transition tr;
      tr.from = t.at("from").get<std::string>();
      tr.to = t.at("to").get<std::string>();
      tr.trigger = t.value("trigger", std::string());
      tr.atEnd = t.value("atEnd", false);
      if (!states.count(tr.to)) return Status::Error("transition to unknown state '" + tr.to + "'");
      if (tr.from != "*" && !states.count(tr.from)) {
        return Status::Error("transition from unknown state '" + tr.from + "'");
      }
      for (const auto& c : t.value("conditions", nlohmann::json::array())) {
        Condition cond;
        cond.param = c.at("param").get<std::string>();
        const std::string op = c.value("op", std::string("=="));
        auto cmp = CompareFromText(op);
        if (!cmp) return Status::Error("unknown comparison '" + op + "'");
        cond.op = *cmp;
        cond.value = c.at("value").get<int>();
        tr.conditions.push_back(std::move(cond));
      }
      transitions.push_back(std::move(tr));
    }
    if (doc.contains("default")) {
      firstState = doc["default"].get<std::string>();
      if (!states.count(firstState))
        return Status::Error("default state '" + firstState + "' does not exist");
    }
  } catch (const nlohmann::json::exception& e) {
    return Status::Error(std::string("animation definition: ") + e.what());
  }
  // Nothing can be refused from here on. Property bindings, integers, triggers and handlers are
  // kept across the load.
  states_ = std::move(states);
  transitions_ = std::move(transitions);
  defaultState_ = std::move(firstState);
  // An empty current state makes the next Update enter the new default.
  current_.clear();
  time_ = 0;
  last_ = -1;
  ended_ = false;
  // Stops handler loops still running for the old definition when the load was called from a
  // handler.
  ++generation_;
  return Status::Ok();
}

}  // namespace croptangle::engine
