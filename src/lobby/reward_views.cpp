// The small reward views: the player's stars, a reward in a list, the flying currency icon, the flying star
// and the coins flying to where they are spent.
#include "lobby/reward_views.h"

#include <algorithm>
#include <cmath>

#include "design_data/localizing_string_manager.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/betting_rules.h"
#include "lobby/lobby_art.h"
#include "lobby/reward_rules.h"
#include "player/player_data_manager.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// Draws and animates the small widgets that show rewards and currency. The flying icon's moves
// each begin with Start, which clears what the last flight left, and finish in End, which hides
// the icon before reporting; that makes one icon reusable. The flying star is used once and
// destroys itself. The spent coins are a fixed set that is put back after each run, with a
// lifetime per run tying its scheduled steps together so that Stop can cut them off.
const Color kRewardViewBrown = Color::Rgb(93, 64, 55), kRewardViewCream = Color::Rgb(255, 248, 225);

// The picture of a flying currency: a coin, or a gold star with its glow.
void DrawCurrency(engine::Renderer& r, Vec2 size, CurrencyObject::Kind kind) {
  const Vec2 c = size * 0.5f;
  // The shorter side sets the radius, so the picture stays round in a node that is not square.
  const float radius = std::min(size.x, size.y) / 2;
  if (kind == CurrencyObject::Kind::Star) {
    // Painted from back to front: the glow reaches 1.5 times the radius, beyond the star itself,
    // then come a dark copy set slightly lower as an edge, the gold star and a highlight.
    r.FillRadialGradient(c, radius * 1.5f, Color::Rgb(255, 236, 140).WithAlpha(0.55f),
                         Color::Rgb(255, 236, 140).WithAlpha(0));
    DrawStar(r, {c.x, c.y + radius * 0.08f}, radius, Color::Rgb(176, 96, 20));
    DrawStar(r, c, radius * 0.9f, Color::Rgb(255, 200, 40));
    DrawStar(r, {c.x - radius * 0.06f, c.y - radius * 0.1f}, radius * 0.48f, Color::Rgb(255, 244, 170));
    return;
  }
  r.FillCircle({c.x, c.y + radius * 0.1f}, radius, Color::Rgb(184, 110, 20));
  r.FillCircle(c, radius, Color::Rgb(250, 190, 40));
  r.FillCircle(c, radius * 0.72f, Color::Rgb(255, 214, 80));
  r.StrokeCircle(c, radius * 0.72f, radius * 0.08f, Color::Rgb(214, 140, 20));
}

}  // namespace

// ---- the player's stars ---------------------------------------------------------------------------------

UIUserStar::UIUserStar(const player::PlayerDataManager& player) : Node("UIUserStar"), player_(player) {
  SetSize({200, 64});
  auto* star = AddChild<StarIcon>("Star");
  star->SetAnchor({0, 0.5f});
  star->SetPivot({0, 0.5f});
  star->SetSize({56, 56});
  txtUserStar = AddChild<engine::Label>("txtUserStar", "", 40);
  txtUserStar->SetAnchor({0, 0.5f});
  txtUserStar->SetPivot({0, 0.5f});
  txtUserStar->SetPosition({64, 0});
  // The text starts 8 past the 56 wide star and takes the rest of the row: 200 - 64 = 136.
  txtUserStar->SetSize({Size().x - 64, 56});
  txtUserStar->SetAlign(engine::TextAlign::Left);
  txtUserStar->SetBold(true);
  txtUserStar->SetColor(kRewardViewBrown);
  txtUserStar->SetShrinkToFit(true);
}

void UIUserStar::OnCreated() {
  // The constructor leaves the label empty; the star amount is read here, once the node has been
  // created.
  txtUserStar->SetText(FormatMoney(player_.GetStarAmount()));
}

// ---- a reward in a list -------------------------------------------------------------------------------------

