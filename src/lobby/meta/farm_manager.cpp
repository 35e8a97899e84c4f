// Field growth on the one-second timer, and collecting a harvest.
#include "lobby/meta/farm_manager.h"

#include <algorithm>

#include "lobby/meta/meta_messages.h"
#include "player/player_design_data.h"

namespace croptangle::lobby {

// ---- field model ------------------------------------------------------------------------------------------

FarmFieldModel::FarmFieldModel(const FarmDataManager& farms, int fieldID) : farms_(farms), fieldID_(fieldID) {
  // An owned field starts at the phase the clock has already reached, so showing it late in the
  // interval raises no OnGrow for the phases passed. A field the player doesn't own stays at phase
  // 1 with a remaining time of 0.
  growLevel_ = CanHarvest() ? PhaseNow() : 1;
}

const SpecFarm* FarmFieldModel::Farm() const {
  const FarmFieldData* data = Data();
  return data ? farms_.GetDataByID(data->farmID) : nullptr;
}

int FarmFieldModel::UnlockLevel() const {
  const FarmFieldData* data = Data();
  return data ? data->unlockLevel : 0;
}

CropsType FarmFieldModel::Crop() const {
  const SpecFarm* farm = Farm();
  return farm ? CropsTypeFromInt(farm->cropsType) : CropsType::None;
}

bool FarmFieldModel::IsOpen() const {
  const FarmFieldData* data = Data();
  // The field of the next level to play is open too: with 9 as the highest stage, unlock level 10
  // passes and 11 does not. This is looser than CanHarvest, which asks for ownership of the farm.
  return data != nullptr && farms_.Player().GetMaxStage() + 1 >= data->unlockLevel;
}

bool FarmFieldModel::CanHarvest() const {
  const SpecFarm* farm = Farm();
  return farm != nullptr && farms_.IsOwned(*farm);
}

// Also stores the remaining time, so RemainTime() is as fresh as the last call made here by the
// constructor or by Tick.
int FarmFieldModel::PhaseNow() {
  remainTime_ = farms_.SecondsUntilHarvest();
  return GrowthPhase(remainTime_, farms_.HarvestIntervalTime());
}

bool FarmFieldModel::Tick() {
  if (!CanHarvest()) return false;
  const int phase = PhaseNow();
  // Growth only goes upward. Harvest() sets the level to 0, which lets the next tick take whatever
  // phase above 0 the clock gives.
  if (phase <= growLevel_) return false;
  growLevel_ = phase;
  return true;
}

// ---- farm manager -----------------------------------------------------------------------------------------

FarmManager::FarmManager(FarmManagerServices services) : services_(std::move(services)) {
  // Both handlers capture this, so they are tied to alive_. It is the last member declared and
  // therefore the first destroyed, before the state the handlers use.
  services_.bus.Subscribe<HarvestStartMessage>([this](const HarvestStartMessage&) { OnHarvestStart(); },
                                               alive_);
  services_.bus.Subscribe<HarvestCropArriveAtTopMessage>(
      [this](const HarvestCropArriveAtTopMessage&) { OnCropArriveAtTop(); }, alive_);
}

void FarmManager::StartTimer(engine::Scheduler& scheduler) {
  // A second start replaces the running timer; without this the fields would tick twice a second.
  StopTimer();
  scheduler_ = &scheduler;
  timer_ = scheduler.Every(
      1.0, [this] { Tick(); }, alive_, engine::TimeKind::Unscaled);
}

void FarmManager::StopTimer() {
  // An id of 0 means that no timer is running, so stopping twice does nothing.
  if (scheduler_ != nullptr && timer_ != 0) scheduler_->Cancel(timer_);
  scheduler_ = nullptr;
  timer_ = 0;
}

void FarmManager::Tick() {
  // A field may leave the registry from inside its own grow handler; walk a copy.
  const std::vector<FarmFieldHandle*> fields = fields_;
  for (FarmFieldHandle* field : fields) {
    // The pointer is only compared here, not followed, because a field removed by an earlier
    // handler may already be destroyed.
    if (std::find(fields_.begin(), fields_.end(), field) == fields_.end()) continue;
    if (field->Model().Tick()) field->OnGrow(field->Model().GrowLevel());
  }
  std::erase_if(tickListeners_, [](const TickListener& l) { return !l.owner.Alive(); });
  // Listeners run from a copy, since one that adds another may reallocate the vector. The owner is
  // checked again before each call because an earlier listener can end it.
  const auto listeners = tickListeners_;
  for (const auto& l : listeners) {
    if (l.owner.Alive()) l.fn();
  }
}

std::uint64_t FarmManager::AddTickListener(std::function<void()> listener, engine::LifetimeRef owner) {
  const std::uint64_t id = nextListener_++;
  tickListeners_.push_back({id, std::move(listener), std::move(owner)});
  return id;
}

void FarmManager::AddUIFarmFiled(int /*unlockLevel*/, FarmFieldHandle& field) {
  // A field registered twice would play its harvest twice and have its icons counted twice.
  if (std::find(fields_.begin(), fields_.end(), &field) == fields_.end()) fields_.push_back(&field);
}

void FarmManager::RemoveUIFarmField(FarmFieldHandle& field) {
  std::erase(fields_, &field);
}

void FarmManager::ChangeWorldMapArea() {
  fields_.clear();
}

int FarmManager::Collect() {
  if (services_.tutorials)
    services_.tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
  // Cleared first so that a harvest that pays nothing returns 0 and not the previous amount.
  // OnHarvestStart fills it in while the message is being published.
  lastCollected_ = 0;
  services_.bus.Publish(HarvestStartMessage{});
  // OnHarvestStart moves the date only when coins were paid; here it moves in either case.
  services_.farms.RefreshNextHarvestDate();
  services_.farms.Player().GetAdData().OnAdHarvest();
  services_.farms.Player().SaveData();
  return lastCollected_;
}

int FarmManager::CollectWithAdBonus() {
  player::PlayerDataManager& player = services_.farms.Player();
  // Taken before Collect, from the same stage-based total that OnHarvestStart pays, so the bonus
  // is a share of the full harvest.
  const int total = services_.farms.GetRewardCoinTotalAmountByLevel(player.GetMaxStage());
  Collect();
  const int bonus = AdHarvestBonus(total, services_.farms.AdHarvestCostPer());
  if (bonus > 0) player.GainCoin(bonus, player::EarnedBy::HarvestAd, false);
  // Collect has already saved, but before the bonus was granted.
  player.SaveData();
  // With icons still flying the last arrival shows the bonus too.
  SyncDisplayWhenNoIconLeft();
  return bonus;
}

void FarmManager::OnHarvestStart() {
  // Reset before the fields are asked to harvest, since each adds its launched icons to the count.
  currentCreatedFxCrop_ = 0;
  currentArriveCount_ = 0;
  currentHarvestGainCoin_ = 0;
  const std::vector<FarmFieldHandle*> fields = fields_;
  for (FarmFieldHandle* field : fields) {
    if (!field->Model().CanHarvest()) continue;
    field->Model().Harvest();
    currentCreatedFxCrop_ += std::max(0, field->OnHarvest());
  }

  FarmDataManager& farms = services_.farms;
  player::PlayerDataManager& player = farms.Player();
  const int maxStage = player.GetMaxStage();
  const int total = farms.GetRewardCoinTotalAmountByLevel(maxStage);
  // With nothing to pay, the harvest counters, the report and the sound are skipped, though the
  // owned fields have already gone back to phase 0.
  if (total > 0) {
    farms.RefreshNextHarvestDate();
    farms.DailyCheck();
    farms.Store().SetString(FarmDataManager::kLastHarvestDayKey, player::FormatLocalDateTime(farms.Now()));
    player.AddHarvestTotalCount();
    player.AddHarvestTotalCoin(total);
    player.AddTodayharvestCount();
    player.GainCoin(total, player::EarnedBy::Farm, false);
    const std::vector<RewardData> rewards{{RewardType::Coin, total}};
    (services_.server ? *services_.server : static_cast<MetaServerReports&>(logServer_)).Harvest(rewards);
    if (services_.playHarvestSound) services_.playHarvestSound();
    currentHarvestGainCoin_ = total;
    lastCollected_ = total;
    // Farms of other areas and fields scrolled out of sight send their icons from the screen's edge.
    if (display_)
      currentCreatedFxCrop_ +=
          std::max(0, display_->PlayOffScreenHarvest(OffScreenHarvestCrops(shownAreaID_)));
  }
  if (maxStage == player::GetOption(player.Design(), player::options::kMaxLevel))
    farms.Store().SetInt(FarmDataManager::kMaxLevelHarvestedKey, maxStage);
  // The grant, the counters and the new date are kept together in one save.
  player.SaveData();
  farms.Store().Flush();
  // When no icon was launched both counts are 0, so the real coins appear at once and no arrival
  // is waited for.
  SyncDisplayWhenNoIconLeft();
}

void FarmManager::OnCropArriveAtTop() {
  const Arrival a = OnCropArrive();
  if (display_ == nullptr) return;
  if (a.displayIncrease > 0) display_->AddCoinOnlyUpdateDisplay(a.displayIncrease);
  if (a.last) display_->SyncText();
}

void FarmManager::SyncDisplayWhenNoIconLeft() {
  if (display_ != nullptr && currentArriveCount_ >= currentCreatedFxCrop_) display_->SyncText();
}

FarmManager::Arrival FarmManager::OnCropArrive() {
  Arrival a;
  ++currentArriveCount_;
  // The division drops the remainder: 100 coins over 7 icons adds 14 per arrival, 98 in all, and
  // the SyncText after the last arrival brings in the other 2.
  if (currentCreatedFxCrop_ > 0) a.displayIncrease = currentHarvestGainCoin_ / currentCreatedFxCrop_;
  a.last = currentArriveCount_ >= currentCreatedFxCrop_;
  return a;
}

std::vector<CropsType> FarmManager::OffScreenHarvestCrops(int areaID) const {
  // Area 2 spans levels 61 to 120.
  const int first = 60 * areaID - 59, last = 60 * areaID;
  const FarmDataManager& farms = services_.farms;
  std::vector<CropsType> out;
  // Keeps the first of each crop kind, so several farms with the same crop add one entry.
  auto add = [&out](CropsType t) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  for (const SpecFarm& farm : farms.Records()) {
    // The farm's last level alone decides: one running from level 55 to 65 counts as outside area
    // 1 and inside area 2.
    if (farms.IsOwned(farm) && (farm.endLevel < first || farm.endLevel > last))
      add(CropsTypeFromInt(farm.cropsType));
  }
  const int maxStage = farms.Player().GetMaxStage();
  for (FarmFieldHandle* field : fields_) {
    const int unlock = field->Model().UnlockLevel();
    if (unlock <= maxStage && unlock >= first && unlock <= last && field->IsOutOfView())
      add(field->Model().Crop());
  }
  return out;
}

}  // namespace croptangle::lobby
