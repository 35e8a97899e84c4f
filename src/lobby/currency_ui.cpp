// The coin and star counters, the coin count-up and the flying coins.
#include "lobby/currency_ui.h"

#include <algorithm>

#include "engine/engine.h"
#include "lobby/betting_rules.h"
#include "lobby/level_ball.h"
#include "lobby/meta/meta_messages.h"
#include "lobby/meta/ui_farm_field.h"
#include "lobby/reward_rules.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;
using player::PlayerDataManager;

int GainStarMessageWithLevelBall::Level() const {
  return currentLevelBall ? currentLevelBall->Level() : 0;
}

// Viewport coordinates run from 0 to 1 with y up, design units span 1080 x 1920 with y down, hence
// the flip: (0.5, 0.25) becomes (540, 1440).
Vec2 ViewportToDesign(Vec2 v) {
  return {v.x * 1080.0f, (1.0f - v.y) * 1920.0f};
}

// The inverse of ViewportToDesign: (540, 1440) becomes (0.5, 0.25).
Vec2 DesignToViewport(Vec2 d) {
  return {d.x / 1080.0f, 1.0f - d.y / 1920.0f};
}

// ---- coin text ----

CoinText::CoinText(const LobbyServices& services) : Label("CoinText", "0", 58), services_(services) {
  SetBold(true);
  SetOutline(4, Color::Rgb(90, 60, 10, 220));
  SetAlign(engine::TextAlign::Left);
}

// The first sync comes before the isAutoText test, so a text that does not follow the player's
// events still starts with the current balance.
void CoinText::OnCreated() {
  SyncText();
  if (!isAutoText) return;
  services_.player->AddEvent(
      PlayerDataManager::EventType::Coin_Change, [this] { SyncText(); }, Owner());
  services_.player->AddEvent(
      PlayerDataManager::EventType::Change_Game_Data, [this] { SyncText(); }, Owner());
}

void CoinText::SyncText() {
  SetText(FormatMoney(services_.player->GetCoinAmount()));
}

// ---- crops harvested out of sight ----

HarvestUnvisibleCropsAnimation::HarvestUnvisibleCropsAnimation(engine::MessageBus* bus,
                                                               std::function<Vec2()> target)
    : Node("HarvestUnvisibleCropsAnimation"), bus_(bus), target_(std::move(target)) {
  SetSize({0, 0});
  // Slots and icons share one index: slots_[i] holds the flight state of icons_[i]. Both are built
  // once here and reused by each Play.
  slots_.resize(kPathCount);
  for (int i = 0; i < kPathCount; ++i) {
    auto* icon = AddChild<HarvestCropIcon>();
    icon->SetAnchor({0, 0});
    icon->SetPivot({0.5f, 0.5f});
    icon->SetActive(false);
    icons_.push_back(icon);
  }
}

// The points are in design units, and each path starts outside the 1080 x 1920 screen. The last
// point is an offset from the target as it stood when Play was called; only the final jump follows
// a target that has moved since.
std::vector<Vec2> HarvestUnvisibleCropsAnimation::PathPoints(int slot, Vec2 target) {
  // From the left edge, the bottom, the right edge low and the right edge high, each ending a little
  // below and right of the coin icon so that the last hop is a jump up into it.
  switch (slot) {
    case 0:
      return {{-60, 1350}, {260, 1060}, {190, 620}, target + Vec2{40, 200}};
    case 1:
      return {{320, 1990}, {540, 1460}, {360, 820}, target + Vec2{70, 220}};
    case 2:
      return {{1140, 1500}, {770, 1160}, {430, 640}, target + Vec2{100, 190}};
    default:
      return {{1140, 720}, {720, 540}, {400, 400}, target + Vec2{120, 140}};
  }
}

// Returns how many icons were launched, 0 for an empty list. Each path picks its crop at random
// from the list, so one crop may show several times and another not at all.
int HarvestUnvisibleCropsAnimation::Play(const std::vector<CropsType>& crops) {
  if (crops.empty()) return 0;
  SetActive(true);
  const Vec2 target = target_();
  // The upper bound is inclusive, hence size - 1; the early return for an empty list keeps that
  // from wrapping round.
  std::uniform_int_distribution<std::size_t> pick(0, crops.size() - 1);
  for (int i = 0; i < kPathCount; ++i) {
    Slot& slot = slots_[i];
    slot = Slot{};
    slot.points = PathPoints(i, target);
    slot.running = true;
    icons_[i]->SetType(crops[pick(random_)]);
    icons_[i]->SetActive(true);
    Place(i, slot.points.front());
  }
  return kPathCount;
}