RewardUI::RewardUI(const design_data::LocalizingStringManager* texts) : Node("RewardUI"), texts_(texts) {
  SetSize({kWidth, kHeight});
  icon = AddChild<engine::Label>("icon", "", 64);
  icon->SetSize({kWidth, 76});
  icon->SetPosition({0, -36});
  textName = AddChild<engine::Label>("textName", "", 26);
  textName->SetSize({kWidth - 12, 34});
  textName->SetPosition({0, 22});
  textName->SetColor(Color::Rgb(121, 85, 72));
  textName->SetShrinkToFit(true);
  textAmount = AddChild<engine::Label>("textAmount", "", 34);
  textAmount->SetSize({kWidth - 12, 40});
  textAmount->SetPosition({0, 58});
  textAmount->SetBold(true);
  textAmount->SetColor(kRewardViewBrown);
  textAmount->SetShrinkToFit(true);
}

void RewardUI::SetData(const design_data::RewardData& reward, bool /*activeBackground*/) {
  icon->SetText(RewardEmoji(RewardPictureName(reward.type)));
  const std::string key = RewardNameKey(reward.type);
  textName->SetLanguage(shell::LabelLanguage(texts_));
  // Without a string manager the key itself is shown, so the name is not left blank.
  textName->SetText(texts_ ? texts_->GetLangValue(key) : key);
  textAmount->SetText(RewardAmountText(reward));
}

void RewardUI::Draw(engine::Renderer& r) {
  const Vec2 s = Size();
  // The darker slab is set 6 lower and both shapes are 6 shorter than the node, so the card shows
  // a lower edge yet stays within its size.
  r.FillRoundedRect({0, 6, s.x, s.y - 6}, 24, Color::Rgb(215, 180, 140));
  r.FillRoundedRectGradient({0, 0, s.x, s.y - 6}, 24, kRewardViewCream, Color::Rgb(255, 224, 178));
}

// ---- the flying currency icon -------------------------------------------------------------------------------

CurrencyObject::CurrencyObject(Kind kind, unsigned seed)
    : Node(kind == Kind::Coin ? "CurrencyCoin" : "CurrencyStar"), kind_(kind), random_(seed) {
  SetSize({64, 64});
  // Hidden until a move calls Start.
  SetActive(false);
}

void CurrencyObject::Draw(engine::Renderer& r) {
  DrawCurrency(r, Size(), kind_);
}

// Old tweens are killed first, or they would go on changing the values set here. A former flight
// can have left the icon turned, shrunk to 0.4 and faded out, so rotation, scale and colour are
// all put back.
void CurrencyObject::Start(Vec2 start) {
  KillTweens();
  SetActive(true);
  SetPosition(start);
  SetScale(1);
  SetRotation(0);
  SetColor(Color::White());
  moving_ = true;
}

void CurrencyObject::End(const std::function<void()>& onEnd) {
  moving_ = false;
  SetActive(false);
  // The callback runs last so that it may start this icon again; hiding afterwards would undo that
  // new Start.
  if (onEnd) onEnd();
}

void CurrencyObject::CurvedMove(Vec2 start, Vec2 end, Vec2 curveOffset, std::function<void()> onEnd) {
  Start(start);
  // The offset is relative to the start and gives the curve's control point, not a point the icon
  // has to pass through.
  CurveTo(start + curveOffset, end, kCurvedMoveSeconds, engine::Ease::InOutSine)
      .OnComplete([this, onEnd = std::move(onEnd)] { End(onEnd); });
}

// The last leg, shared by both spread moves. It goes on from the current position and does not
// call Start, so the caller must have done so. The turn, shrink and fade merely accompany the
// move, whose completion alone ends the flight.
void CurrencyObject::Fly(Vec2 end, double seconds, bool spin, float endScale, std::function<void()> onEnd) {
  if (spin) RotateTo(Rotation() + 540, seconds, engine::Ease::Linear);
  if (endScale != 1) ScaleTo({endScale, endScale}, seconds, engine::Ease::InQuad);
  // The fade begins at 80% of the flight: for a flight of 1 s, after 0.8 s.
  After(seconds * 0.8, [this] { FadeTo(0, kFadeSeconds); });
  MoveTo(end, seconds, engine::Ease::InCubic).OnComplete([this, onEnd = std::move(onEnd)] { End(onEnd); });
}

