// The coin and star counters, the coin count-up and the flying coins.
#include "lobby/currency_ui.h"

#include <algorithm>

#include "engine/engine.h"
#include "lobby/betting_rules.h"
#include "lobby/level_ball.h"
#include "lobby/reward_rules.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;
using player::PlayerDataManager;

int GainStarMessageWithLevelBall::Level() const {
  return currentLevelBall ? currentLevelBall->Level() : 0;
}

Vec2 ViewportToDesign(Vec2 v) {
  return {v.x * 1080.0f, (1.0f - v.y) * 1920.0f};
}

Vec2 DesignToViewport(Vec2 d) {
  return {d.x / 1080.0f, 1.0f - d.y / 1920.0f};
}

// ---- coin text ----

CoinText::CoinText(const LobbyServices& services) : Label("CoinText", "0", 58), services_(services) {
  SetBold(true);
  SetOutline(4, Color::Rgb(90, 60, 10, 220));
  SetAlign(engine::TextAlign::Left);
}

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
  for (int i = 0; i < coinEffectMaxCount; ++i) {
    auto* coin = flyLayer_->AddChild<CoinIcon>("FlyingCoin");
    coin->SetAnchor({0, 0});
    coin->SetSize({72, 72});
    coin->SetActive(false);
    pool_.push_back(coin);
  }
}

void CoinMainUI::OnCreated() {
  SyncText();
}

void CoinMainUI::SyncText() {
  coinText->SyncText();
}

void CoinMainUI::SetCoinCount(long long coin) {
  coinText->SetText(FormatMoney(coin));
}

long long CoinMainUI::ShownCoins() const {
  std::string digits;
  for (char c : coinText->Text()) {
    if ((c >= '0' && c <= '9') || c == '-') digits += c;
  }
  return digits.empty() ? 0 : std::stoll(digits);
}

int CoinMainUI::FlyingCoinCount() const {
  return static_cast<int>(
      std::count_if(pool_.begin(), pool_.end(), [](const CoinIcon* c) { return c->ActiveSelf(); }));
}

void CoinMainUI::AddCoinOnlyUpdateDisplay(int amount) {
  SetCoinCount(ShownCoins() + amount);
  coinEffectTarget->SetScale(1.25f);
  coinEffectTarget->ScaleTo({1, 1}, 0.25, engine::Ease::OutBack);
  services_.PlaySfx(shell::E_SFX::kw_coin_count_loop);
}

void CoinMainUI::PlayEffect(int coinCount, Vec2 startViewport, double delay) {
  SetActiveUI(true);
  countUp_.Kill();
  const long long real = services_.player->GetCoinAmount();
  SetCoinCount(real - coinCount);
  countUp_ = CountUp(real - coinCount, real, 0.5, [this](std::int64_t v) { SetCoinCount(v); }).SetDelay(1.0);

  // The flights are planned in viewport units (y up) and flown in the fly layer's own units.
  const Vec2 targetDesign = coinEffectTarget->LocalToWorld(coinEffectTarget->Size() * 0.5f);
  auto flights = PlanCoinFlights(coinCount, startViewport, DesignToViewport(targetDesign), delay, random_);
  if (flights.empty()) return;
  isPlayingAnimation = true;
  SetLayer(true);
  remainCoinEffectCount = static_cast<int>(flights.size());
  for (std::size_t i = 0; i < flights.size(); ++i) {
    CoinIcon* coin = pool_[i];
    const CoinFlight f = flights[i];
    auto toLocal = [this](Vec2 viewport) { return flyLayer_->WorldToLocal(ViewportToDesign(viewport)); };
    coin->KillTweens();
    coin->SetActive(false);
    coin->SetPivot({0.5f, 0.5f});
    timers_.push_back(After(f.delay, [this, coin, f, toLocal] {
      coin->SetActive(true);
      coin->SetScale(1);
      coin->SetPosition(toLocal(f.start));
      coin->CurveTo(toLocal(f.control), toLocal(f.end), kCoinFlightSeconds, engine::Ease::InCubic)
          .OnComplete([this, coin] {
            services_.PlaySfx(shell::E_SFX::kw_coin_count_loop);
            coinEffectTarget->SetScale(1.2f);
            coinEffectTarget->ScaleTo({1, 1}, 0.2, engine::Ease::OutBack);
            coin->After(0.5, [coin] { coin->SetActive(false); });
            if (--remainCoinEffectCount == 0) {
              After(1.0, [this] {
                isPlayingAnimation = false;
                ResetLayer();
              });
            }
          });
    }));
  }
}

void CoinMainUI::ResetLayer() {
  // Back to what the screen wants: over the popups while one is open, else with the scene.
  const bool overPopups = services_.popups && services_.popups->GetOpendPopupCount() > 0;
  SetLayer(overPopups);
}

void CoinMainUI::SetLayer(bool isOverlap) {
  if (isPlayingAnimation && !isOverlap) return;
  coinCanvas->SetActive(true);
  coinCanvas->SetSortingOrder(isOverlap && services_.popups ? services_.popups->OverPopupSortingOrder(0) : 0);
}

void CoinMainUI::HideLayer() {
  if (isPlayingAnimation) return;
  coinCanvas->SetActive(false);
}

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

void StarText::OnEnabled() {
  Sync();
}

void StarText::Sync() {
  textStar->SetText(FormatMoney(services_.player->GetStarAmount()));
}

}  // namespace croptangle::lobby