int HarvestUnvisibleCropsAnimation::RunningCount() const {
  return static_cast<int>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.running; }));
}

void HarvestUnvisibleCropsAnimation::Place(int slot, Vec2 design) {
  // Positions are kept in design units and placed in this node's units each frame: the coin group this
  // effect belongs to may slide while the icons fly.
  icons_[slot]->SetPosition(WorldToLocal(design));
}

// Each running slot goes through two phases: first along its path, then a timed jump into the coin
// icon that ends in Arrive. Slots move independently of one another.
void HarvestUnvisibleCropsAnimation::OnUpdate(double dt) {
  for (int i = 0; i < kPathCount; ++i) {
    Slot& slot = slots_[i];
    if (!slot.running) continue;
    if (slot.jumping) {
      slot.jumpTime += dt;
      const float t = static_cast<float>(std::min(1.0, slot.jumpTime / kJumpSeconds));
      // 4t(1 - t) is 0 at both ends and 1 at t = 0.5, so the icon rises kJumpHeight above the
      // straight line halfway. It is subtracted because y points down. The target is asked for
      // anew each frame, so the jump lands on a sliding counter.
      const Vec2 at = Lerp(slot.jumpFrom, target_(), t) - Vec2{0, kJumpHeight * 4 * t * (1 - t)};
      Place(i, at);
      if (t >= 1) Arrive(i);
      continue;
    }
    // Along the path at an even speed.
    slot.travelled += static_cast<float>(kSpeed * dt);
    float left = slot.travelled;
    // Stays at the last point when the distance travelled exceeds the whole path, as after a long
    // frame.
    Vec2 at = slot.points.back();
    for (std::size_t k = 0; k + 1 < slot.points.size(); ++k) {
      const Vec2 a = slot.points[k], b = slot.points[k + 1];
      const float length = (b - a).Length();
      if (left <= length) {
        // With segments of 300 and 200 and 350 travelled, the first leaves 50, which is a quarter
        // of the second. Two equal points give a length of 0, which must not be divided by.
        at = Lerp(a, b, length > 0 ? left / length : 1);
        break;
      }
      left -= length;
    }
    Place(i, at);
    // Only the height is compared, so the jump may begin while the icon is still some way off
    // sideways. An icon at the path's end has a difference of 0 and so jumps at the latest there.
    if (std::abs(at.y - slot.points.back().y) <= kJumpWithin) {
      slot.jumping = true;
      slot.jumpFrom = at;
    }
  }
}

// The slot stops running before the count, so the last icon to arrive finds 0 and hides the whole
// node. The message goes out once per icon, after the state has settled.
void HarvestUnvisibleCropsAnimation::Arrive(int slot) {
  slots_[slot].running = false;
  icons_[slot]->SetActive(false);
  if (RunningCount() == 0) SetActive(false);
  if (bus_) bus_->Publish(HarvestCropArriveAtTopMessage{});
}

// ---- coin counter ----

