// A small timeline: eased tracks over time plus keyed callbacks and named marks. Tweens can play one, and
// each state of the animation-state player is one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ease.h"

namespace croptangle::engine {

class Timeline {
 public:
  // `apply(eased)` receives the eased progress of the track (0 before `start`, 1 after its end).
  Timeline& Track(double start, double duration, std::function<void(double)> apply, Ease ease = Ease::Linear);
  // Runs `fn` when playback passes `time`.
  Timeline& Call(double time, std::function<void()> fn);
  // A named mark: reported to the mark handler when playback passes `time`.
  Timeline& Mark(double time, std::string name);
  // Stretches the timeline (it is otherwise as long as its last track, call or mark).
  Timeline& SetLength(double length);

  double Duration() const;
  bool Empty() const { return tracks_.empty() && keys_.empty(); }

  // Playback from `from` to `to` (to >= from): applies every track at `to` and fires the calls and marks
  // with from < time <= to, in time order. `from` < 0 means "before the start", so keys at 0 fire.
  void Advance(double from, double to, const std::function<void(std::string_view)>& onMark = {}) const;
  // Applies every track at `time` without firing anything.
  void ApplyAt(double time) const;

 private:
  struct TrackDef {
    double start, duration;
    Ease ease;
    std::function<void(double)> apply;
  };
  struct Key {
    double time;
    std::function<void()> fn;
    std::string mark;
  };
  std::vector<TrackDef> tracks_;
  std::vector<Key> keys_;  // kept in time order
  double length_ = 0;
};

}  // namespace croptangle::engine
