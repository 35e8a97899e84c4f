// Room on the world map for the meta game's views.
#include "lobby/meta/map_spots.h"

#include <algorithm>
#include <cmath>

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
  std::vector<Vec2> out;
  constexpr float kStep = 20, kReachX = 420, kReachY = 520;
  for (float dy = -kReachY; dy <= kReachY; dy += kStep)
    for (float dx = -kReachX; dx <= kReachX; dx += kStep) out.push_back({dx, dy});
  auto cost = [](Vec2 d) {
    // Moving up the map costs more: the box should stay near the levels that fill it.
    const float up = d.y < 0 ? 1.6f : 1.0f;
    return std::hypot(d.x, d.y * up);
  };
  std::stable_sort(out.begin(), out.end(), [&](Vec2 a, Vec2 b) { return cost(a) < cost(b); });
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
  if (r.x < 0 || r.Right() > width_) return false;
  const Rect grown = Grown(r, gap);
  for (const Rect& t : taken_)
    if (Overlap(grown, t)) return false;
  if (withRoad)
    for (const Rect& t : road_)
      if (Overlap(r, t)) return false;
  return true;
}

std::optional<Vec2> MapSpots::FindSpot(Vec2 preferred, Vec2 size, float gap) const {
  static const std::vector<Vec2> kCandidates = Candidates();
  for (bool withRoad : {true, false}) {
    for (Vec2 d : kCandidates) {
      const Vec2 at = preferred + d;
      if (IsClear(CentredRect(at, size), gap, withRoad)) return at;
    }
  }
  return std::nullopt;
}

}  // namespace croptangle::lobby