CoinMainUI::CoinMainUI(const LobbyServices& services) : Node("CoinMainUI"), services_(services) {
  SetSize({400, 110});
  coinCanvas = AddChild<engine::Canvas>("CoinCanvas", 0);
  coinCanvas->SetSize(Size());
  coinUIObj = coinCanvas->AddChild<engine::Panel>("Pill", engine::PanelStyle{Color::Rgb(93, 64, 55, 215),
                                                                             Color::Rgb(62, 39, 35, 215),
                                                                             55,
                                                                             Color::Rgb(255, 224, 178),
                                                                             4,
                                                                             0,
                                                                             Color::Clear(),
                                                                             Color{0, 0, 0, 0.25f},
                                                                             {0, 8},
                                                                             8,
                                                                             0.1f});
  coinUIObj->SetSize({360, 96});
  coinUIObj->SetPosition({20, 0});
  // The icon is a child of the canvas beside the pill, and its centre is the landing point for
  // both the flying coins and the harvested crops.
  coinEffectTarget = coinCanvas->AddChild<CoinIcon>("CoinIcon");
  coinEffectTarget->SetSize({110, 110});
  coinEffectTarget->SetPosition({-145, 0});
  coinText = coinUIObj->AddChild<CoinText>(services_);
  coinText->SetSize({220, 80});
  coinText->SetPosition({-12, 0});
  btnShop = coinUIObj->AddChild<engine::Button>("Shop");
  btnShop->Style().fill = Color::Rgb(102, 187, 106);
  btnShop->Style().fillBottom = Color::Rgb(56, 142, 60);
  btnShop->Style().radius = 30;
  btnShop->SetSize({70, 70});
  btnShop->SetPosition({132, 0});
  btnShop->SetLabel("+", 60)->SetBold(true);
  btnShop->SetOnClick([this] {
    if (services_.popups && services_.popups->IsSamePopUpWithCurrentPopUp(shell::E_Popup::PopupShop)) return;
    services_.OpenShop(player::Purchase_Need_Place::Lobby_UI_Button);
  });
  // The flying coins draw in their own layer over everything of the counter.
  flyLayer_ = coinCanvas->AddChild<engine::Node>("FlyingCoins");
  flyLayer_->SetSize({0, 0});
  // The coins are made once and reused, with coinEffectMaxCount as the most that can fly in one
  // effect.
  for (int i = 0; i < coinEffectMaxCount; ++i) {
    auto* coin = flyLayer_->AddChild<CoinIcon>("FlyingCoin");
    coin->SetAnchor({0, 0});
    coin->SetSize({72, 72});
    coin->SetActive(false);
    pool_.push_back(coin);
  }
  harvestUnvisibleCropsAnimation = coinCanvas->AddChild<HarvestUnvisibleCropsAnimation>(
      services_.bus, [this] { return GetCoinIconScreenPoint(); });
  harvestUnvisibleCropsAnimation->SetActive(false);
}

void CoinMainUI::OnCreated() {
  SyncText();
  // The counter sits in the lobby's coin group, which slides off screen and back as a whole.
  uiCoinMoveOutScreen = Parent();
  // The position at creation is taken as the rest position that CoinUIMoveIn returns to, so the
  // group must not be created already slid out.
  if (uiCoinMoveOutScreen) coinUIRestPosition_ = uiCoinMoveOutScreen->Position();
}

Vec2 CoinMainUI::GetCoinIconScreenPoint() const {
  return coinEffectTarget->LocalToWorld(coinEffectTarget->Size() * 0.5f);
}

void CoinMainUI::CoinUIMoveIn() {
  if (uiCoinMoveOutScreen == nullptr) return;
  // A slide out that has only just started still counts: it is stopped and turned back.
  const int sliding = uiCoinMoveOutScreen->KillTweens();
  // The position alone is not enough: a slide out that has not moved yet still stands at rest, and
  // only the count of stopped tweens tells it apart.
  if (sliding == 0 && uiCoinMoveOutScreen->Position() == coinUIRestPosition_) return;
  uiCoinMoveOutScreen->MoveTo(coinUIRestPosition_, kCoinUIMoveInSeconds, engine::Ease::InOutQuad);
}

int CoinMainUI::PlayHarvestUnvisibleCrops(const std::vector<CropsType>& crops) {
  return harvestUnvisibleCropsAnimation->Play(crops);
}

void CoinMainUI::SyncText() {
  coinText->SyncText();
}

// Changes the shown number only; the player's balance is untouched and returns with SyncText.
void CoinMainUI::SetCoinCount(long long coin) {
  coinText->SetText(FormatMoney(coin));
}

// Reads the number back from the text by dropping the separators: "1,250" gives 1250. Text without
// digits or a minus sign gives 0.
long long CoinMainUI::ShownCoins() const {
  std::string digits;
  for (char c : coinText->Text()) {
    if ((c >= '0' && c <= '9') || c == '-') digits += c;
  }
  return digits.empty() ? 0 : std::stoll(digits);
}

// Counts active coins, so those still waiting for their delay are left out, while a landed coin
// counts until it is hidden half a second later.
int CoinMainUI::FlyingCoinCount() const {
  return static_cast<int>(
      std::count_if(pool_.begin(), pool_.end(), [](const CoinIcon* c) { return c->ActiveSelf(); }));
}

