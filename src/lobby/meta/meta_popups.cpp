// The crop-complete, pick-game, new-crop and harvest popups.
#include "lobby/meta/meta_popups.h"

#include <random>

#include "lobby/meta/meta_messages.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

std::string FillFirst(std::string text, const std::string& value) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
  return text;
}

engine::Label* BodyLabel(shell::PopupFrame& frame, const char* name, float size, Vec2 at) {
  auto* label = frame.Body().AddChild<engine::Label>(name, "", size);
  label->SetAnchor({0, 0});
  label->SetSize({frame.BodySize().x, size * 1.6f});
  label->SetPosition(at);
  label->SetLanguage(frame.Language());
  return label;
}

}  // namespace

std::string MoneyText(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return negative ? "-" + digits : digits;
}

// ---- crop complete ----------------------------------------------------------------------------------------

PopupStarBoxCropComplete::PopupStarBoxCropComplete() {
  titleKey = "Popup_StarBox_CropComplete_Title";
  canBackButtonClose = false;
  useBackBlockClose = false;
}

void PopupStarBoxCropComplete::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  txtStar = BodyLabel(frame, "Star", 72, {0, 20});
  for (int i = 0; i < 4; ++i) {
    auto* basket = frame.Body().AddChild<engine::Panel>("Basket" + std::to_string(i + 1));
    basket->SetSize({180.0f + 30.0f * static_cast<float>(i), 140.0f + 20.0f * static_cast<float>(i)});
    basket->SetPosition({0, 0});
    basket->Style().fill = Color::Rgb(161 + 20 * i, 110 + 10 * i, 60);
    goBaskets.push_back(basket);
  }
  txtDesc = BodyLabel(frame, "Desc", 44, {0, body.y - 110});
  txtDesc->SetWrap(true);
  btnPickCrops =
      frame.AddButton("UI_Common_Start", shell::ButtonTone::Primary, [this] { OnPopupClose(); });
}

void PopupStarBoxCropComplete::SetData(const SpecStarBox& box, int boxLevel, int starBoxStar) {
  txtStar->SetText(std::to_string(starBoxStar));
  txtDesc->SetText(
      FillFirst(Text("Popup_Lobby_PickGame_Desc"), std::to_string(box.GetPickCountByBoxLevel(boxLevel))));
  for (std::size_t i = 0; i < goBaskets.size(); ++i)
    goBaskets[i]->SetActive(static_cast<int>(i) == boxLevel - 1);
}

int PopupStarBoxCropComplete::ShownBasket() const {
  for (std::size_t i = 0; i < goBaskets.size(); ++i)
    if (goBaskets[i]->ActiveSelf()) return static_cast<int>(i);
  return -1;
}

// ---- pick game --------------------------------------------------------------------------------------------

PopupPickGame::PopupPickGame(MetaPopupContext& context)
    : context_(context),
      session_(MakePickGameRandom(context.seed ? context.seed() : std::random_device{}())) {
  titleKey = "Popup_PickGame_Title";
  // The rewards are granted by collecting; the game cannot be left before that.
  canBackButtonClose = false;
  useBackBlockClose = false;
}

void PopupPickGame::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  const float cell = body.x / 3;
  for (int i = 0; i < kItemCount; ++i) {
    const Vec2 at{cell * static_cast<float>(i % 3) + cell / 2, 120.0f + 230.0f * static_cast<float>(i / 3)};
    auto* reward = frame.Body().AddChild<engine::Label>("Reward" + std::to_string(i), "", 40);
    reward->SetSize({cell - 20, 180});
    reward->SetPosition(at - body * 0.5f);
    reward->SetWrap(true);
    uiRewardItems.push_back(reward);
    auto* item = frame.Body().AddChild<engine::Button>("Pick" + std::to_string(i));
    item->SetSize({cell - 30, 200});
    item->SetPosition(at - body * 0.5f);
    item->Style().fill = Color::Rgb(255, 224, 178);
    item->SetClickGuard(frame.Guard());
    item->SetOnClick([this, i] { TapItem(i); });
    auto* crop = item->AddChild<Crop>(CropsType::None);
    uiPickItems.push_back(item);
    pickCrops_.push_back(crop);
  }
  basket = frame.Body().AddChild<engine::Panel>("Basket");
  basket->SetSize({420, 150});
  basket->SetPosition({0, body.y / 2 - 190});
  static_cast<engine::Panel*>(basket)->Style().fill = Color::Rgb(188, 128, 70);
  for (int i = 0; i <= kPickGameMaxPickCount; ++i) {
    auto* slot = basket->AddChild<Crop>(CropsType::None);
    slot->SetPosition({-160.0f + 40.0f * static_cast<float>(i), -30});
    slot->SetScale(0.6f);
    goInBasket.push_back(slot);
  }
  txtPickCount = BodyLabel(frame, "PickCount", 56, {0, body.y - 90});
  btnCollect = frame.AddButton("Popup_PickGame_Collect", shell::ButtonTone::Primary,
                               [this] { OnClickCollect(); });
}

