// The star pass gauge.
#include "lobby/meta/ui_star_pass_gage.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// A small five-pointed star, drawn as two triangles fanned from the centre.
class FlyingStar : public engine::Node {
 public:
  FlyingStar() : Node("FlyingStar") { SetSize({60, 60}); }
  void Draw(engine::Renderer& r) override {
    r.FillCircle({30, 30}, 26, Color::Rgb(255, 213, 79));
    r.StrokeCircle({30, 30}, 26, 4, Color::Rgb(255, 160, 0));
  }
};

}  // namespace

UIStarPassGageLobbyTop::UIStarPassGageLobbyTop(StarPassServices services)
    : Button("StarPassGage"), services_(std::move(services)) {
  SetSize({560, 110});
  Style().fill = Color::Clear();
  txtStarAmount = AddChild<engine::Label>("Amount", "", 44);
  txtStarAmount->StretchToParent();
  txtStarAmount->SetOutline(4, Color::Rgb(62, 39, 35));
  toolTip = AddChild<engine::Label>("ToolTip", "", 36);
  toolTip->SetSize({560, 80});
  toolTip->SetPosition({0, 110});
  goRewardAlertEffect = AddChild<engine::Node>("RewardAlert");
  starPassRewardAnimation = AddChild<engine::Node>("RewardAnimation");
  toolTip->SetActive(false);
  goRewardAlertEffect->SetActive(false);
  starPassRewardAnimation->SetActive(false);
  SetOnClick([this] {
    const SpecStarPass* tier = CurrentStarPassTier(services_.tiers, services_.player);
    if (tier == nullptr || services_.player.GetStarAmount() >= tier->goalAmount) return;
    if (services_.playSfx) services_.playSfx(shell::E_SFX::kw_ui_click);
    toolTip->SetActive(!toolTip->ActiveSelf());
  });
}

void UIStarPassGageLobbyTop::OnCreated() {
  SetData();
}

void UIStarPassGageLobbyTop::SetData() {
  ShowGauge(MakeStarPassGauge(services_.tiers, services_.player));
}

void UIStarPassGageLobbyTop::ShowGauge(const StarPassGauge& g) {
  gauge_ = g;
  SetActive(!g.hidden);
  txtStarAmount->SetText(StarPassGaugeText(g));
  goRewardAlertEffect->SetActive(g.value >= g.maximum);
}

void UIStarPassGageLobbyTop::OnStart(bool isFirstSession) {
  _farkGainStartCountForEffect =
      services_.player.LastPlayeedLevel() > 0 ? services_.player.LastGainStar() : 0;
  SetData();
  if (isFirstSession && !gauge_.hidden) CheckSuccess();
}

void UIStarPassGageLobbyTop::PlayStarObtainEffect(Vec2 ballWorld, int gainStar,
                                                  std::function<void()> complete) {
  _onComplete = std::move(complete);
  if (gauge_.hidden || GetEngine() == nullptr) {
    _farkGainStartCountForEffect = 0;
    if (gauge_.hidden) {
      Continue();
      return;
    }
    SetData();
    CheckSuccess();
    return;
  }
  ShowGauge(MakeStarPassGauge(services_.tiers, services_.player, _farkGainStartCountForEffect));
  const int stars = std::max(0, gainStar);
  const Vec2 landing = LocalToWorld(Size() * 0.5f);
  for (int i = 0; i < stars; ++i) {
    After(0.7 + kStarMoveInterval * i, [this, ballWorld, landing] {
      auto* star = GetEngine()->Root().AddChild<FlyingStar>();
      star->SetAnchor({0, 0});
      star->SetPosition(ballWorld);
      star->ScaleTo({1.5f, 1.5f}, kStarMoveTweenDuration);
      star->PathTo({ballWorld, {ballWorld.x - 100, landing.y + 250}, landing}, kStarMoveTweenDuration, true,
                   engine::Ease::OutSine)
          .OnComplete([this, star, gauge = Owner()] {
            // The star flies on the root, across every layer, so a scene change may end the gauge while
            // the star is still in the air.
            star->Destroy();
            if (!gauge.Alive()) return;
            _farkGainStartCountForEffect = std::max(0, _farkGainStartCountForEffect - 1);
            ShowGauge(MakeStarPassGauge(services_.tiers, services_.player, _farkGainStartCountForEffect));
          });
    });
  }
  After(0.7 + kStarMoveInterval * stars + kStarMoveTweenDuration, [this] {
    _farkGainStartCountForEffect = 0;
    SetData();
    CheckSuccess();
  });
}

void UIStarPassGageLobbyTop::CheckSuccess() {
  const SpecStarPass* tier = CurrentStarPassTier(services_.tiers, services_.player);
  const bool reached = tier != nullptr && !gauge_.hidden && gauge_.value >= gauge_.maximum;
  auto later = [this](double seconds, std::function<void()> fn) {
    if (GetEngine() != nullptr) {
      After(seconds, std::move(fn));
    } else {
      fn();
    }
  };
  if (!reached) {
    goRewardAlertEffect->SetActive(false);
    later(0.8, [this] { Continue(); });
    return;
  }
  goRewardAlertEffect->SetActive(true);
  const int tierID = tier->id;
  later(1.2, [this, tierID, later] {
    if (services_.playSfx) services_.playSfx(shell::E_SFX::kw_lobby_harvest_new_crop_popup);
    starPassRewardAnimation->SetActive(true);
    later(0.66 + 1.8, [this, tierID] {
      starPassRewardAnimation->SetActive(false);
      if (services_.playSfx) services_.playSfx(shell::E_SFX::sk_crt_roulette_get_star);
      const SpecStarPass* t = nullptr;
      for (const auto& candidate : services_.tiers)
        if (candidate.id == tierID) t = &candidate;
      const bool collected =
          t && CollectStarPassTier(*t, services_.player, services_.server, services_.analytics, [this] {
            Continue();
            SetData();
          });
      if (!collected) Continue();
    });
  });
}

void UIStarPassGageLobbyTop::Continue() {
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done();
}

void UIStarPassGageLobbyTop::Draw(engine::Renderer& r) {
  const Vec2 s = Size();
  const engine::Rect track{0, 20, s.x, s.y - 40};
  r.FillRoundedRect(track, track.h / 2, Color::Rgb(62, 39, 35));
  const float fill =
      gauge_.maximum > 0
          ? std::clamp(static_cast<float>(gauge_.value) / static_cast<float>(gauge_.maximum), 0.f, 1.f)
          : 0.f;
  if (fill > 0)
    r.FillRoundedRect({track.x, track.y, track.w * fill, track.h}, track.h / 2, Color::Rgb(255, 193, 7));
  if (goRewardAlertEffect->ActiveSelf())
    r.StrokeRoundedRect(track, track.h / 2, 8, Color::Rgb(255, 241, 118));
  r.FillCircle({s.x - 10, s.y / 2}, 46, Color::Rgb(255, 213, 79));
}

}  // namespace croptangle::lobby
