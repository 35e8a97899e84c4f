// FarmManager: the fields on the shown world area, their growth on the one-second timer, collecting a
// harvest (the popup's collect, the ad bonus, the harvest message with its grant and report) and the coin
// display's share per arriving crop icon.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/lifetime.h"
#include "engine/base/message_bus.h"
#include "engine/base/scheduler.h"
#include "lobby/meta/farm_data_manager.h"
#include "lobby/meta/meta_seams.h"

namespace croptangle::lobby {

// The growth state of one field, apart from its drawing.
class FarmFieldModel {
 public:
  FarmFieldModel(const FarmDataManager& farms, int fieldID);

  int FieldID() const { return fieldID_; }
  // Null when the tables have no such field (a table error: the field stays closed). Looked up on each
  // call: a table update from the server rebuilds the field index while the field is on screen.
  const FarmFieldData* Data() const { return farms_.GetFarmFieldDataByFieldID(fieldID_); }
  const SpecFarm* Farm() const;
  int UnlockLevel() const;
  CropsType Crop() const;
  // Open once its unlock level can be played.
  bool IsOpen() const;
  // Its farm is the player's own.
  bool CanHarvest() const;
  int GrowLevel() const { return growLevel_; }
  std::int64_t RemainTime() const { return remainTime_; }
  // One second passed: an owned field recomputes its phase and takes it when higher. True when it grew.
  bool Tick();
  // The harvest was collected: back to phase 0, to grow again from the next tick.
  void Harvest() { growLevel_ = 0; }

 private:
  int PhaseNow();

  const FarmDataManager& farms_;
  int fieldID_;
  int growLevel_ = 1;
  std::int64_t remainTime_ = 0;
};

// A field as the farm manager drives it (the field view implements it).
class FarmFieldHandle {
 public:
  virtual ~FarmFieldHandle() = default;
  virtual FarmFieldModel& Model() = 0;
  // The model grew to a new phase.
  virtual void OnGrow(int phase) = 0;
  // The harvest is collected: crops play their harvest; returns how many crop icons were launched.
  virtual int OnHarvest() = 0;
  // The crop of this field lies outside the world map's visible part.
  virtual bool IsOutOfView() const = 0;
};

// Where a harvest's coins are shown: the lobby's coin counter. The harvest grants its coins without updating
// the counter; the counter rises as the crop icons arrive and shows the real coins after the last one.
class HarvestCoinDisplay {
 public:
  virtual ~HarvestCoinDisplay() = default;
  // Flies icons of `crops` (harvested out of sight) to the counter; returns how many were launched. Each
  // publishes HarvestCropArriveAtTopMessage when it arrives.
  virtual int PlayOffScreenHarvest(const std::vector<CropsType>& crops) = 0;
  // Shows `amount` more coins than the counter shows now.
  virtual void AddCoinOnlyUpdateDisplay(int amount) = 0;
  // Shows the player's real coins.
  virtual void SyncText() = 0;
};

struct FarmManagerServices {
  FarmDataManager& farms;
  engine::MessageBus& bus;
  MetaServerReports* server = nullptr;     // null: reports are logged only
  LobbyTutorials* tutorials = nullptr;     // null: no tutorial manager
  std::function<void()> playHarvestSound;  // may be empty
};

class FarmManager {
 public:
  explicit FarmManager(FarmManagerServices services);
  FarmManager(const FarmManager&) = delete;
  FarmManager& operator=(const FarmManager&) = delete;

  // The one-second timer of the farm, on the scheduler's unscaled time (the same clock in the window and
  // headless). Ticks every registered field and then the listeners.
  void StartTimer(engine::Scheduler& scheduler);
  void StopTimer();
  // Ticks now, as the timer does each second.
  void Tick();
  // Called after the fields on every tick (the harvest button's countdown).
  std::uint64_t AddTickListener(std::function<void()> listener, engine::LifetimeRef owner = {});

  void AddUIFarmFiled(int unlockLevel, FarmFieldHandle& field);
  void RemoveUIFarmField(FarmFieldHandle& field);
  // Empties the registry before the world map switches area.
  void ChangeWorldMapArea();
  const std::vector<FarmFieldHandle*>& Fields() const { return fields_; }

  // The harvest popup's collect: completes the harvest tutorial, publishes HarvestStartMessage (which grants
  // and reports the harvest), moves the next harvest date on and counts the harvest for the ad interval.
  // Returns the coins granted.
  int Collect();
  // The rewarded ad's reward: Collect, then the ad bonus, then the record is saved. Returns the bonus.
  int CollectWithAdBonus();

  // The coin counter a harvest's coins are shown on (null: none; the harvest is granted all the same).
  void SetCoinDisplay(HarvestCoinDisplay* display) { display_ = display; }
  // The world area on screen, whose out-of-area farms are shown by the off-screen harvest effect.
  void SetShownAreaID(int areaID) { shownAreaID_ = areaID; }
  int ShownAreaID() const { return shownAreaID_; }
  // Ends with the manager: a flying icon checks it before it reports its arrival.
  engine::LifetimeRef Life() const { return alive_; }

  // The coin display's share of one arriving crop icon (integer division; 0 without icons); after the
  // last arrival `last` is true and the display should show the real coins. The manager applies it to its
  // coin display on each HarvestCropArriveAtTopMessage.
  struct Arrival {
    int displayIncrease = 0;
    bool last = false;
  };
  Arrival OnCropArrive();
  int CurrentCreatedFxCrop() const { return currentCreatedFxCrop_; }
  int CurrentArriveCount() const { return currentArriveCount_; }
  void AddCreatedFxCrop(int count) { currentCreatedFxCrop_ += count; }
  int CurrentHarvestGainCoin() const { return currentHarvestGainCoin_; }
  // The crop kinds to show flying from off screen: owned farms whose levels lie outside the shown area, then
  // the crops of registered fields out of view.
  std::vector<CropsType> OffScreenHarvestCrops(int areaID) const;

  FarmDataManager& Farms() { return services_.farms; }
  engine::MessageBus& Bus() { return services_.bus; }

 private:
  void OnHarvestStart();
  void OnCropArriveAtTop();
  // Shows the real coins once no crop icon of the harvest is still on its way (none was launched, or a
  // bonus was granted after the last one arrived).
  void SyncDisplayWhenNoIconLeft();

  FarmManagerServices services_;
  LoggingMetaServerReports logServer_;
  std::vector<FarmFieldHandle*> fields_;
  struct TickListener {
    std::uint64_t id;
    std::function<void()> fn;
    engine::LifetimeRef owner;
  };
  std::vector<TickListener> tickListeners_;
  std::uint64_t nextListener_ = 1;
  engine::Scheduler* scheduler_ = nullptr;
  engine::Scheduler::Id timer_ = 0;
  HarvestCoinDisplay* display_ = nullptr;
  int shownAreaID_ = 0;
  int currentCreatedFxCrop_ = 0;
  int currentArriveCount_ = 0;
  int currentHarvestGainCoin_ = 0;
  int lastCollected_ = 0;
  engine::Lifetime alive_;
};

}  // namespace croptangle::lobby
