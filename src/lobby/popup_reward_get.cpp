// The reward popup and its reward views.
#include "lobby/popup_reward_get.h"

#include "design_data/text_key.h"
#include "engine/panel.h"
#include "lobby/currency_ui.h"
#include "lobby/lobby_art.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

// Shows a list of rewards as a grid of at most eight cards and sends coins to the coin counter.
// BuildContent creates the cards once, hidden; SetPopup then merges a list, fills and centres as
// many cards as it needs and switches the others off. The opening hooks read those active flags,
// so SetPopup has to run after BuildContent and before the opening animation. The coin counter is
// asked for through a callback at each use, and an unset callback or a null counter just leaves
// the coins out.
RewardItemInPopUp::RewardItemInPopUp(const LobbyServices& services)
    : Node("RewardItemInPopUp"), services_(services) {
  SetSize({180, 240});
  auto* card = AddChild<engine::Panel>("Card");
  card->SetSize({170, 230});
  card->Style().fill = Color::Rgb(255, 248, 225);
  card->Style().fillBottom = Color::Rgb(255, 224, 178);
  card->Style().radius = 28;
  card->Style().depth = 6;
  iconReward = AddChild<engine::Label>("Icon", "", 90);
  iconReward->SetSize({150, 110});
  iconReward->SetPosition({0, -40});
  txtRewardType = AddChild<engine::Label>("Name", "", 30);
  txtRewardType->SetSize({160, 44});
  txtRewardType->SetPosition({0, 36});
  txtRewardType->SetColor(Color::Rgb(121, 85, 72));
  txtRewardType->SetShrinkToFit(true);
  txtAmount = AddChild<engine::Label>("Amount", "", 44);
  txtAmount->SetSize({160, 54});
  txtAmount->SetPosition({0, 82});
  txtAmount->SetBold(true);
  txtAmount->SetColor(Color::Rgb(93, 64, 55));
}

// The flag is ignored here. Language and name are looked up on each call, so a card that is filled
// again follows the current language.
void RewardItemInPopUp::SetData(const RewardData& reward, bool) {
  reward_ = reward;
  iconReward->SetText(RewardEmoji(RewardPictureName(reward.type)));
  txtRewardType->SetLanguage(services_.Language());
  txtRewardType->SetText(services_.Text(RewardNameKey(reward.type)));
  txtAmount->SetText(RewardAmountText(reward));
}

PopupRewardGet::PopupRewardGet(std::shared_ptr<const LobbyServices> services)
    : services_(std::move(services)) {
  titleKey = design_data::TextKey("Popup_RewardGet_Title");
}

void PopupRewardGet::BuildContent(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  const Vec2 size = frame.BodySize();
  for (int i = 0; i < maxRewardUICount; ++i) {
    // The card keeps a plain reference to the services, which stays valid because the popup holds
    // the shared pointer.
    auto* item = body.AddChild<RewardItemInPopUp>(*services_);
    item->SetAnchor({0, 0});
    const int row = i / 4, col = i % 4;
    // These slots are provisional, as SetPopup moves each card it shows. Column 0 lies 1.5 * 196 =
    // 294 left of the centre.
    item->SetPosition(
        {size.x / 2 + (static_cast<float>(col) - 1.5f) * 196.0f, 150.0f + static_cast<float>(row) * 260.0f});
    item->SetActive(false);
    rewardUIList.push_back(item);
  }
  frame.AddButton(design_data::TextKey("UI_Common_Collect"), shell::ButtonTone::Primary,
                  [this] { OnPopupClose(); });
}

void PopupRewardGet::SetPopup(const RewardData& reward) {
  SetPopup(std::vector<RewardData>{reward});
}

void PopupRewardGet::SetPopup(const std::vector<RewardData>& list) {
  rewards = MergeRewards(list);
  // Merged entries beyond the number of cards stay in Rewards() but are not displayed.
  const std::size_t shown = std::min(rewards.size(), rewardUIList.size());
  // One or two rows, centred on the number shown in each.
  const Vec2 size = Frame().BodySize();
  for (std::size_t i = 0; i < rewardUIList.size(); ++i) {
    RewardItemInPopUp* item = rewardUIList[i];
    item->SetActive(i < shown);
    // Leaving here keeps rewards[i] in range and stops the unsigned shown - row * 4 below from
    // wrapping.
    if (i >= shown) continue;
    item->SetData(rewards[i], true);
    // With six rewards, card 5 is in row 1, which holds min(4, 6 - 4) = 2 cards. Its col is 1 -
    // 0.5 = 0.5, so it sits 98 right of the centre and, with two rows, 0.5 * 260 = 130 below the
    // middle.
    const std::size_t row = i / 4, inRow = std::min<std::size_t>(4, shown - row * 4);
    const float col = static_cast<float>(i % 4) - (static_cast<float>(inRow) - 1) / 2.0f;
    const float rows = shown > 4 ? 2.0f : 1.0f;
    item->SetPosition(
        {size.x / 2 + col * 196.0f, size.y / 2 + (static_cast<float>(row) - (rows - 1) / 2.0f) * 260.0f});
  }
}

void PopupRewardGet::OnOpenAnimationStart() {
  // The sparkle of each reward restarts with every opening.
  for (auto* item : rewardUIList) {
    if (!item->ActiveSelf()) continue;
    item->iconReward->SetScale(0.3f);
    item->iconReward->ScaleTo({1, 1}, 0.35, engine::Ease::OutBack);
  }
}

void PopupRewardGet::PlayOpenSound() {
  services_->PlaySfx(shell::E_SFX::sk_crt_common_popup_reward);
}

void PopupRewardGet::SetUILayer() {
  if (CoinMainUI* coins = coinCounter ? coinCounter() : nullptr) coins->SetLayer(true);
}

void PopupRewardGet::OnOpenAnimationEnd() {
  CoinMainUI* coins = coinCounter ? coinCounter() : nullptr;
  if (!coins) return;
  for (auto* item : rewardUIList) {
    // Merging leaves at most one Coin card, so the effect plays at most once per opening, with the
    // summed amount.
    if (!item->ActiveSelf() || item->Data().type != RewardType::Coin) continue;
    const Vec2 at = item->iconReward->LocalToWorld(item->iconReward->Size() * 0.5f);
    // After a first clear the lobby has slid the counter off screen; it comes back to take the coins.
    coins->CoinUIMoveIn();
    coins->PlayEffect(item->Data().amount, DesignToViewport(at), 0);
  }
}

void RegisterRewardPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                         std::function<CoinMainUI*()> coinCounter) {
  // The factory holds its own copies of the services pointer and the callback; each popup gets the
  // callback before it is handed out, so the hooks find it set.
  popups.SetTemplate(shell::E_Popup::PopupRewardGet, {[services, coinCounter] {
                                                        auto p = std::make_unique<PopupRewardGet>(services);
                                                        p->coinCounter = coinCounter;
                                                        return p;
                                                      },
                                                      {940, 900}});
}

}  // namespace croptangle::lobby
