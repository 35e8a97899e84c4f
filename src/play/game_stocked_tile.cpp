// Tray tile flights, slides and pops; the stock-over row views.
#include "play/game_stocked_tile.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"
#include "play/game_define.h"
#include "puzzle/game_settings.h"

namespace croptangle::play {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {
// Flights are computed with y upward, as the curve's numbers are given.
Vec2 Up(Vec2 v) {
  // Negating y is its own inverse, so PlayMoveAnimation uses this both to enter the curve's space
  // and to bring the control point back.
  return {v.x, -v.y};
}

void DrawStockTile(engine::Renderer& r, const TileArt& art, const Rect& rect, int artNum) {
  if (art.atlas) {
    art.atlas->DrawTile(r, rect, art.set, artNum, true);
  } else {
    r.FillRoundedRect(rect, 16, Color::Rgb(255, 248, 231));
  }
}
}  // namespace

GameStockedTile::GameStockedTile(const TileArt& art, puzzle::StockedTileData data, int artNum)
    : Node("GameStockedTile"), art_(art), data_(data), artNum_(artNum) {
  SetSize({kOwnSize, kOwnSize});
}

double GameStockedTile::PlayMoveAnimation(Vec2 goal, float slotScale, bool added, double gameTime,
                                          double flightSeconds) {
  if (isDestroy) return 0;
  if (isMoving_ && goal == goal_) return 0;
  // An idle tile whose goal has the same x jumps there, even if y differs, unless the caller set a
  // flight length.
  if (!isMoving_ && goal.x == Position().x && flightSeconds < 0) {
    goal_ = goal;
    SetPosition(goal);
    return 0;
  }
  double base = puzzle::GameSettings::StockDownDurtaion;
  double delay = 0;
  if (isMoving_ && flightTime_ < delay_ + flightDuration_) {
    // Continue from where it is: what is left of the start delay, and the flight shortened by the time flown.
    const double flown = std::max(0.0, flightTime_ - delay_);
    delay = std::max(0.0, delay_ - flightTime_);
    base = std::max(0.0, base - flown);
    // A tile still in its added flight keeps the curve and spin only with more than 0.2 s left. Of
    // a 0.5 s flight, 0.25 s flown keeps them; 0.35 s flown leaves 0.15 s and turns the rest into
    // a plain slide.
    if (added_ && flightDuration_ - flown > 0.2) added = true;
  }
  added_ = added;
  start_ = Position();
  goal_ = goal;
  const float dist = std::hypot(goal.x - start_.x, goal.y - start_.y);
  flightDuration_ = flightSeconds >= 0 ? flightSeconds : FlightDuration(base, dist);
  delay_ = delay;
  flightTime_ = 0;
  moveStartTime = gameTime;
  remainMoveTime = flightDuration_ + delay_;
  control_ = added ? Up(FlightControlPoint(Up(start_), Up(goal))) : goal;
  // Starting from the present scale keeps a tile redirected in mid-flight from jumping in size.
  scaleFrom_ = Scale().x;
  scaleTo_ = slotScale;
  tilt_ = added ? 0 : (goal.x > start_.x ? -25.0f : 25.0f);
  isMoving_ = true;
  return flightDuration_;
}

// Setting popTime_ from -1 to 0 switches OnUpdate to the pop branch, and isDestroy makes
// PlayMoveAnimation refuse new goals. A flight cut short here does not call onArrive.
void GameStockedTile::PlayPop() {
  isDestroy = true;
  isMoving_ = false;
  popTime_ = 0;
}

void GameStockedTile::OnUpdate(double dt) {
  if (popTime_ >= 0) {
    popTime_ += dt;
    const double t = popTime_ / kPopSeconds;
    // The scale rises to 1.3 times the slot scale at t = 0.35, then falls in a straight line to 0.
    // At t = 0.675 it is 0.65.
    const float s = scaleTo_ * static_cast<float>(t < 0.35 ? 1 + 0.3 * (t / 0.35)
                                                           : std::max(0.0, 1.3 * (1 - (t - 0.35) / 0.65)));
    SetScale(s);
    SetAlpha(static_cast<float>(std::clamp(1.6 - t * 1.6, 0.0, 1.0)));
    if (t >= 1) Destroy();
    // Nothing below may touch scale or position during a pop. As paused_ is tested further down, a
    // pop also runs on while the tile is paused.
    return;
  }
  if (completeAnim_ > 0) {
    completeAnim_ = std::max(0.0, completeAnim_ - dt);
    const double k = completeAnim_ / 0.25;
    SetScale(scaleTo_ * static_cast<float>(1 + 0.12 * std::sin(k * 3.14159)));
  }
  if (!isMoving_ || paused_) return;
  flightTime_ += dt;
  remainMoveTime = std::max(0.0, delay_ + flightDuration_ - flightTime_);
  const double tf = flightTime_ - delay_;
  if (tf < 0) return;
  const double tl = flightDuration_ > 0 ? std::min(1.0, tf / flightDuration_) : 1.0;
  const float t = static_cast<float>(engine::EaseValue(engine::Ease::OutQuad, tl));
  SetPosition(FlightPoint(start_, control_, goal_, t));
  // The resize runs on its own time, artStockDelay, whatever the length of the flight.
  const double ts = std::min(1.0, tf / puzzle::GameSettings::artStockDelay);
  SetScale(scaleFrom_ + (scaleTo_ - scaleFrom_) * static_cast<float>(ts));
  if (added_) {
    // The full turn is done at 80% of the flight, so at tl = 0.4 the tile stands at 180 degrees
    // and for the last fifth it is upright.
    SetRotation(static_cast<float>(std::min(1.0, tl / 0.8)) * 360.0f);
  } else {
    SetRotation(tilt_ * (1 - t));
  }
  if (tl >= 1) {
    // Cleared before onArrive, so that a new move started by the callback is not switched off
    // again.
    isMoving_ = false;
    SetRotation(0);
    SetPosition(goal_);
    if (onArrive) onArrive();
    if (!isStockComplete) {
      isStockComplete = true;
      completeAnim_ = 0.25;
    }
  }
}

void GameStockedTile::Draw(engine::Renderer& r) {
  const Rect rect = LocalRect();
  // The shadow shows while the tile turns in its flight.
  if (isMoving_ && added_)
    r.FillRoundedRect({rect.x + 10, rect.y + 16, rect.w, rect.h}, 18, Color{0, 0, 0, 0.25f});
  DrawStockTile(r, art_, rect, artNum_);
}

GameTableOverTile::GameTableOverTile(const TileArt& art, puzzle::StockedTileData data, int artNum)
    : Node("GameTableOverTile"), art_(art), data_(data), artNum_(artNum) {
  SetSize({GameTile::kOwnSize, GameTile::kOwnSize});
  SetRaycastTarget(true);
}

// The move starts from the present position, so a new goal in mid-move causes no jump. Setting t_
// to 0 wakes OnUpdate, which idles at 1.
void GameTableOverTile::MoveTo(Vec2 goal, double seconds) {
  from_ = Position();
  to_ = goal;
  duration_ = seconds;
  t_ = 0;
}

void GameTableOverTile::OnUpdate(double dt) {
  if (t_ >= 1) return;
  t_ = duration_ > 0 ? std::min(1.0, t_ + dt / duration_) : 1.0;
  const float e = static_cast<float>(engine::EaseValue(engine::Ease::OutQuad, t_));
  SetPosition(from_ + (to_ - from_) * e);
}

void GameTableOverTile::Draw(engine::Renderer& r) {
  const Rect rect = LocalRect();
  r.FillRoundedRect({rect.x + 4, rect.y + 8, rect.w, rect.h}, 18, Color{0, 0, 0, 0.25f});
  DrawStockTile(r, art_, rect, artNum_);
}

}  // namespace croptangle::play
