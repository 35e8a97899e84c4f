// The timeline.
#include "engine/base/timeline.h"

#include <algorithm>

#include "engine/base/logging.h"

namespace croptangle::engine {

// Builds a timeline and plays it without keeping a position: the caller passes the times in, and
// playing only reads the stored tracks and keys. Advance first has ApplyAt set the tracks at the
// new time, then fires the keys passed on the way, relying on their sorted order to stop early.
Timeline& Timeline::Track(double start, double duration, std::function<void(double)> apply, Ease ease) {
  tracks_.push_back({std::max(start, 0.0), std::max(duration, 0.0), ease, std::move(apply)});
  return *this;
}

Timeline& Timeline::Call(double time, std::function<void()> fn) {
  Key k{std::max(time, 0.0), std::move(fn), {}};
  // upper_bound places a key after those of equal time, so they fire in the order added.
  keys_.insert(
      std::upper_bound(keys_.begin(), keys_.end(), k.time, [](double t, const Key& o) { return t < o.time; }),
      std::move(k));
  return *this;
}

Timeline& Timeline::Mark(double time, std::string name) {
  Key k{std::max(time, 0.0), {}, std::move(name)};
  keys_.insert(
      std::upper_bound(keys_.begin(), keys_.end(), k.time, [](double t, const Key& o) { return t < o.time; }),
      std::move(k));
  return *this;
}

Timeline& Timeline::SetLength(double length) {
  length_ = std::max(length, 0.0);
  return *this;
}

double Timeline::Duration() const {
  double d = length_;
  for (const auto& t : tracks_) d = std::max(d, t.start + t.duration);
  if (!keys_.empty()) d = std::max(d, keys_.back().time);
  return d;
}

void Timeline::ApplyAt(double time) const {
  for (const auto& t : tracks_) {
    if (!t.apply) continue;
    // A track without length steps from 0 to 1 at its start, which avoids dividing by zero.
    double p = t.duration <= 0 ? (time >= t.start ? 1.0 : 0.0) : (time - t.start) / t.duration;
    t.apply(EaseValue(t.ease, p));
  }
}

void Timeline::Advance(double from, double to, const std::function<void(std::string_view)>& onMark) const {
  ApplyAt(to);
  for (const auto& k : keys_) {
    if (k.time > to) break;
    if (k.time <= from) continue;
    if (k.fn) k.fn();
    if (!k.mark.empty() && onMark) onMark(k.mark);
  }
}

}  // namespace croptangle::engine
