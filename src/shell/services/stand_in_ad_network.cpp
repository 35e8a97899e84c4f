// The stand-in advertisement: the screen, its countdown and close button, and the two flags the ad manager
// reads once a frame.
#include "shell/services/stand_in_ad_network.h"

#include <cmath>

#include "design_data/localizing_string_manager.h"
#include "design_data/text_key.h"
#include "engine/engine.h"
#include "engine/panel.h"
#include "shell/services/popup_frame.h"

namespace croptangle::shell {
namespace {

using engine::Color;

// The advertisement's backdrop; it takes every touch.
class AdBackdrop final : public engine::Node {
 public:
  AdBackdrop() : Node("AdBackdrop") { SetRaycastTarget(true); }
  void Draw(engine::Renderer& r) override {
    engine::PanelStyle s;
    s.fill = Color::Rgb(255, 183, 77);
    s.fillBottom = Color::Rgb(229, 115, 115);
    // Square corners and no shadow let the backdrop fill the screen to its edges.
    s.radius = 0;
    s.shadow = Color::Clear();
    s.gloss = 0;
    engine::DrawPanel(r, LocalRect(), s);
  }
};

// Adds a centred line of text at height y from the top; longer translations shrink to the 960
// width instead of running over it.
engine::Label* AdLabel(engine::Node& parent, std::string name, std::string text, float y, float size,
                       const Color& color) {
  auto* l = parent.AddChild<engine::Label>(std::move(name), std::move(text), size);
  l->SetAlignment({0.5f, 0});
  l->SetSize({960, size * 1.6f});
  l->SetPosition({0, y});
  l->SetColor(color);
  l->SetBold(true);
  l->SetShrinkToFit(true);
  return l;
}

std::string WithParam(std::string text, long long value) {
  // Only the first "{0}" is replaced, and a text without one comes back unchanged: "A {0} B" with
  // 3 gives "A 3 B".
  if (const std::size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(value));
  return text;
}

}  // namespace

// The engine is kept by reference and must outlive this object. The texts may be null; labels then
// show the bare keys.
StandInAdNetwork::StandInAdNetwork(engine::Engine& engine, const design_data::LocalizingStringManager* texts,
                                   Settings settings)
    : engine_(engine), texts_(texts), settings_(settings) {}

StandInAdNetwork::~StandInAdNetwork() {
  // The scene tree owns the canvas and may have freed it already, so the lifetime reference is
  // asked before the pointer is used.
  if (root_ && rootLife_.Alive()) root_->Destroy();
}

std::string StandInAdNetwork::Text(std::string_view key) const {
  return texts_ ? texts_->GetLangValue(key) : std::string(key);
}

bool StandInAdNetwork::ShowInterstitial() {
  // One advertisement at a time: root_ stays set while one is open, and a second request is
  // refused without touching the flags.
  if (!settings_.loaded || root_) return false;
  isAdWatchEnd_ = false;
  Show(false);
  return true;
}

bool StandInAdNetwork::ShowRewardAd() {
  if (!settings_.loaded || root_) return false;
  isAdWatchEnd_ = false;
  isRewardComplete_ = false;
  Show(true);
  return true;
}

bool StandInAdNetwork::IsRewardAdWatchingComplete() {
  // Reading a completed ad consumes it: both flags are cleared, so the reward is reported once.
  // Until both are set, nothing is changed.
  if (!(isAdWatchEnd_ && isRewardComplete_)) return false;
  isAdWatchEnd_ = false;
  isRewardComplete_ = false;
  return true;
}

bool StandInAdNetwork::IsInterstitialWatchingComplete() {
  // For an interstitial this flag is raised by Close alone, since Update raises it only for
  // rewarded ads.
  if (!isAdWatchEnd_) return false;
  isAdWatchEnd_ = false;
  return true;
}

void StandInAdNetwork::Show(bool rewarded) {
  ++shown_;
  rewarded_ = rewarded;
  earned_ = false;
  left_ = rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
  root_ = engine_.Root().AddChild<engine::Canvas>("Advertisement", kSortingOrder);
  root_->StretchToParent();
  // Taken right after creation, this reference tells later whether the canvas still exists.
  rootLife_ = root_->Owner();
  root_->AddChild<AdBackdrop>()->StretchToParent();
  const Color white = Color::White();
  AdLabel(*root_, "txtAdTitle", Text(design_data::TextKey("Popup_Ads_Title")), 120, 54, white);
  AdLabel(*root_, "txtAdPicture", "\U0001F33D\U0001F69C\U0001F33B", 480, 260, white);
  AdLabel(*root_, "txtAdSlogan", "Farm Friends Harvest Festival", 880, 80, white);
  AdLabel(*root_, "txtAdNote", Text(design_data::TextKey("Popup_Ads_Note")), 1000, 42, Color{1, 1, 1, 0.85f});
  countdown_ = AdLabel(*root_, "txtAdCountdown", "", 1640, 56, white);
  close_ = root_->AddChild<engine::Button>("btnAdClose", ButtonStyle(ButtonTone::Neutral));
  close_->SetAlignment({1, 0});
  close_->SetSize({120, 120});
  close_->SetPosition({-40, 100});
  close_->Style().radius = 60;
  close_->SetLabel("\u2715", 64)->SetBold(true);
  close_->SetOnClick([this] { Close(); });
  // Sets the countdown text and hides the close button at once, without waiting for the first
  // Update.
  RefreshCountdown();
}

void StandInAdNetwork::RefreshCountdown() {
  if (!root_) return;
  // Rounding up keeps the display from reaching 0 early: 2.1 seconds left shows 3, and 0.2 shows
  // 1. The close button appears only when the time is really used up.
  const long long seconds = static_cast<long long>(std::ceil(std::max(0.0, left_)));
  close_->SetActive(left_ <= 0);
  if (left_ > 0) {
    countdown_->SetText(WithParam(Text(rewarded_ ? design_data::TextKey("Popup_Ads_Reward_In")
                                                 : design_data::TextKey("Popup_Ads_Close_In")),
                                  seconds));
  } else {
    countdown_->SetText(rewarded_ ? Text(design_data::TextKey("Popup_Ads_Reward_Earned")) : "");
  }
}

void StandInAdNetwork::Update(double dt) {
  if (!root_) return;
  if (!rootLife_.Alive()) {  // the scene tree went away under it
    root_ = nullptr;
    return;
  }
  left_ -= dt;
  // A rewarded ad is earned once, when its countdown ends, before it is closed (as a platform notifies).
  if (rewarded_ && !earned_ && left_ <= 0) {
    // The latch is needed because the ad stays open with left_ below zero. Without it, every
    // further frame would raise the flags again after the ad manager had read and cleared them,
    // and the reward would be reported repeatedly.
    earned_ = true;
    isRewardComplete_ = true;
    isAdWatchEnd_ = true;
  }
  RefreshCountdown();
}

void StandInAdNetwork::Close() {
  if (root_ && rootLife_.Alive()) root_->Destroy();
  // Clearing the pointer makes Showing() false and lets the next ad be shown.
  root_ = nullptr;
  rootLife_ = {};
  isAdWatchEnd_ = true;
}

}  // namespace croptangle::shell
