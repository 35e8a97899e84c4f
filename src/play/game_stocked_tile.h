// Tray tile views (GameStockedTile) with their curved flights into the tray and slides between slots, and the
// stock-over row views (GameTableOverTile). Flights advance on the play's frame time and stop while the play
// is paused, so that an arrival and its match check (on the game clock) stay together.
#pragma once

#include <functional>

#include "play/game_tile.h"
#include "puzzle/stocked_tile_data.h"

namespace croptangle::play {

class GameStockedTile final : public engine::Node {
 public:
  static constexpr float kOwnSize = GameTile::kOwnSize;
  static constexpr double kPopSeconds = 0.35;

  GameStockedTile(const TileArt& art, puzzle::StockedTileData data, int artNum);

  const puzzle::StockedTileData& Data() const { return data_; }
  engine::Vec2 Goal() const { return goal_; }
  bool isStockComplete = false;
  bool isDestroy = false;
  bool IsMoving() const { return isMoving_; }
  // Game-clock time the current flight started and the flight's remaining seconds.
  double moveStartTime = 0;
  double remainMoveTime = 0;

  // Starts a move to `goal` (tray-local) scaled to `slotScale`; `added` for the tile just taken. A
  // `flightSeconds` of 0 or more is the flight's length (the tile just taken flies for as long as its match
  // check waits); otherwise it follows from the distance. Returns the flight's duration, 0 when nothing
  // moves (being destroyed, already heading there, or goal x equal to the current x).
  double PlayMoveAnimation(engine::Vec2 goal, float slotScale, bool added, double gameTime,
                           double flightSeconds = -1);
  // The match pop: grows, shrinks away and is destroyed after the clip.
  void PlayPop();
  void SetPaused(bool paused) { paused_ = paused; }
  // Called on arrival (the pick sound).
  std::function<void()> onArrive;
  float FlightProgress() const {
    return flightDuration_ > 0 ? static_cast<float>(flightTime_ / flightDuration_) : 1;
  }

  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  const TileArt& art_;
  puzzle::StockedTileData data_;
  int artNum_;
  engine::Vec2 goal_{-1e9f, -1e9f};
  engine::Vec2 start_, control_;
  bool isMoving_ = false;
  bool added_ = false;
  bool paused_ = false;
  double delay_ = 0, flightDuration_ = 0, flightTime_ = 0;
  float scaleFrom_ = 1, scaleTo_ = 1;
  float tilt_ = 0;
  double completeAnim_ = 0;  // "StockComplete": a short bounce on first arrival
  double popTime_ = -1;
};

class GameTableOverTile final : public engine::Node {
 public:
  GameTableOverTile(const TileArt& art, puzzle::StockedTileData data, int artNum);
  const puzzle::StockedTileData& Data() const { return data_; }
  // Moves to `goal` (row-local) in `seconds`.
  void MoveTo(engine::Vec2 goal, double seconds);
  void Draw(engine::Renderer& r) override;
  std::function<void()> onClick;
  void OnClick(const engine::PointerEvent&) override {
    if (onClick) onClick();
  }

 protected:
  void OnUpdate(double dt) override;

 private:
  const TileArt& art_;
  puzzle::StockedTileData data_;
  int artNum_;
  engine::Vec2 from_, to_;
  double t_ = 1, duration_ = 0;
};

}  // namespace croptangle::play
