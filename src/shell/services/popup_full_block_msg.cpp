// The tray-full message's timing and its hand-over to the fail popup.
#include "shell/services/popup_full_block_msg.h"

#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::shell {

PopupFullBlockMsg::PopupFullBlockMsg() {
  // The message comes with the tray and must not be dismissed before the fail popup takes over.
  useBackBlockClose = false;
  canBackButtonClose = false;
}

void PopupFullBlockMsg::OnCreate() {
  engine::Timeline idle;
  idle.SetLength(0);
  animator_.AddState("Idle", std::move(idle));
  engine::Timeline msg;
  // The banner pops in over the dimmed board and then holds.
  msg.Track(
      0, 0.35, [this](double t) { bannerScale_ = static_cast<float>(t); }, engine::Ease::OutBack);
  msg.SetLength(kShowSeconds);
  animator_.AddState("OnMsg", std::move(msg));
}

void PopupFullBlockMsg::OnPopupOpen() {
  gainedCoins_ = 0;
  animator_.Play("OnMsg");
  if (auto* sound = Manager().Services().sound) sound->PlaySFX(E_SFX::sk_crt_block_full_alert);
  auto& scheduler = Manager().Services().scheduler;
  scheduler.EveryFrame([this](double dt) { animator_.Update(dt); }, OpeningLifetime(),
                       engine::TimeKind::Unscaled);
  scheduler.After(
      kShowSeconds, [this] { ShowFail(); }, OpeningLifetime());
}

void PopupFullBlockMsg::ShowFail() {
  const int coins = gainedCoins_;
  OnPopupClose();
  Popup* fail = Manager().Open(E_Popup::PopupInGameFail);
  if (auto* receiver = dynamic_cast<GainedCoinsReceiver*>(fail)) receiver->SetGainedCoins(coins);
}

}  // namespace croptangle::shell
