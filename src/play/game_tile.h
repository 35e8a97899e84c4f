// Board tile views: GameTile (back, face, shadow, takeable and covered looks with fades, pile backs) and
// GameGoldTile (the gold count with its picture, piece marker and gleam). Views never change rules state.
#pragma once

#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/tile_atlas.h"
#include "puzzle/tile_data.h"
#include "puzzle/tile_pos.h"

namespace croptangle::play {

// The art a tile view draws with; owned by the screen, shared by its views.
struct TileArt {
  const engine::TileAtlas* atlas = nullptr;
  std::string set;
};

class GameTile : public engine::Node {
 public:
  static constexpr float kOwnSize = 100;  // the view's own size; scaled to the tile size
  static constexpr double kFadeSeconds = 0.2;
  static inline const engine::Color kCoveredColor{0.5f, 0.5f, 0.5f, 1};

  GameTile(const TileArt& art, puzzle::TilePos pos, puzzle::TileData data, int artNum);

  const puzzle::TilePos& Pos() const { return pos_; }
  const puzzle::TileData& Data() const { return data_; }
  int ArtNum() const { return artNum_; }
  virtual bool IsGold() const { return false; }

  // The takeable look: white when takeable, grey when covered; a covered pile tile shows its back.
  void SetTileRemoveAble(bool removeAble, bool fade);
  bool RemoveAble() const { return removeAble_; }
  bool FaceShown() const { return faceShown_; }
  // The pile-top roll hides the face until the roll ends.
  void SetFaceHidden(bool hidden) { faceHidden_ = hidden; }
  // Gold decay: a plain tile has no count.
  virtual void StockAnotherTile() {}
  // Movement (fly-in, undo's return) that pauses with the play.
  void MoveLocal(engine::Vec2 to, double duration, double delay);
  void SetPaused(bool paused);
  bool Moving() const { return moving_; }

  void Draw(engine::Renderer& r) override;
  // A tap on the view (the controller decides what it does).
  std::function<void(const puzzle::TilePos&)> onClick;
  void OnClick(const engine::PointerEvent&) override {
    if (onClick) onClick(pos_);
  }

 protected:
  void OnUpdate(double dt) override;
  void DrawBody(engine::Renderer& r, int art) const;

  const TileArt& art_;
  puzzle::TilePos pos_;
  puzzle::TileData data_;
  int artNum_;
  bool removeAble_ = true;
  bool faceShown_ = true;
  bool faceHidden_ = false;
  engine::Color look_ = engine::Color::White();  // body colour, faded between white and grey
  engine::Color fadeFrom_ = engine::Color::White();
  engine::Color fadeTo_ = engine::Color::White();
  double fadeT_ = 1;
  // movement
  bool moving_ = false;
  bool paused_ = false;
  engine::Vec2 moveFrom_, moveTo_;
  double moveDelay_ = 0, moveDuration_ = 0, moveTime_ = 0;
};

class GameGoldTile final : public GameTile {
 public:
  GameGoldTile(const TileArt& art, puzzle::TilePos pos, puzzle::TileData data, int artNum, int goldCount);
  bool IsGold() const override { return true; }
  int GoldCount() const { return goldCount_; }
  void StockAnotherTile() override;
  void Draw(engine::Renderer& r) override;

  // The piece marker's offset (in own units) for a count, and the count picture: 5 pips lit up to `count`.
  static engine::Vec2 GetGoldPieceLocalPos(int count);

 protected:
  void OnUpdate(double dt) override;

 private:
  int goldCount_;
  double gleam_ = 0;
  double burst_ = 0;  // the piece's particle burst, counting down
};

}  // namespace croptangle::play
