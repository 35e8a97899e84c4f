// Room on the world map for the meta game's views.
#include "lobby/meta/map_spots.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace croptangle::lobby {

using engine::Rect;
using engine::Vec2;

namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

Rect Grown(const Rect& r, float by) {
  return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// Candidate offsets from the preferred spot, nearest first; at equal distance a spot lower on the map
// (larger y) comes before one above it.
std::vector<Vec2> Candidates() {
  auto cost = [](Vec2 d) {
    // Moving up the map costs more: the box should stay near the levels that fill it.
    const float up = d.y < 0 ? 1.6f : 1.0f;
    return std::hypot(d.x, d.y * up);
  };
  // Each with its cost worked out once, for the sort.
  std::vector<std::pair<float, Vec2>> costed;
  constexpr float kStep = 20, kReachX = 420, kReachY = 520;
  for (float dy = -kReachY; dy <= kReachY; dy += kStep)
    for (float dx = -kReachX; dx <= kReachX; dx += kStep) costed.push_back({cost({dx, dy}), {dx, dy}});
  std::stable_sort(costed.begin(), costed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Vec2> out;
  out.reserve(costed.size());
  for (const auto& [c, d] : costed) out.push_back(d);
  return out;
}

}  // namespace

Rect CentredRect(Vec2 centre, Vec2 size) {
  return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

Rect MapSpots::BallRoom(Vec2 centre) {
  // A ball of 132 units, its three stars (about 170 wide, reaching 110 above the centre) and the badge
  // under it (reaching 96 below).
  return {centre.x - 86, centre.y - 112, 172, 210};
}

void MapSpots::AddRoad(Vec2 from, Vec2 to) {
  constexpr float kPiece = 56;
  const Vec2 d = to - from;
  const float length = std::hypot(d.x, d.y);
  const int pieces = std::max(1, static_cast<int>(length / (kPiece * 0.75f)));
  for (int i = 0; i <= pieces; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(pieces);
    road_.push_back(CentredRect(from + d * t, {kPiece, kPiece}));
  }
}

void MapSpots::Take(Vec2 centre, Vec2 size) {
  taken_.push_back(CentredRect(centre, size));
}

bool MapSpots::IsClear(const Rect& r, float gap, bool withRoad) const {
  return IsClearOf(r, gap, taken_, withRoad ? road_ : std::vector<Rect>{});
}

bool MapSpots::IsClearOf(const Rect& r, float gap, const std::vector<Rect>& taken, const std::vector<Rect>& road) const {
  if (r.x < 0 || r.Right() > width_) return false;
  const Rect grown = Grown(r, gap);
  for (const Rect& t : taken)
    if (Overlap(grown, t)) return false;
  for (const Rect& t : road)
    if (Overlap(r, t)) return false;
  return true;
}

std::optional<Vec2> MapSpots::FindSpot(Vec2 preferred, Vec2 size, float gap) const {
  static const std::vector<Vec2> kCandidates = Candidates();
  // Only what meets the ground all candidates cover can be in the way; the rest is left out of the tests.
  // That ground is grown by one unit more, against rounding at its edges.
  static const Rect kOffsets = [] {
    Rect r{0, 0, 0, 0};
    for (Vec2 d : kCandidates) {
      const float right = std::max(r.Right(), d.x), bottom = std::max(r.Bottom(), d.y);
      r.x = std::min(r.x, d.x);
      r.y = std::min(r.y, d.y);
      r.w = right - r.x;
      r.h = bottom - r.y;
    }
    return r;
  }();
  const Rect at0 = CentredRect(preferred, size);
  const Rect reach = Grown({at0.x + kOffsets.x, at0.y + kOffsets.y, at0.w + kOffsets.w, at0.h + kOffsets.h}, gap + 1);
  std::vector<Rect> taken, road;
  for (const Rect& t : taken_)
    if (Overlap(reach, t)) taken.push_back(t);
  for (const Rect& t : road_)
    if (Overlap(reach, t)) road.push_back(t);
  const std::vector<Rect> none;
  for (bool withRoad : {true, false}) {
    for (Vec2 d : kCandidates) {
      const Vec2 at = preferred + d;
      if (IsClearOf(CentredRect(at, size), gap, taken, withRoad ? road : none)) return at;
    }
  }
  return std::nullopt;
}

}  // namespace croptangle::lobby
