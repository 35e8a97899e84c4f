// Gauges, counters, the pile-top roll, praise and the fly layer.
#include "play/game_hud.h"

#include <algorithm>
#include <cmath>

#include "design_data/text_key.h"
#include "engine/renderer.h"
#include "play/game_define.h"
#include "puzzle/game_settings.h"

namespace croptangle::play {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

const Color kGold = Color::Rgb(255, 200, 40);
const Color kGoldDark = Color::Rgb(200, 130, 20);

// The outline of a star is not convex, so it cannot go to FillConvexPolygon in one piece.
void DrawStar(engine::Renderer& r, Vec2 c, float radius, const Color& color) {
  // A five-pointed star as five triangles around a pentagon core.
  std::array<Vec2, 10> p;
  // The points lie 36 degrees apart, starting at the top. Even indices are the tips and odd ones
  // the inner corners, which form the core.
  for (int i = 0; i < 10; ++i) {
    const float a = -1.5708f + static_cast<float>(i) * 0.6283f;
    const float rr = (i % 2 == 0) ? radius : radius * 0.45f;
    p[static_cast<std::size_t>(i)] = {c.x + std::cos(a) * rr, c.y + std::sin(a) * rr};
  }
  std::array<Vec2, 5> core;
  for (int i = 0; i < 5; ++i) core[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i * 2 + 1)];
  r.FillConvexPolygon(core, color);
  for (int i = 0; i < 5; ++i) {
    // Each tip is joined to the inner corners on both sides of it; adding 9 modulo 10 steps one
    // point back, so tip 0 uses points 1 and 9.
    std::array<Vec2, 3> tri{p[static_cast<std::size_t>(i * 2)], p[static_cast<std::size_t>((i * 2 + 1) % 10)],
                            p[static_cast<std::size_t>((i * 2 + 9) % 10)]};
    r.FillConvexPolygon(tri, color);
  }
}

void DrawCoin(engine::Renderer& r, Vec2 c, float radius) {
  r.FillCircle(c, radius, kGoldDark);
  r.FillCircle(c, radius * 0.82f, kGold);
  r.FillCircle({c.x - radius * 0.25f, c.y - radius * 0.25f}, radius * 0.25f, Color{1, 1, 1, 0.6f});
}

}  // namespace

// ---- FlyLayer
// ----------------------------------------------------------------------------------------------

void FlyLayer::Fly(Icon icon, Vec2 from, Vec2 to, Vec2 bend, double delay, double seconds,
                   std::function<void()> onArrive) {
  // The control point is the middle of the path moved by `bend`. The curve reaches only half of
  // that, so a bend of 300 bows the path by 150 at its middle.
  Vec2 mid = (from + to) * 0.5f + bend;
  flights_.push_back({icon, from, mid, to, delay, seconds, 0, std::move(onArrive)});
}

