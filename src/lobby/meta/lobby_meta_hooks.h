// The farming meta game as the world map calls it: owns the star-box, farm and star-pass managers, puts the
// star box, the farm fields, the harvest button and the star pass gauge on the map, opens the popups of the
// reward sequence and answers the world map's outward calls.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "design_data/spec_data.h"
#include "lobby/lobby_seams.h"
#include "lobby/meta/farm_manager.h"
#include "lobby/meta/meta_popups.h"
#include "lobby/meta/star_box_view_manager.h"
#include "lobby/meta/ui_farm_field.h"
#include "lobby/meta/ui_star_box.h"
#include "lobby/meta/ui_star_pass_gage.h"

namespace croptangle::lobby {

class CoinMainUI;
class StarText;

struct LobbyMetaServices {
  player::PlayerDataManager& player;
  engine::PreferenceStore& prefs;
  engine::MessageBus& bus;
  shell::PopupManager& popups;
  const design_data::SpecData& spec;    // must outlive the hooks
  MetaServerReports* server = nullptr;  // null: logged
  MetaAnalytics* analytics = nullptr;   // null: logged
  HarvestRewardedAd* ad = nullptr;      // null: no ad network
  LobbyTutorials* tutorials = nullptr;  // null: no tutorial manager
  shell::SoundManager* sound = nullptr;
  std::function<unsigned()> seed;  // the seeds of random draws (the pick game); empty: the device's
  bool farmTestPanel = false;      // the designers' farm test panel over the lobby (--farm-test-panel)
};

class LobbyMetaHooks final : public ILobbyMetaHooks, public StarBoxPopups, private HarvestCoinDisplay {
 public:
  explicit LobbyMetaHooks(LobbyMetaServices services);
  // Starts the farm's one-second timer on `scheduler` (the engine's).
  void StartTimer(engine::Scheduler& scheduler) { farmManager_->StartTimer(scheduler); }

  void OnWorldMapCreated(WorldMap& map) override;
  void OnAreaShown(WorldMapArea& area) override;
  void OnAreaHidden(WorldMapArea& area) override;
  std::optional<StarBoxRange> GetSpecByUserLevel(int level) const override;
  bool DidGetAllReward(int starBoxId) const override;
  void StarBoxOnStart() override;
  std::optional<StarBoxRange> GetCurrentStarBox() const override;
  engine::Node* GetCurrentStarBoxView() override;
  void ExcuteFirstRunning() override;
  void ExcuteLevelSuccess(std::function<void()> done) override;
  void ExcuteLevelFail() override;
  void ShowCurrentStarBox() override;
  std::optional<BallStarBoxNumbers> CurrentStarBoxNumbers() const override;
  void StarPassOnStart(bool isFirstSession) override;
  void PlayStarObtainEffect(LevelBall& ball, int gainStar, std::function<void()> complete) override;
  const design_data::SpecFarm* GetFarmByLevel(int level) const override;
  void ChangeWorldMapArea() override;
  bool OpenNewCropPopup(int cropsType, std::function<void()> onClose) override;

  StarBoxDataManager& StarBoxes() { return *boxes_; }
  FarmDataManager& Farms() { return *farms_; }
  FarmManager& FarmMgr() { return *farmManager_; }
  StarBoxViewManager& StarBoxViews() { return *boxViews_; }
  UIStarPassGageLobbyTop* StarPassGage() const { return gage_; }
  UIFarmHarvestButton* HarvestButton() const { return harvestButton_; }

 private:
  bool OpenCropComplete(const SpecStarBox& box, int boxLevel, std::function<void()> onClose) override;
  bool OpenPickGame(const design_data::SpecPickGame& record, CropsType crop, int pickCount, int boxLevel,
                    int boxID, std::function<void()> onClose) override;
  bool OpenNewCrop(CropsType crop, std::function<void()> onClose) override;
  // Frames a new-crop popup waits on a lobby before it opens: a popup's closing animation and more.
  static constexpr int kNewCropSettleFrames = 15;
  bool OpenNewCropWhenSettled(CropsType crop, std::function<void()> onClose, int settle);
  void OpenHarvest();
  static std::optional<StarBoxRange> Range(const SpecStarBox* box);
  // The harvest's coins on the shown map's coin counter (nothing while no map is shown).
  int PlayOffScreenHarvest(const std::vector<CropsType>& crops) override;
  void AddCoinOnlyUpdateDisplay(int amount) override;
  void SyncText() override;
  CoinMainUI* CoinCounter() const;
  // The HUD's star counter of the shown map, or null.
  StarText* StarCounter() const;
  // The stars of the last clear still flying into the gauge (`held`, as the gauge reports it): each one that
  // has landed bursts on into the HUD's star counter, which counts it when it arrives.
  void OnStarsHeld(int held);
  // Without a gauge on screen the stars fly from the ball straight into the star counter; `complete` runs
  // when the last has arrived.
  void FlyStarsToCounter(engine::Vec2 ballWorld, int gainStar, std::function<void()> complete);

  LobbyMetaServices s_;
  LoggingMetaServerReports logServer_;
  LoggingMetaAnalytics logAnalytics_;
  NoHarvestRewardedAd noAd_;
  std::unique_ptr<StarBoxDataManager> boxes_;
  std::unique_ptr<FarmDataManager> farms_;
  std::unique_ptr<FarmManager> farmManager_;
  std::unique_ptr<StarBoxViewManager> boxViews_;
  std::unique_ptr<MetaPopupContext> popupContext_;
  // The farm index is filled at the first lobby, after the start-up has loaded the options.
  void StartFarms();
  // The shown world map, or null once it has ended.
  WorldMap* Map() const;

  WorldMap* map_ = nullptr;
  engine::LifetimeRef mapLife_;
  bool farmsStarted_ = false;
  UIStarPassGageLobbyTop* gage_ = nullptr;
  int starsInGauge_ = 0;     // the gauge's last report
  int starsToCounter_ = 0;   // stars the star counter still holds back
  unsigned flightSeed_ = 1;  // varies the flights' curves
  UIFarmHarvestButton* harvestButton_ = nullptr;
  engine::Vec2 coinTarget_{140, 90};
};

}  // namespace croptangle::lobby