// Adds to the number on display rather than to the balance, so calls accumulate: 1,200 shown and
// two calls of 50 give 1,300.
void CoinMainUI::AddCoinOnlyUpdateDisplay(int amount) {
  SetCoinCount(ShownCoins() + amount);
  coinEffectTarget->SetScale(1.25f);
  coinEffectTarget->ScaleTo({1, 1}, 0.25, engine::Ease::OutBack);
  services_.PlaySfx(shell::E_SFX::kw_coin_count_loop);
}

// Expects the coins to be in the player's balance already: the display steps back by coinCount and
// counts up again. With a balance of 1500 and coinCount 300 it shows 1,200 for a second, then
// climbs to 1,500 in half a second.
void CoinMainUI::PlayEffect(int coinCount, Vec2 startViewport, double delay) {
  SetActiveUI(true);
  // An earlier count-up would otherwise keep writing its own numbers over this one.
  countUp_.Kill();
  const long long real = services_.player->GetCoinAmount();
  SetCoinCount(real - coinCount);
  countUp_ = CountUp(real - coinCount, real, 0.5, [this](std::int64_t v) { SetCoinCount(v); }).SetDelay(1.0);

  // The flights are planned in viewport units (y up) and flown in design units, placed in the fly layer's
  // units each frame: the counter may still be sliding in (CoinUIMoveIn), and the coins land where the icon
  // is when they arrive.
  auto flights =
      PlanCoinFlights(coinCount, startViewport, DesignToViewport(GetCoinIconScreenPoint()), delay, random_);
  if (flights.empty()) return;
  // While this is set, SetLayer(false) and HideLayer do nothing, so closing a popup cannot lower
  // or hide the counter under the coins in flight.
  isPlayingAnimation = true;
  SetLayer(true);
  remainCoinEffectCount = static_cast<int>(flights.size());
  for (std::size_t i = 0; i < flights.size(); ++i) {
    // Flights index the pool directly, so the plan must not hold more than coinEffectMaxCount of
    // them.
    CoinIcon* coin = pool_[i];
    const Vec2 start = ViewportToDesign(flights[i].start), control = ViewportToDesign(flights[i].control);
    // A pooled coin may still be flying from an earlier effect; its old tween would fight the new
    // one over the position.
    coin->KillTweens();
    coin->SetActive(false);
    coin->SetPivot({0.5f, 0.5f});
    timers_.push_back(After(flights[i].delay, [this, coin, start, control] {
      coin->SetActive(true);
      coin->SetScale(1);
      coin->SetPosition(flyLayer_->WorldToLocal(start));
      Tweens()
          .Custom(kCoinFlightSeconds,
                  [this, coin, start, control](double t) {
                    const float u = static_cast<float>(t);
                    const Vec2 end = GetCoinIconScreenPoint();
                    // A quadratic Bezier curve: at u = 0.5 the coin is at a quarter of start, half
                    // of control and a quarter of end. Since end is read each frame, the curve
                    // bends towards wherever the icon is.
                    const Vec2 at = start * ((1 - u) * (1 - u)) + control * (2 * u * (1 - u)) + end * (u * u);
                    coin->SetPosition(flyLayer_->WorldToLocal(at));
                  })
          .SetEase(engine::Ease::InCubic)
          .SetOwner(coin->Owner())
          .SetTarget(coin)
          .OnComplete([this, coin] {
            services_.PlaySfx(shell::E_SFX::kw_coin_count_loop);
            coinEffectTarget->SetScale(1.2f);
            coinEffectTarget->ScaleTo({1, 1}, 0.2, engine::Ease::OutBack);
            coin->After(0.5, [coin] { coin->SetActive(false); });
            // The coins may land in any order; whichever brings the count to 0 releases the layer
            // a second later.
            if (--remainCoinEffectCount == 0) {
              After(1.0, [this] {
                // Must be cleared before ResetLayer, because SetLayer(false) returns early while
                // it is set.
                isPlayingAnimation = false;
                ResetLayer();
              });
            }
          });
    }));
  }
}

