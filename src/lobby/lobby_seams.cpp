// The default meta-game hooks of the world map: log at debug level and complete at once.
#include "lobby/lobby_seams.h"

#include "engine/base/logging.h"

namespace croptangle::lobby {

// Answers the world map's outward calls with neutral results: star box queries find nothing, and
// most notifications only log. The star box success and star gain sequences run their completion
// callback before returning, so the caller's next step happens inside the call. Farm lookup is the
// one answer drawn from real data: it scans the rows in order, so with ranges 1-10 and 10-20 level
// 10 gives the first row, and the result points into the vector itself.
const design_data::SpecFarm* FindFarmByLevel(const std::vector<design_data::SpecFarm>& farms, int level) {
  for (const auto& farm : farms) {
    if (farm.startLevel <= level && level <= farm.endLevel) return &farm;
  }
  return nullptr;
}

void DefaultLobbyMetaHooks::OnWorldMapCreated(WorldMap&) {
  engine::LogDebug("lobby meta: world map created (no star pass gauge or harvest button yet)");
}

void DefaultLobbyMetaHooks::OnAreaShown(WorldMapArea&) {
  engine::LogDebug("lobby meta: area shown (no farm fields or star box views yet)");
}

void DefaultLobbyMetaHooks::OnAreaHidden(WorldMapArea&) {}

std::optional<StarBoxRange> DefaultLobbyMetaHooks::GetSpecByUserLevel(int) const {
  return std::nullopt;
}

// Reports each id as collected, so no reward is ever outstanding here.
bool DefaultLobbyMetaHooks::DidGetAllReward(int) const {
  return true;
}

void DefaultLobbyMetaHooks::StarBoxOnStart() {
  engine::LogDebug("lobby meta: star box start");
}

std::optional<StarBoxRange> DefaultLobbyMetaHooks::GetCurrentStarBox() const {
  return std::nullopt;
}

void DefaultLobbyMetaHooks::ExcuteFirstRunning() {
  engine::LogDebug("lobby meta: star box first running");
}

void DefaultLobbyMetaHooks::ExcuteLevelSuccess(std::function<void()> done) {
  engine::LogDebug("lobby meta: star box level success, completed at once");
  // Calling an empty std::function throws, hence the test.
  if (done) done();
}

void DefaultLobbyMetaHooks::ExcuteLevelFail() {
  engine::LogDebug("lobby meta: star box level fail");
}

void DefaultLobbyMetaHooks::ShowCurrentStarBox() {}

void DefaultLobbyMetaHooks::StarPassOnStart(bool isFirstSession) {
  engine::LogDebug("lobby meta: star pass start (first session {})", isFirstSession);
}

void DefaultLobbyMetaHooks::PlayStarObtainEffect(LevelBall&, int gainStar, std::function<void()> complete) {
  engine::LogDebug("lobby meta: star pass takes {} stars, completed at once", gainStar);
  if (complete) complete();
}

// Null means either no table or no matching row; callers cannot tell which.
const design_data::SpecFarm* DefaultLobbyMetaHooks::GetFarmByLevel(int level) const {
  return farms_ ? FindFarmByLevel(*farms_, level) : nullptr;
}

void DefaultLobbyMetaHooks::ChangeWorldMapArea() {
  engine::LogDebug("lobby meta: farm follows the area change");
}

// The callback is dropped, and false tells the caller to carry on by itself.
bool DefaultLobbyMetaHooks::OpenNewCropPopup(int cropsType, std::function<void()>) {
  engine::LogDebug("lobby meta: no new-crop popup yet for crop {}", cropsType);
  return false;
}

}  // namespace croptangle::lobby
