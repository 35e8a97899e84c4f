// The designers' farm test panel (see the header).
#include "lobby/meta/farm_test_panel.h"

#include <algorithm>

#include "design_data/spec_farm.h"
#include "engine/renderer.h"
#include "lobby/lobby_art.h"
#include "lobby/meta/farm_data_manager.h"
#include "lobby/meta/meta_messages.h"
#include "lobby/world_map.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// Both the easing and the fade divide by this, so it must stay above zero.
constexpr double kPopSeconds = 1.2;
constexpr float kHeadingHeight = 34;
constexpr float kGap = 8;
constexpr int kLevelsPerArea = player::PlayerDataManager::kWorldAreaLevelCount;

}  // namespace

// ---- the read-out of one farm -----------------------------------------------------------------------------

FarmOnStageData FarmOnStageData::FromSpec(const design_data::SpecFarm& farm) {
  // The values are matched by position. The coins and the last level are both plain numbers, so
  // swapping them would still compile.
  return {farm.farmName, farm.cropName, farm.rewardCoin, farm.endLevel};
}

FarmOnStage::FarmOnStage(FarmOnStageData data, std::function<int()> highestCleared)
    : Node("FarmOnStage"), data_(std::move(data)), highestCleared_(std::move(highestCleared)) {
  SetSize({kWidth, kHeight});
  text_ = AddChild<engine::Label>("Text", "", 25);
  text_->SetLanguage(engine::TextLanguage::Korean);
  text_->SetAlign(engine::TextAlign::Left);
  text_->SetColor(Color::White());
  text_->SetSize({kWidth - 28, kHeight - 12});
  text_->SetShrinkToFit(true);
  Refresh();
}

std::string FarmOnStage::Text(const FarmOnStageData& data, bool open) {
  return "농장이름 : " + data.farmName + " \n농작물 : " + data.cropName + "\n" + "보상코인: " +
         std::to_string(data.rewardCoin) + "\n" + "오픈여부: " + (open ? "True" : "False");
}

bool FarmOnStage::IsOpen() const {
  // Without a callback the farm counts as closed. A farm needing level 20 is closed at 19 and open
  // at 20.
  return highestCleared_ && data_.needLevel <= highestCleared_();
}

void FarmOnStage::Refresh() {
  // The state is remembered so that OnUpdate can notice a change and Draw can match its edge
  // colour to the text.
  shownOpen_ = IsOpen();
  text_->SetText(Text(data_, shownOpen_));
}

void FarmOnStage::OnHarvestStart() {
  // Asks for the current progress and not the remembered state, so a level cleared since the last
  // frame counts.
  if (!IsOpen()) return;
  ++pops_;
  // From the screen centre up to the panel's right edge, in this panel's space.
  const Vec2 from = WorldToLocal({WorldMap::kDesignWidth / 2, WorldMap::kDesignHeight / 2});
  const Vec2 to{kWidth - 40, kHeight / 2};
  auto* coin = AddChild<CoinIcon>("PopCoin");
  coin->SetSize({56, 56});
  coin->SetAnchor({0, 0});
  coin->SetPosition(from);
  auto* amount = AddChild<engine::Label>("PopAmount", "+" + std::to_string(data_.rewardCoin), 36);
  amount->SetBold(true);
  amount->SetOutline(3, Color::Rgb(120, 70, 10));
  amount->SetColor(Color::Rgb(255, 224, 90));
  amount->SetSize({200, 48});
  amount->SetAnchor({0, 0});
  amount->SetPosition(from + Vec2{0, -50});
  // The two nodes are children of this panel. The entry only points at them until OnUpdate
  // destroys both at the end of the flight.
  flying_.push_back({coin, amount, from, to, 0});
}

void FarmOnStage::OnUpdate(double dt) {
  // The text is written again only when the open state flips, not on every frame.
  if (shownOpen_ != IsOpen()) Refresh();
  for (Pop& pop : flying_) {
    // Clamping makes the last step land exactly on the target and gives the removal below an exact
    // value to compare with.
    pop.t = std::min(pop.t + dt, kPopSeconds);
    const auto k = static_cast<float>(engine::EaseValue(engine::Ease::OutCubic, pop.t / kPopSeconds));
    const Vec2 at = pop.from + (pop.to - pop.from) * k;
    pop.coin->SetPosition(at);
    pop.amount->SetPosition(at + Vec2{0, -50});
    // Fades over the last third of the flight.
    const float alpha = std::clamp(3.0f * (1.0f - static_cast<float>(pop.t / kPopSeconds)), 0.0f, 1.0f);
    // The fade starts at 0.8 s, where the factor is still 1; at 1.0 s it is 0.5 and at 1.2 s it is
    // 0.
    pop.coin->SetAlpha(alpha);
    pop.amount->SetAlpha(alpha);
  }
  // The predicate also destroys the nodes. That works because erase_if calls it exactly once for
  // each element, and the positions were set before, so no destroyed node is touched.
  std::erase_if(flying_, [](const Pop& pop) {
    if (pop.t < kPopSeconds) return false;
    pop.coin->Destroy();
    pop.amount->Destroy();
    return true;
  });
}

