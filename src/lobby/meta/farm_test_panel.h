// The designers' farm test panel: over the lobby, one area panel (UIFarmArea) for each farm record of the
// shown world-map area, each holding the farm's read-out (FarmOnStage): its name, crop, coins per harvest and
// whether it is open for this player, with a coin pop on every harvest. Designer-facing, so its texts are
// literal Korean like the map tool's. The lobby shows it only when the game runs with --farm-test-panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/message_bus.h"
#include "engine/label.h"
#include "engine/node.h"

namespace croptangle::design_data {
struct SpecFarm;
}

namespace croptangle::lobby {

class FarmDataManager;

struct FarmOnStageData {
  std::string farmName;
  std::string cropName;
  int rewardCoin = 0;
  // The highest cleared level from which the panel is open: the farm's last level, whose clear makes the
  // farm the player's own and adds its coins to every harvest.
  int needLevel = 0;

  static FarmOnStageData FromSpec(const design_data::SpecFarm& farm);
};

// One farm's read-out. `highestCleared` is asked every frame, so the panel follows the player's progress.
class FarmOnStage final : public engine::Node {
 public:
  static constexpr float kWidth = 320;
  static constexpr float kHeight = 140;

  FarmOnStage(FarmOnStageData data, std::function<int()> highestCleared);

  // "농장이름 : {farm} \n농작물 : {crop}\n보상코인: {coins}\n오픈여부: {True|False}".
  static std::string Text(const FarmOnStageData& data, bool open);

  const FarmOnStageData& Data() const { return data_; }
  bool IsOpen() const;
  const engine::Label& TextLabel() const { return *text_; }

  // A harvest is being collected: an open panel pops its coins from the screen centre up to itself. The
  // harvest pays the owned farms already (FarmManager), so the panel shows the farm's share and grants
  // nothing a second time.
  void OnHarvestStart();
  // Pops started so far (each open panel starts one per harvest).
  int HarvestPops() const { return pops_; }

  void Draw(engine::Renderer& r) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  struct Pop {
    engine::Node* coin;
    engine::Label* amount;
    engine::Vec2 from, to;
    double t = 0;
  };
  void Refresh();

  FarmOnStageData data_;
  std::function<int()> highestCleared_;
  engine::Label* text_ = nullptr;
  bool shownOpen_ = false;
  int pops_ = 0;
  std::vector<Pop> flying_;
};

// The panel of one farm record: its name as a heading over the farm's read-out. It forwards every
// harvest-start message on `bus` to the read-outs it holds.
class UIFarmArea final : public engine::Node {
 public:
  UIFarmArea(const design_data::SpecFarm& record, engine::MessageBus& bus, std::function<int()> highestCleared);

  const std::string& FarmName() const { return farmName_; }
  const std::vector<FarmOnStage*>& Stages() const { return stages_; }

 protected:
  void OnCreated() override;

 private:
  engine::MessageBus& bus_;
  std::string farmName_;
  std::vector<FarmOnStage*> stages_;
};

// The column of area panels at the left edge of the lobby. It rebuilds itself when the shown area changes.
class FarmTestPanel final : public engine::Node {
 public:
  // `shownArea` gives the world-map area on screen (0 while there is none).
  FarmTestPanel(const FarmDataManager& farms, engine::MessageBus& bus, std::function<int()> highestCleared,
                std::function<int()> shownArea);

  int ShownArea() const { return builtFor_; }
  const std::vector<UIFarmArea*>& Areas() const { return areas_; }

 protected:
  void OnUpdate(double dt) override;

 private:
  void Rebuild(int area);

  const FarmDataManager& farms_;
  engine::MessageBus& bus_;
  std::function<int()> highestCleared_;
  std::function<int()> shownArea_;
  int builtFor_ = -1;
  std::vector<UIFarmArea*> areas_;
};

}  // namespace croptangle::lobby