void CurrencyObject::SpreadMove(Vec2 start, Vec2 end, std::function<void()> onEnd) {
  Start(start);
  // Both axes are drawn separately, so the bursts fill a square of side 2 * radius around the
  // start, not a disc.
  std::uniform_real_distribution<float> spread(-radius, radius), turn(0, 360), length(1.0f, 1.1f);
  SetRotation(turn(random_));
  const Vec2 burst = start + Vec2{spread(random_), spread(random_)};
  // The flight is stretched by 1.0 to 1.1, so icons with different draws that start together do
  // not land at the same instant.
  const double flight = moveDuration * length(random_);
  RotateTo(Rotation() + 180, spreadDuration, engine::Ease::Linear);
  // The flight to the target is chained to the end of the burst. The half turn made here and the
  // 540 degrees in Fly add up to two full turns.
  MoveTo(burst, spreadDuration, engine::Ease::OutCubic).OnComplete([this, end, flight, onEnd = std::move(onEnd)] {
    Fly(end, flight, true, 1, onEnd);
  });
}

void CurrencyObject::DelayedSpreadMove(Vec2 start, Vec2 end, double delay, std::function<void()> onEnd) {
  Start(start);
  std::uniform_real_distribution<float> spread(-radius, radius);
  const Vec2 burst = start + Vec2{spread(random_), spread(random_)};
  CurveTo(start + Vec2{0, radius}, burst, spreadDuration, engine::Ease::OutCubic);
  // The flight waits on a timer counted from this call, not on the end of the burst: a delay of
  // 0.5 starts it after 0.6 s. Giving each icon its own delay makes a group leave one after
  // another.
  After(delay + 0.1, [this, end, onEnd = std::move(onEnd)] { Fly(end, moveDuration, false, 0.4f, onEnd); });
}

// ---- the flying star ----------------------------------------------------------------------------------------

UIFxIconStar::UIFxIconStar(unsigned seed) : Node("UIFxIconStar"), random_(seed) {
  SetSize({60, 60});
}

void UIFxIconStar::Draw(engine::Renderer& r) {
  DrawCurrency(r, Size(), CurrencyObject::Kind::Star);
}

// The control point lies halfway in height and up to kSideReach to either side of the start, so
// repeated stars take different curves.
void UIFxIconStar::Do(Vec2 start, Vec2 end, std::function<void()> onComplete) {
  std::uniform_real_distribution<float> side(-kSideReach, kSideReach);
  SetPosition(start);
  const Vec2 bend{start.x + side(random_), (start.y + end.y) / 2};
  ScaleTo({1.25f, 1.25f}, kSeconds, engine::Ease::InSine);
  CurveTo(bend, end, kSeconds, engine::Ease::InSine).OnComplete([this, onComplete = std::move(onComplete)] {
    // The callback runs while the star still exists; after it the node is destroyed, so no pointer
    // to the star may be kept beyond this point.
    if (onComplete) onComplete();
    Destroy();
  });
}

// ---- the coins spent ---------------------------------------------------------------------------------------

namespace {
// Where the coins lie around the place they start from: a small heap rather than one stack.
const Vec2 kSpendHeap[CoinSpendCoinTweenEffect::kCoinCount] = {
    {0, 0}, {-26, 14}, {24, 18}, {-10, -22}, {16, -16}};
}  // namespace

CoinSpendCoinTweenEffect::CoinSpendCoinTweenEffect() : Node("CoinSpendCoinTweenEffect") {
  SetSize({0, 0});
  for (int i = 0; i < kCoinCount; ++i) {
    auto* coin = AddChild<CoinIcon>("SpendCoin");
    coin->SetSize({64, 64});
    coin->SetPivot({0.5f, 0.5f});
    coin->SetRaycastTarget(false);
    coins_.push_back(coin);
    // One place is added per coin, which keeps the two lists equally long; Reset indexes both with
    // the same counter and so must come after this loop.
    places_.push_back(kSpendHeap[i]);
  }
  Reset();
  SetActive(false);
}

