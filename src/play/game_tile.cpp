// Board tile views: looks, fades, movement and the gold count.
#include "play/game_tile.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"

namespace croptangle::play {

using engine::Color;
using engine::Rect;
using engine::Vec2;

GameTile::GameTile(const TileArt& art, puzzle::TilePos pos, puzzle::TileData data, int artNum)
    : Node("GameTile"), art_(art), pos_(pos), data_(data), artNum_(artNum) {
  SetSize({kOwnSize, kOwnSize});
  SetRaycastTarget(true);
}

// The fade starts from look_, the colour now drawn, so a change in mid-fade goes on smoothly. The
// switch between face and back is immediate in either case.
void GameTile::SetTileRemoveAble(bool removeAble, bool fade) {
  removeAble_ = removeAble;
  // A covered pile tile shows its back; the bottom of a pile and plain tiles always show their face.
  faceShown_ = removeAble || data_.direction == 0;
  fadeFrom_ = look_;
  fadeTo_ = removeAble ? Color::White() : kCoveredColor;
  fadeT_ = fade ? 0 : 1;
  if (!fade) look_ = fadeTo_;
}

// With neither duration nor delay the tile jumps at once. With a delay alone it waits and then
// jumps, as OnUpdate treats a zero duration as a step from 0 to 1.
void GameTile::MoveLocal(Vec2 to, double duration, double delay) {
  moveFrom_ = Position();
  moveTo_ = to;
  moveDuration_ = duration;
  moveDelay_ = delay;
  moveTime_ = 0;
  moving_ = duration > 0 || delay > 0;
  if (!moving_) SetPosition(to);
}

void GameTile::SetPaused(bool paused) {
  paused_ = paused;
}

void GameTile::OnUpdate(double dt) {
  if (fadeT_ < 1) {
    fadeT_ = std::min(1.0, fadeT_ + dt / kFadeSeconds);
    look_ = engine::Mix(fadeFrom_, fadeTo_, static_cast<float>(fadeT_));
  }
  if (moving_ && !paused_) {
    moveTime_ += dt;
    // The lower clamp holds the tile at its start during the delay. With delay 0.2 and duration
    // 0.4, t is 0 until 0.2 s and 0.5 at 0.4 s.
    double t = moveDuration_ > 0 ? std::clamp((moveTime_ - moveDelay_) / moveDuration_, 0.0, 1.0)
                                 : (moveTime_ >= moveDelay_ ? 1.0 : 0.0);
    float e = static_cast<float>(engine::EaseValue(engine::Ease::OutQuad, t));
    SetPosition(moveFrom_ + (moveTo_ - moveFrom_) * e);
    if (t >= 1) moving_ = false;
  }
}

void GameTile::DrawBody(engine::Renderer& r, int art) const {
  const Rect rect = LocalRect();
  if (pos_.stack == 0) {
    r.FillRoundedRect({rect.x + 5, rect.y + 9, rect.w, rect.h}, 18, Color{0, 0, 0, 0.28f});
  }
  const Color tint = r.GetTint();
  // The look is multiplied into the tint already set, so a tint set from outside still counts, and
  // the old tint is put back after the body.
  r.SetTint(tint * look_);
  const bool face = faceShown_ && !faceHidden_;
  if (art_.atlas) {
    art_.atlas->DrawTile(r, rect, art_.set, face ? art : 0, face);
  } else {
    r.FillRoundedRect(rect, 16, face ? Color::Rgb(255, 248, 231) : Color::Rgb(246, 199, 126));
  }
  r.SetTint(tint);
}

void GameTile::Draw(engine::Renderer& r) {
  DrawBody(r, artNum_);
  if (faceHidden_ && faceShown_) {
    // The pile-top roll draws over the face; a plain rim keeps the body visible meanwhile.
    r.StrokeRoundedRect(LocalRect(), 16, 3, Color::Rgb(232, 163, 61, 160));
  }
}

GameGoldTile::GameGoldTile(const TileArt& art, puzzle::TilePos pos, puzzle::TileData data, int artNum,
                           int goldCount)
    : GameTile(art, pos, data, artNum), goldCount_(goldCount) {
  SetName("GameGoldTile");
}

void GameGoldTile::StockAnotherTile() {
  if (goldCount_ <= 0) return;
  --goldCount_;
  // Five pips are drawn, so a burst belongs to a pip going out: 6 to 5 changes no pip, 5 to 4
  // does.
  if (goldCount_ <= 4) burst_ = 0.5;
}

Vec2 GameGoldTile::GetGoldPieceLocalPos(int count) {
  // The pips sit along the bottom edge; the marker stands on the last lit pip.
  const int c = std::clamp(count, 1, 5);
  // Counts 1 to 5 give x = 18, 34, 50, 66 and 82; larger counts keep the marker on the fifth pip.
  return {18.0f + static_cast<float>(c - 1) * 16.0f, 88.0f};
}

void GameGoldTile::OnUpdate(double dt) {
  GameTile::OnUpdate(dt);
  gleam_ += dt;
  if (burst_ > 0) burst_ = std::max(0.0, burst_ - dt);
}

void GameGoldTile::Draw(engine::Renderer& r) {
  const bool gold = goldCount_ > 0;
  // While gold is left the body asks for art -1 in place of the tile's own picture, which returns
  // at count 0.
  DrawBody(r, gold ? -1 : artNum_);
  if (!gold || faceHidden_) return;
  const Rect rect = LocalRect();
  const Color tint = r.GetTint();
  // Rim and pips change at once with removeAble_ and do not follow the body's fade in look_.
  const Color goldLook = removeAble_ ? Color::White() : kCoveredColor;
  r.SetTint(tint * goldLook);
  // Gold rim and the count pips.
  r.StrokeRoundedRect(rect, 16, 5, Color::Rgb(255, 200, 40));
  for (int i = 1; i <= 5; ++i) {
    Vec2 p = GetGoldPieceLocalPos(i);
    r.FillCircle(p, 6, i <= goldCount_ ? Color::Rgb(255, 196, 0) : Color::Rgb(120, 100, 70, 160));
  }
  Vec2 marker = GetGoldPieceLocalPos(goldCount_);
  r.StrokeCircle(marker, 9, 2.5f, Color::Rgb(255, 255, 255));
  r.SetTint(tint);
  if (removeAble_) {
    // The gleam: a soft light sweeping across the face every two seconds.
    const double phase = std::fmod(gleam_, 2.0) / 2.0;
    // On a 100 wide tile x runs from -30 to 130, so the light enters and leaves outside the clip.
    // At gleam_ = 2.5 the phase is 0.25 and x is 10.
    const float x = static_cast<float>(phase) * (rect.w + 60) - 30;
    r.PushClip(rect);
    r.FillRadialGradient({x, rect.h * 0.4f}, 34, Color{1, 1, 0.85f, 0.55f}, Color{1, 1, 0.85f, 0});
    r.PopClip();
  }
  if (burst_ > 0) {
    // As burst_ runs down, k goes from 0 to 1: eight dots 45 degrees apart move from radius 8 to
    // 34 while they shrink and fade.
    const float k = static_cast<float>(1.0 - burst_ / 0.5);
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * 0.785f;
      Vec2 p = marker + Vec2{std::cos(a), std::sin(a)} * (8 + 26 * k);
      r.FillCircle(p, 4 * (1 - k) + 1, Color{1, 0.85f, 0.2f, 1 - k});
    }
  }
}

}  // namespace croptangle::play
