// Finding room on the world map for the meta game's views: a spot near a level ball that covers no ball (with
// its stars and badge), no view placed before it and no stretch of the road, inside the map's width.
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry.h"

namespace croptangle::lobby {

// What is already on an area's track, in track units (rectangles, top-left corner and size).
class MapSpots {
 public:
  explicit MapSpots(float width) : width_(width) {}

  // The room a level ball centred at `centre` takes, its stars above and its badge below included.
  static engine::Rect BallRoom(engine::Vec2 centre);

  void AddBall(engine::Vec2 centre) { taken_.push_back(BallRoom(centre)); }
  // The road from one ball to the next, as a row of small squares along the straight line between them.
  void AddRoad(engine::Vec2 from, engine::Vec2 to);
  void AddTaken(const engine::Rect& r) { taken_.push_back(r); }

  // The centre for a view of `size` near `preferred`: the clear candidate closest to it, moving down the
  // map (toward the lower levels, which the player reaches first) before moving up, and keeping `gap`
  // units from everything taken. The road is left clear when possible; when no spot is clear of it, only
  // the balls and views count. Null when no candidate within reach is clear.
  std::optional<engine::Vec2> FindSpot(engine::Vec2 preferred, engine::Vec2 size, float gap = 12) const;

  // Marks the view of `size` centred at `centre` as taken.
  void Take(engine::Vec2 centre, engine::Vec2 size);

  // True when `r`, grown by `gap` on every side, overlaps nothing taken (roads counted when `withRoad`).
  bool IsClear(const engine::Rect& r, float gap, bool withRoad = true) const;

 private:
  bool IsClearOf(const engine::Rect& r, float gap, const std::vector<engine::Rect>& taken,
                 const std::vector<engine::Rect>& road) const;

  float width_;
  std::vector<engine::Rect> taken_;
  std::vector<engine::Rect> road_;
};

// The rectangle of a view of `size` centred at `centre`.
engine::Rect CentredRect(engine::Vec2 centre, engine::Vec2 size);

}  // namespace croptangle::lobby