void PopupPickGame::SetData(const design_data::SpecPickGame& data, CropsType cropType, int pickCount,
                            int boxLevel, int boxID) {
  finished_ = false;
  btnCollect->SetInteractable(true);
  btnCollect->SetActive(false);
  for (auto* r : uiRewardItems) r->SetActive(false);
  for (auto* p : uiPickItems) p->SetActive(true);
  for (auto* b : goInBasket) {
    b->SetActive(false);
    b->SetData(cropType, kCropMaxCrowPhase);
  }
  for (auto* c : pickCrops_) c->SetData(cropType, kCropMaxCrowPhase);
  session_.SetData(data, cropType, pickCount, boxLevel, kItemCount, boxID);
  txtPickCount->SetText(std::to_string(session_.PickCount()));
  btnCollect->SetActive(session_.CanCollect());
  Frame().LayoutButtons();
}

void PopupPickGame::ShowReward(int view, const RewardData& reward, bool picked) {
  engine::Label* label = uiRewardItems[static_cast<std::size_t>(view)];
  label->SetText(Text("Reward_" + std::string(design_data::RewardTypeName(reward.type))) + "\n" +
                 (reward.type == RewardType::NoAds ? std::string() : MoneyText(reward.amount)));
  label->SetActive(true);
  label->SetAlpha(picked ? 1.0f : 0.5f);
}

void PopupPickGame::TapItem(int item) {
  const int slotsBefore = static_cast<int>(session_.Results().size());
  auto pick = session_.TapItem(item);
  if (!pick) return;
  engine::Button* button = uiPickItems[static_cast<std::size_t>(item)];
  button->SetActive(false);
  // A copy of the crop jumps into the basket; the slot picture shows when it lands.
  Crop* slot = goInBasket[static_cast<std::size_t>(pick->basketSlot)];
  if (button->GetEngine() != nullptr) {
    auto* copy = basket->Parent()->AddChild<Crop>(session_.Crop());
    copy->SetData(session_.Crop(), kCropMaxCrowPhase);
    copy->SetPosition(button->Position());
    const Vec2 target = basket->Position() + slot->Position();
    const float height = std::min(std::abs(target.y - copy->Position().y), 300.0f);
    const double duration = std::min(height * 0.005, 0.7);
    copy->JumpTo(target, height, 1, std::max(duration, 0.2), engine::Ease::InOutSine)
        .OnComplete([this, copy, slot] {
          slot->SetActive(true);
          basket->ScaleTo({0.97f, 0.97f}, 0.2).OnComplete([this] { basket->ScaleTo({1, 1}, 0.2); });
          copy->Destroy();
        });
  } else {
    slot->SetActive(true);
  }
  (void)slotsBefore;
  ShowReward(item, pick->reward, true);
  btnCollect->SetActive(session_.CanCollect());
  Frame().LayoutButtons();
  txtPickCount->SetText(std::to_string(session_.PickCount()));
  if (context_.playSfx) context_.playSfx(shell::E_SFX::kw_ui_click);
}

void PopupPickGame::OnClickCollect() {
  if (!session_.CanCollect()) return;
  btnCollect->SetInteractable(false);
  for (const auto& reveal : session_.Collect()) {
    uiPickItems[static_cast<std::size_t>(reveal.viewIndex)]->SetActive(false);
    ShowReward(reveal.viewIndex, reveal.reward, false);
  }
  // The picked rewards fly to the collect button one after another, then the popup closes.
  const auto& picked = session_.PickedViews();
  engine::Scheduler& scheduler = Manager().Services().scheduler;
  double at = 0;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    engine::Label* view = uiRewardItems[static_cast<std::size_t>(picked[i])];
    if (i > 0) at += 0.3;
    if (view->GetEngine() != nullptr)
      scheduler.After(
          at, [view] { view->FadeTo(0, 0.5).SetUnscaled(); }, OpeningLifetime(), engine::TimeKind::Unscaled);
  }
  scheduler.After(
      at + 0.5 + 0.7, [this] { Finish(); }, OpeningLifetime(), engine::TimeKind::Unscaled);
}

void PopupPickGame::Finish() {
  if (finished_) return;
  finished_ = true;
  const std::vector<RewardData> rewards = session_.Results();
  const int historyID = session_.HistoryID();
  // Closing first runs the star box's next step (the new-crop popup); the reward popup then opens above it.
  OnPopupClose();
  GrantPickGameRewards(context_.player, context_.server, historyID, rewards);
}

// ---- new crop ---------------------------------------------------------------------------------------------

PopupNewCrop::PopupNewCrop(MetaPopupContext& context) : context_(context) {
  titleKey = "Popup_NewCrop_Title";
}

void PopupNewCrop::BuildContent(shell::PopupFrame& frame) {
  iconCrop = frame.Body().AddChild<Crop>(CropsType::None);
  iconCrop->SetScale(2.2f);
  iconCrop->SetPosition({0, -80});
  txtDesc = BodyLabel(frame, "Desc", 44, {0, frame.BodySize().y - 130});
  txtDesc->SetWrap(true);
  frame.AddButton("UI_Common_OK", shell::ButtonTone::Primary, [this] { OnPopupClose(); });
}