void FlyLayer::OnUpdate(double dt) {
  // Callbacks are collected and run only after both lists are settled, so one that calls Fly
  // cannot invalidate the iterator of the loop over flights_.
  std::vector<std::function<void()>> arrived;
  for (auto it = flights_.begin(); it != flights_.end();) {
    it->t += dt;
    // `t` counts from the call to Fly, delay included, so a flight ends after delay + seconds.
    if (it->t - it->delay >= it->seconds) {
      sparks_.push_back({it->to, 0, it->icon});
      if (it->onArrive) arrived.push_back(std::move(it->onArrive));
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& s : sparks_) s.t += dt;
  std::erase_if(sparks_, [](const Spark& s) { return s.t > 0.4; });
  for (auto& fn : arrived) fn();
}

void FlyLayer::Draw(engine::Renderer& r) {
  for (const auto& f : flights_) {
    if (f.t < f.delay) continue;
    const float t =
        static_cast<float>(engine::EaseValue(engine::Ease::InOutQuad, (f.t - f.delay) / f.seconds));
    const float u = 1 - t;
    Vec2 p = f.from * (u * u) + f.control * (2 * u * t) + f.to * (t * t);
    if (f.icon == Icon::Coin) {
      DrawCoin(r, p, 22);
    } else {
      DrawStar(r, p, 26, kGold);
    }
  }
  for (const auto& s : sparks_) {
    // Over its 0.4 seconds a spark spreads six dots from 10 to 50 units away while they shrink
    // from radius 7 to 1 and fade out.
    const float k = static_cast<float>(s.t / 0.4);
    for (int i = 0; i < 6; ++i) {
      const float a = static_cast<float>(i) * 1.047f + 0.3f;
      r.FillCircle(s.at + Vec2{std::cos(a), std::sin(a)} * (10 + 40 * k), 6 * (1 - k) + 1,
                   Color{1, 0.9f, 0.3f, 1 - k});
    }
  }
}

// ---- GameStarGageList
// ---------------------------------------------------------------------------------------

GameStarGageList::GameStarGageList() : Node("GameStarGageList") {}

// Starts the gauge afresh for a play. The marks are placed from the node's width at this moment,
// so the size has to be set before this call; a later resize does not move them.
void GameStarGageList::SetStar(int maxGoldCount, const puzzle::PlayTuning& tuning) {
  tuning_ = tuning;
  maxGold_ = maxGoldCount;
  exp_ = 0;
  lit_ = 0;
  fraction_ = target_ = 0;
  markPop_ = {};
  // A play without gold has no gauge: it is hidden, and thresholds and marks keep their former
  // values.
  if (maxGoldCount == 0) {
    SetActive(false);
    return;
  }
  SetActive(true);
  thresholds_ = StarThresholds(tuning, maxGoldCount);
  marks_ = StarMarkPositions(thresholds_, Size().x, kMarkWidth);
  // Grades that need no experience are lit from the start, without the pop that OnStar gives.
  lit_ = tuning_.StarGrade(0, maxGold_);
}

// Experience and grade count at once, while the bar follows later in OnUpdate. A hidden gauge
// still counts but sends no stars.
void GameStarGageList::OnStar(Vec2 from, int cnt, int showCount) {
  exp_ += cnt;
  const int grade = tuning_.StarGrade(exp_, maxGold_);
  if (grade > lit_) {
    // One call may pass several grades, and each newly reached mark gets its own pop.
    for (int i = lit_; i < grade; ++i) markPop_[static_cast<std::size_t>(i)] = 0.2;
    lit_ = grade;
  }
  const int top = std::max(1, thresholds_[2]);
  target_ = std::min(1.0f, static_cast<float>(exp_) / static_cast<float>(top));
  // Equal to the flight time below, so the bar begins to grow as the first star lands. Each
  // further call starts the wait again.
  barDelay_ = 0.75;
  if (fly_ && showCount > 0 && ActiveInHierarchy()) {
    // Stars head for the highest lit mark, including one lit just now, or for the first mark while
    // none is lit.
    const int mark = std::clamp(lit_ - 1, 0, 2);
    Vec2 to = fly_->WorldToLocal(LocalToWorld({marks_[static_cast<std::size_t>(mark)], Size().y / 2}));
    std::uniform_real_distribution<float> bend(200, 400);
    for (int i = 0; i < showCount; ++i) {
      fly_->Fly(FlyLayer::Icon::Star, from, to, {0, bend(random_)}, 0.1 * i, 0.75, {});
    }
  }
}

void GameStarGageList::OnUpdate(double dt) {
  for (auto& p : markPop_) p = std::max(0.0, p - dt);
  if (barDelay_ > 0) {
    barDelay_ -= dt;
    return;
  }
  // Four gauge lengths per second: an empty bar fills in a quarter of a second.
  if (fraction_ < target_) fraction_ = std::min(target_, fraction_ + static_cast<float>(4 * dt));
}

void GameStarGageList::Draw(engine::Renderer& r) {
  const Rect rect = LocalRect();
  const float barH = rect.h * 0.42f;
  const Rect bar{0, (rect.h - barH) / 2, rect.w, barH};
  r.FillRoundedRect({bar.x - 4, bar.y - 4, bar.w + 8, bar.h + 8}, barH, Color::Rgb(90, 60, 30, 200));
  r.FillRoundedRect(bar, barH / 2, Color::Rgb(60, 40, 20, 230));
  if (fraction_ > 0) {
    // The fill is never narrower than the bar is high, so its rounded ends keep their shape at
    // small fractions.
    r.FillRoundedRectGradient({bar.x, bar.y, std::max(barH, bar.w * fraction_), bar.h}, barH / 2,
                              Color::Rgb(255, 232, 110), Color::Rgb(245, 160, 20));
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const bool lit = static_cast<int>(i) < lit_;
    // A popping mark starts at 1.2 times its size and shrinks back to 1 as its 0.2 seconds run
    // out.
    const float pop = 1 + static_cast<float>(markPop_[i] / 0.2) * 0.2f;
    Vec2 c{marks_[i], rect.h / 2};
    DrawStar(r, c, kMarkWidth / 2 * pop + 3, Color::Rgb(110, 70, 20));
    DrawStar(r, c, kMarkWidth / 2 * pop, lit ? kGold : Color::Rgb(170, 150, 120));
  }
}

// ---- GameBank
// -------------------------------------------------------------------------------------------------

GameBank::GameBank() : Node("GameBank") {
  SetSize({220, 70});
  label_ = AddChild<engine::Label>("CoinText", "0", 40);
  label_->SetSize({150, 60});
  label_->SetAlignment({1, 0.5f});
  label_->SetPosition({-14, 0});
  label_->SetAlign(engine::TextAlign::Right);
  label_->SetBold(true);
  label_->SetOutline(3, Color::Rgb(90, 50, 10));
}

void GameBank::Init() {
  nowCoinCnt = 0;
  shownFrom_ = shownTo_ = 0;
  countDelay_ = -1;
  countFraction_ = 1;
  pending_.clear();
  SetText(0);
}

// AddCoin reads text_ back with std::stoi, so it must stay plain digits: with a thousands comma
// "1,234" would be read as 1.
void GameBank::SetText(int value) {
  text_ = std::to_string(value);
  label_->SetText(text_);
}

void GameBank::AddCoin(Vec2 from, int cnt, int showCount) {
  // The number on display has to be worked out before shownTo_ and countFraction_ change. If a
  // count from 0 to 10 stands at 5 when 4 more coins come, the new count runs from 5 to 14.
  const int shownNow = shownFrom_ + static_cast<int>((shownTo_ - shownFrom_) * std::min(1.0, countFraction_));
  nowCoinCnt += cnt;
  shownFrom_ = countDelay_ >= 0 ? shownNow : std::stoi(text_);
  shownTo_ = nowCoinCnt;
  // The count waits one second, the flight time of a coin, so the number starts to move as the
  // first coin arrives.
  countDelay_ = 1.0;
  countFraction_ = 0;
  if (showCount > 0 && fly_) pending_.push_back({from, showCount, showCount > 3});
}

// Starts the pulse that OnUpdate plays. A call during a running pulse restarts it and replaces its
// callback, and the replaced one does not run.
void GameBank::ClearAniPlay(std::function<void()> endAniEvent) {
  endAni_ = std::move(endAniEvent);
  clearAni_ = 0;
}

void GameBank::EndAni() {
  // The callback is taken out and the member emptied before the call, so it runs once and may
  // itself set a new one through ClearAniPlay.
  auto fn = std::move(endAni_);
  endAni_ = {};
  if (fn) fn();
}

void GameBank::OnUpdate(double dt) {
  // One coin leaves per frame; a coin arrives after one second.
  for (auto& p : pending_) {
    // Each batch sends its own coin per frame, so two batches added together fly side by side.
    // AddCoin queues a batch only when fly_ is set, which is why it is used here without a check.
    if (p.left <= 0) continue;
    --p.left;
    Vec2 to = fly_->WorldToLocal(LocalToWorld({30, Size().y / 2}));
    Vec2 d = to - p.from;
    // The path bows across its main direction: a mostly horizontal flight bends in y, a mostly
    // vertical one in x.
    Vec2 bend = std::fabs(d.x) > std::fabs(d.y) ? Vec2{0, 300} : Vec2{d.y > 0 ? -300.0f : 300.0f, 0};
    auto sound = p.sound ? onCoinLoopSound : std::function<void()>{};
    fly_->Fly(FlyLayer::Icon::Coin, p.from, to, bend, 0, 1.0, sound);
  }
  std::erase_if(pending_, [](const Pending& p) { return p.left <= 0; });
  // countDelay_ holds three states: above 0 the count waits, at exactly 0 it runs, and below 0
  // nothing is counting. The clamp to 0 below matters, since an overshoot into the negative would
  // end the count before it began.
  if (countDelay_ >= 0) {
    if (countDelay_ > 0) {
      countDelay_ = std::max(0.0, countDelay_ - dt);
    } else {
      // The count takes a third of a second, however large the difference is.
      countFraction_ = std::min(1.0, countFraction_ + 3 * dt);
      SetText(shownFrom_ + static_cast<int>((shownTo_ - shownFrom_) * countFraction_));
      if (countFraction_ >= 1) countDelay_ = -1;
    }
  }
  if (clearAni_ >= 0) {
    clearAni_ += dt;
    const double k = clearAni_ / 1.0;
    // Half a sine wave: the bank grows to 1.25 times its size at half a second and is back at 1
    // after a full second.
    SetScale(static_cast<float>(1 + 0.25 * std::sin(std::min(1.0, k) * 3.14159)));
    if (k >= 1) {
      // The pulse is marked as over before the callback runs, so a callback that starts another
      // pulse is not undone.
      clearAni_ = -1;
      SetScale(1);
      EndAni();
    }
  }
}

void GameBank::Draw(engine::Renderer& r) {
  const Rect rect = LocalRect();
  r.FillRoundedRect(rect, rect.h / 2, Color::Rgb(60, 40, 20, 200));
  r.StrokeRoundedRect(rect, rect.h / 2, 4, Color::Rgb(255, 220, 120));
  DrawCoin(r, {rect.h / 2, rect.h / 2}, rect.h * 0.42f);
}

// ---- GamePhaseGage
// ------------------------------------------------------------------------------------------

void GamePhaseGage::SetPhaseCount(int count) {
  alpha_.assign(static_cast<std::size_t>(std::max(0, count)), 0.0f);
  lit_.assign(alpha_.size(), false);
}

// Lights every phase up to `phase`, so skipped ones are lit too. A phase past the end is harmless,
// and a lower one later darkens nothing.
void GamePhaseGage::SetPhase(int phase) {
  for (int i = 0; i <= phase && i < PhaseCount(); ++i) lit_[static_cast<std::size_t>(i)] = true;
}

void GamePhaseGage::OnUpdate(double dt) {
  for (std::size_t i = 0; i < alpha_.size(); ++i) {
    if (lit_[i]) alpha_[i] = std::min(1.0f, alpha_[i] + static_cast<float>(dt / 0.5));
  }
}

void GamePhaseGage::Draw(engine::Renderer& r) {
  const int n = PhaseCount();
  // A single phase needs no gauge, and the step below would divide by zero.
  if (n <= 1) return;
  const Rect rect = LocalRect();
  const float step = rect.w / static_cast<float>(n - 1);
  const float y = rect.h / 2;
  for (int i = 0; i < n; ++i) {
    Vec2 c{step * static_cast<float>(i), y};
    if (i > 0) {
      Vec2 a{step * static_cast<float>(i - 1), y};
      r.DrawLine(a, c, 8, Color::Rgb(80, 60, 40, 160));
      // A line fades in with the dot it leads to. The dots are drawn in a second pass so that they
      // cover the line ends.
      r.DrawLine(a, c, 8, Color::Rgb(120, 220, 90).WithAlpha(alpha_[static_cast<std::size_t>(i)]));
    }
  }
  for (int i = 0; i < n; ++i) {
    Vec2 c{step * static_cast<float>(i), y};
    r.FillCircle(c, 16, Color::Rgb(80, 60, 40, 200));
    r.FillCircle(c, 12, Color::Rgb(120, 220, 90).WithAlpha(alpha_[static_cast<std::size_t>(i)]));
  }
}

// ---- GameRandomScroll
// -----------------------------------------------------------------------------------------

GameRandomScroll::GameRandomScroll(const TileArt& art, std::vector<int> pictures, std::function<void()> onEnd)
    : Node("GameRandomScroll"), art_(art), pictures_(std::move(pictures)), onEnd_(std::move(onEnd)) {
  SetSize({GameTile::kOwnSize, GameTile::kOwnSize});
}

void GameRandomScroll::OnUpdate(double dt) {
  // With no pictures the roll never ends and onEnd_ is not called.
  if (ended_ || pictures_.empty()) return;
  t_ += dt;
  // offset_ is measured in pictures and wraps at their number, so the roll runs through the list
  // in a circle.
  const double n = static_cast<double>(pictures_.size());
  if (t_ <= rollingDuration) {
    const double k = 1 - 0.9 * (t_ / rollingDuration);  // speed falls from 1 to 0.1 of `speed`
    offset_ = std::fmod(offset_ + speed * k * dt, n);
    // Kept up to date until the last rolling frame, because the settling phase starts from here.
    settleFrom_ = offset_;
    return;
  }
  const double s = std::min(1.0, (t_ - rollingDuration) / endDuration);
  // Settle forward to the next whole turn, i.e. on the first picture.
  const double dist = n - settleFrom_;
  // With 5 pictures and a roll that stops at 3.2, the remaining 1.8 are eased out to 5, which
  // wraps to 0. The picture the roll should end on therefore has to be first in the list.
  offset_ = std::fmod(settleFrom_ + dist * engine::EaseValue(engine::Ease::OutCubic, s), n);
  if (s >= 1) {
    // Set exactly to 0 so that no rounding leaves the first picture slightly off.
    offset_ = 0;
    ended_ = true;
    if (onEnd_) onEnd_();
  }
}

void GameRandomScroll::Draw(engine::Renderer& r) {
  if (pictures_.empty()) return;
  const Rect rect = LocalRect();
  const float inset = rect.w * 0.14f;
  const Rect face{inset, inset, rect.w - 2 * inset, rect.h - 2 * inset};
  r.PushClip(face);
  const int n = static_cast<int>(pictures_.size());
  const int first = static_cast<int>(std::floor(offset_));
  const float frac = static_cast<float>(offset_ - first);
  for (int k = -1; k <= 1; ++k) {
    // Wraps on both sides: the picture before index 0 is the last one. At offset 3.25, picture 3
    // sits a quarter of a face above its place and picture 4 enters from below; the clip hides the
    // rest.
    const int idx = ((first + k) % n + n) % n;
    const float y = face.y + (static_cast<float>(k) - frac) * face.h;
    if (art_.atlas) {
      engine::Sprite s = art_.atlas->Picture(art_.set, pictures_[static_cast<std::size_t>(idx)]);
      if (s.Valid()) r.DrawTexture(*s.texture, s.source, {face.x, y, face.w, face.h});
    }
  }
  r.PopClip();
}

// ---- GamePraise
// -------------------------------------------------------------------------------------------------

std::string_view GamePraise::WordKeyFor(int goldCount) {
  // Every count below 4 gets the Good word. The colours in the constructor change at the same
  // counts, so the two must be kept in step.
  if (goldCount >= 5) return design_data::TextKey("UI_Game_Praise_Perfect");
  if (goldCount == 4) return design_data::TextKey("UI_Game_Praise_Great");
  return design_data::TextKey("UI_Game_Praise_Good");
}

GamePraise::GamePraise(int goldCount, std::string word, engine::TextLanguage language) : Node("GamePraise") {
  SetSize({420, 90});
  label_ = AddChild<engine::Label>("Word", std::move(word), 64);
  label_->SetSize({420, 90});
  label_->SetLanguage(language);
  label_->SetShrinkToFit(true);
  label_->SetBold(true);
  label_->SetOutline(5, Color::Rgb(120, 50, 0));
  label_->SetColor(goldCount >= 5 ? Color::Rgb(255, 230, 80)
                                  : (goldCount == 4 ? Color::Rgb(150, 240, 120) : Color::Rgb(140, 210, 255)));
}

void GamePraise::OnUpdate(double dt) {
  t_ += dt;
  // The word jumps from half size to 1.2 within 0.15 seconds and eases back to 1 by 0.3 seconds.
  SetScale(static_cast<float>(t_ < 0.15 ? 0.5 + t_ / 0.15 * 0.7
                                        : (t_ < 0.3 ? 1.2 - (t_ - 0.15) / 0.15 * 0.2 : 1.0)));
  SetPosition(Position() + Vec2{0, static_cast<float>(-40 * dt)});
  // Fully opaque until 0.7 seconds, then faded to nothing at 1.0, when the node removes itself.
  SetAlpha(static_cast<float>(std::clamp((1.0 - t_) / 0.3, 0.0, 1.0)));
  if (t_ >= 1.0) Destroy();
}

// Nothing is drawn here because the child label shows the word.
void GamePraise::Draw(engine::Renderer&) {}

}  // namespace croptangle::play