void FarmOnStage::Draw(engine::Renderer& r) {
  // Dark glass with a green edge while open, grey while closed: readable over any area background.
  r.FillRoundedRect(LocalRect(), 18, Color::Rgb(30, 36, 30, 200));
  r.StrokeRoundedRect(LocalRect(), 18, 4, shownOpen_ ? Color::Rgb(124, 212, 80) : Color::Rgb(150, 150, 150));
}

// ---- the panel of one farm record -------------------------------------------------------------------------

UIFarmArea::UIFarmArea(const design_data::SpecFarm& record, engine::MessageBus& bus,
                       std::function<int()> highestCleared)
    : Node("UIFarmArea"), bus_(bus), farmName_(record.farmName) {
  SetSize({FarmOnStage::kWidth, kHeadingHeight + FarmOnStage::kHeight});
  auto* heading = AddChild<engine::Label>("FarmName", farmName_, 24);
  heading->SetLanguage(engine::TextLanguage::Korean);
  heading->SetBold(true);
  heading->SetOutline(3, Color::Rgb(40, 60, 20));
  heading->SetAlign(engine::TextAlign::Left);
  heading->SetAlignment({0, 0});
  heading->SetPosition({12, 0});
  heading->SetSize({FarmOnStage::kWidth - 24, kHeadingHeight});
  // The callback is moved into the read-out, so this panel keeps none of its own and learns of
  // progress only through its stages.
  auto* stage = AddChild<FarmOnStage>(FarmOnStageData::FromSpec(record), std::move(highestCleared));
  stage->SetAlignment({0, 0});
  stage->SetPosition({0, kHeadingHeight});
  stages_.push_back(stage);
}

void UIFarmArea::OnCreated() {
  // The subscription is bound to this node's lifetime, so a panel destroyed by a rebuild gets no
  // further harvest messages.
  bus_.Subscribe<HarvestStartMessage>(
      [this](const HarvestStartMessage&) {
        for (FarmOnStage* stage : stages_) stage->OnHarvestStart();
      },
      Owner());
}

// ---- the column -------------------------------------------------------------------------------------------

FarmTestPanel::FarmTestPanel(const FarmDataManager& farms, engine::MessageBus& bus,
                             std::function<int()> highestCleared, std::function<int()> shownArea)
    : Node("FarmTestPanel"),
      farms_(farms),
      bus_(bus),
      highestCleared_(std::move(highestCleared)),
      shownArea_(std::move(shownArea)) {
  // The height stays 0 until the first update. The built area starts at -1, so that update
  // rebuilds even when the shown area is 0.
  SetSize({FarmOnStage::kWidth, 0});
}

void FarmTestPanel::Rebuild(int area) {
  for (UIFarmArea* view : areas_) view->Destroy();
  areas_.clear();
  builtFor_ = area;
  // Areas count from 1: area 1 covers levels 1 to kLevelsPerArea and area 2 starts one level
  // later. A farm that crosses the border is listed in both.
  const int first = kLevelsPerArea * (area - 1) + 1, last = kLevelsPerArea * area;
  float y = 0;
  for (const design_data::SpecFarm& record : farms_.Records()) {
    // The farms with any level of the area: the ones whose fields stand on it.
    if (area <= 0 || record.endLevel < first || record.startLevel > last) continue;
    auto* view = AddChild<UIFarmArea>(record, bus_, highestCleared_);
    view->SetAlignment({0, 0});
    view->SetPosition({0, y});
    y += view->Size().y + kGap;
    areas_.push_back(view);
  }
  // The running height ends with one gap too many. Two panels of 174 leave it at 364, which gives
  // a height of 356; with no panels the result would be -8, so it is held at 0.
  SetSize({FarmOnStage::kWidth, std::max(0.0f, y - kGap)});
}

void FarmTestPanel::OnUpdate(double) {
  // Area 0 stands for no area and leaves the column empty; it is also the answer when no callback
  // was given.
  const int area = shownArea_ ? shownArea_() : 0;
  if (area != builtFor_) Rebuild(area);
}

}  // namespace croptangle::lobby