// Shows a number of the caller's choice over the popups until EndSpendDisplay, or until `during`
// is no longer alive, which OnUpdate checks each frame. `during` must therefore be alive at the
// call, or the next update ends the display.
void CoinMainUI::ShowSpendDisplay(long long shown, engine::LifetimeRef during) {
  countUp_.Kill();
  spending_ = true;
  spendDuring_ = std::move(during);
  SetLayer(true);
  SetCoinCount(shown);
}

void CoinMainUI::EndSpendDisplay() {
  // Makes a second call harmless, for instance when the screen ends the display itself and then
  // goes away.
  if (!spending_) return;
  spending_ = false;
  spendDuring_ = {};
  SyncText();
  ResetLayer();
}

void CoinMainUI::OnUpdate(double) {
  // The spending screen went away (closed, or the scene changed) without ending the display.
  if (spending_ && !spendDuring_.Alive()) EndSpendDisplay();
}

void CoinMainUI::ResetLayer() {
  // Back to what the screen wants: over the popups while one is open, else with the scene.
  const bool overPopups = services_.popups && services_.popups->GetOpendPopupCount() > 0;
  SetLayer(overPopups);
}

// Raising always works; lowering is refused while coins fly. A call that gets through also shows
// the canvas again, undoing HideLayer. Without a popup manager the order stays 0.
void CoinMainUI::SetLayer(bool isOverlap) {
  if (isPlayingAnimation && !isOverlap) return;
  coinCanvas->SetActive(true);
  coinCanvas->SetSortingOrder(isOverlap && services_.popups ? services_.popups->OverPopupSortingOrder(0) : 0);
}

void CoinMainUI::HideLayer() {
  if (isPlayingAnimation) return;
  coinCanvas->SetActive(false);
}

// Unlike HideLayer, this takes effect even while coins are flying.
void CoinMainUI::SetActiveUI(bool isActive) {
  coinCanvas->SetActive(isActive);
}

// ---- star counter ----

StarText::StarText(const LobbyServices& services) : Node("StarText"), services_(services) {
  SetSize({260, 96});
  auto* pill = AddChild<engine::Panel>("Pill", engine::PanelStyle{Color::Rgb(93, 64, 55, 215),
                                                                  Color::Rgb(62, 39, 35, 215),
                                                                  48,
                                                                  Color::Rgb(255, 224, 178),
                                                                  4,
                                                                  0,
                                                                  Color::Clear(),
                                                                  Color{0, 0, 0, 0.25f},
                                                                  {0, 8},
                                                                  8,
                                                                  0.1f});
  pill->SetSize({230, 86});
  pill->SetPosition({15, 0});
  auto* icon = AddChild<StarIcon>("StarIcon");
  icon->SetSize({100, 100});
  icon->SetPosition({-95, -2});
  textStar = pill->AddChild<engine::Label>("Text", "0", 56);
  textStar->SetBold(true);
  textStar->SetOutline(4, Color::Rgb(90, 60, 10, 220));
  textStar->SetSize({150, 80});
  textStar->SetPosition({20, 0});
}

void StarText::OnCreated() {
  if (isAutoText)
    services_.player->AddEvent(
        PlayerDataManager::EventType::Star_Change, [this] { Sync(); }, Owner());
}

// Refreshes at each enabling, so the number is current even when isAutoText is off and no event
// updates it.
void StarText::OnEnabled() {
  Sync();
}

// Held stars are owned but not shown yet: 25 stars with 3 held read 22. The floor of 0 covers
// holding more than the player has.
void StarText::Sync() {
  textStar->SetText(FormatMoney(std::max(0, services_.player->GetStarAmount() - held_)));
}

// `held` is the new total still held back, not a change: going from 3 to 2 means one star has
// landed. Raising it lowers the number without a bounce.
void StarText::Hold(int held) {
  // Compared before held_ is overwritten, as the old total is needed to tell a landing from a new
  // hold.
  const bool landed = held < held_;
  held_ = std::max(0, held);
  Sync();
  if (landed) {
    // A star has come in: the counter gives a little bounce.
    textStar->KillTweens();
    textStar->SetScale(1.2f);
    textStar->ScaleTo({1, 1}, 0.25, engine::Ease::OutBack);
  }
}

}  // namespace croptangle::lobby