void PopupNewCrop::SetCrop(CropsType type) {
  crop_ = type;
  iconCrop->SetData(type, kCropMaxCrowPhase);
  txtDesc->SetText(FillFirst(Text("Popup_Lobby_PickGame_Result_Desc"), Text(CropsTypeName(type))));
  if (type == CropsType::Pumpkin && context_.player.GetMaxStage() <= 12)
    context_.analytics.FunnelClearPumpkinFarm();
}

void PopupNewCrop::OnPopupShow() {
  FramedPopup::OnPopupShow();
  if (context_.playSfx) context_.playSfx(shell::E_SFX::kw_lobby_harvest_new_crop_popup);
}

void PopupNewCrop::OnPopupClose() {
  context_.farms.Farms().HarvestTimeReachImmedate();
  FramedPopup::OnPopupClose();
}

// ---- harvest ----------------------------------------------------------------------------------------------

PopupInHarvest::PopupInHarvest(MetaPopupContext& context) : context_(context) {
  titleKey = "Popup_InHarvest_Title";
  showCloseButton = true;
}

void PopupInHarvest::BuildContent(shell::PopupFrame& frame) {
  for (int t = 0; t < kCropsTypeCount; ++t) {
    auto* icon = frame.Body().AddChild<Crop>(CropsTypeFromInt(t));
    icon->SetData(CropsTypeFromInt(t), kCropMaxCrowPhase);
    icon->SetPosition({-300.0f + 100.0f * static_cast<float>(t), -120});
    dicIconCrops.push_back(icon);
  }
  txtRewardCoin = BodyLabel(frame, "RewardCoin", 72, {0, frame.BodySize().y / 2});
  goTutorialFinger = frame.Body().AddChild<engine::Node>("TutorialFinger");
  btnCollect = frame.AddButton("Popup_InHarvest_Collect", shell::ButtonTone::Primary,
                               [this] { OnClickCollect(); });
  adHarvestBtn = frame.AddButton("Popup_Lobby_HarvestBonus_Reward_Per", shell::ButtonTone::Secondary,
                                 [this] { OnClickAdHarvest(); });
}

void PopupInHarvest::OnPopupOpen() {
  collected_ = false;
  const bool tutorial = context_.tutorials && context_.tutorials->CurrentTutorialType() ==
                                                  LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON;
  if (Frame().CloseButton()) Frame().CloseButton()->SetActive(!tutorial);
  canBackButtonClose = !tutorial;
  useBackBlockClose = !tutorial;
  goTutorialFinger->SetActive(tutorial);
  FarmDataManager& farms = context_.farms.Farms();
  const int level = context_.player.GetMaxStage();
  for (auto* icon : dicIconCrops) icon->SetActive(false);
  for (CropsType t : farms.GetCropsTypeByLevel(level))
    dicIconCrops[static_cast<std::size_t>(t)]->SetActive(true);
  txtRewardCoin->SetText(MoneyText(farms.GetRewardCoinTotalAmountByLevel(level)));
  // The rewarded ad comes with the ad network; until then the offer stays hidden.
  const bool offer = farms.IsAdHarvestOffered() && context_.ad.IsAvailable();
  adHarvestBtn->SetActive(offer);
  if (offer)
    adHarvestBtn->SetLabel(
        FillFirst(Text("Popup_Lobby_HarvestBonus_Reward_Per"), std::to_string(farms.AdHarvestCostPer())), 40);
  Frame().LayoutButtons();
}

std::vector<CropsType> PopupInHarvest::ShownCrops() const {
  std::vector<CropsType> out;
  for (std::size_t t = 0; t < dicIconCrops.size(); ++t)
    if (dicIconCrops[t]->ActiveSelf()) out.push_back(CropsTypeFromInt(static_cast<int>(t)));
  return out;
}

void PopupInHarvest::OnClickCollect() {
  if (collected_) return;
  collected_ = true;
  context_.farms.Collect();
  OnPopupClose();
}

void PopupInHarvest::OnClickAdHarvest() {
  if (collected_) return;
  context_.ad.Show([this, life = OpeningLifetime()] {
    if (!life.Alive() || collected_) return;
    collected_ = true;
    context_.farms.CollectWithAdBonus();
    OnPopupClose();
  });
}

void RegisterMetaPopups(shell::PopupManager& popups, MetaPopupContext& context) {
  using shell::E_Popup;
  popups.SetTemplate(E_Popup::PopupStarBoxCropComplete,
                     {[] { return std::make_unique<PopupStarBoxCropComplete>(); }, {900, 1000}});
  popups.SetTemplate(E_Popup::PopupPickGame,
                     {[&context] { return std::make_unique<PopupPickGame>(context); }, {1000, 1300}});
  popups.SetTemplate(E_Popup::PopupNewCrop,
                     {[&context] { return std::make_unique<PopupNewCrop>(context); }, {900, 1000}});
  popups.SetTemplate(E_Popup::PopupInHarvest,
                     {[&context] { return std::make_unique<PopupInHarvest>(context); }, {900, 1000}});
}

}  // namespace croptangle::lobby