void CoinSpendCoinTweenEffect::SetPlaces(Vec2 from, Vec2 target) {
  for (int i = 0; i < kCoinCount; ++i) places_[static_cast<std::size_t>(i)] = from + kSpendHeap[i];
  // Each coin reads target_ when it takes off, so a change during a run redirects the coins that
  // have not left yet.
  target_ = target;
  // While a run is playing the coins are left alone, as Reset would kill their flights; the new
  // places take effect at the next Reset.
  if (!playing_) Reset();
}

void CoinSpendCoinTweenEffect::Reset() {
  for (std::size_t i = 0; i < coins_.size(); ++i) {
    // A flight still running would pull the coin away from its place again, so it is killed before
    // the position is set.
    coins_[i]->KillTweens();
    coins_[i]->SetPosition(places_[i]);
    coins_[i]->SetScale(1);
    coins_[i]->SetActive(true);
  }
}

void CoinSpendCoinTweenEffect::Stop() {
  // Ending the lifetime drops the steps scheduled under it, so an interrupted run does not report
  // to its onComplete.
  run_.End();
  playing_ = false;
  Reset();
  SetActive(false);
}

void CoinSpendCoinTweenEffect::Play(bool returnExpectValue, std::function<void(bool)> onComplete,
                                    engine::LifetimeRef owner) {
  // A run in progress is cut off first, then a fresh lifetime replaces the ended one; steps tied
  // to the old lifetime cannot touch the new run.
  Stop();
  run_ = engine::Lifetime();
  playing_ = true;
  SetActive(true);
  engine::Scheduler& scheduler = GetEngine()->GetScheduler();
  const engine::LifetimeRef run = run_.Ref();
  // The count is shared by the callbacks, which outlive this call, and is new for each run, so
  // onCoinArrive receives 1, 2, 3 and so on from the start.
  auto arrived = std::make_shared<int>(0);
  scheduler.AfterFrames(
      1,
      [this, &scheduler, run, owner, arrived, returnExpectValue, onComplete = std::move(onComplete)] {
        for (std::size_t i = 0; i < coins_.size(); ++i) {
          engine::Node* coin = coins_[i];
          scheduler.After(
              static_cast<double>(i) * kCoinGapSeconds,
              [this, coin, run, owner, arrived] {
                // When the owner is gone the coin stays where it is and nothing is reported; the
                // closing step below still tidies up.
                if (!owner.Alive()) return;
                if (onCoinStart) onCoinStart();
                coin->MoveTo(target_, kFlightSeconds, engine::Ease::InQuad)
                    .SetUnscaled()
                    .SetOwner(run)
                    .OnComplete([this, coin, owner, arrived] {
                      coin->SetActive(false);
                      ++*arrived;
                      if (owner.Alive() && onCoinArrive) onCoinArrive(*arrived);
                    });
              },
              run, engine::TimeKind::Unscaled);
        }
        // The last coin leaves after one gap fewer than there are coins: five coins give 4 gaps
        // plus one flight. The closing step waits kSettleSeconds longer, so the last arrival is
        // reported before it.
        const double last = static_cast<double>(coins_.size() - 1) * kCoinGapSeconds + kFlightSeconds;
        scheduler.After(
            last + kSettleSeconds,
            [this, owner, returnExpectValue, onComplete] {
              // Back to their places, hidden, before the result is handed on (it may change the scene).
              playing_ = false;
              run_.End();
              Reset();
              SetActive(false);
              // The flag is not interpreted here, only handed back to the caller, and not at all
              // if the owner has gone.
              if (owner.Alive() && onComplete) onComplete(returnExpectValue);
            },
            run, engine::TimeKind::Unscaled);
      },
      run);
}

}  // namespace croptangle::lobby
