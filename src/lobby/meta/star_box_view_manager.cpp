// The current star box and its reward sequence.
#include "lobby/meta/star_box_view_manager.h"

#include <algorithm>

#include "engine/base/logging.h"

namespace croptangle::lobby {

// Picks the star box that matches the player's highest stage and walks it through a chain of
// popups that ends with the harvest made ready. Box views register by id as plain pointers that
// the registry does not own, so a view must leave it before it dies. A sequence starts in
// ExcuteLevelSuccess, which queues two steps; RunNext takes them one at a time, and popup close
// callbacks carry control from one stage to the next. While it runs, running_ blocks a second
// start and runningBox_ fixes the box, until AllComplete resets both and calls the stored
// callback.
StarBoxViewManager::StarBoxViewManager(StarBoxDataManager& boxes, FarmDataManager& farms,
                                       const std::vector<design_data::SpecPickGame>& pickGames,
                                       StarBoxPopups& popups)
    : boxes_(boxes), farms_(farms), pickGames_(pickGames), popups_(popups) {}

void StarBoxViewManager::OnStart() {
  _dicUIStarBox.clear();
}

void StarBoxViewManager::AddUIStarBox(int id, StarBoxView& view) {
  _dicUIStarBox[id] = &view;
}

void StarBoxViewManager::RemoveUIStarBox(StarBoxView& view) {
  // Matches by address, not id: when a newer view has taken over the same id, the older one's
  // removal leaves the newer entry in place.
  std::erase_if(_dicUIStarBox, [&view](const auto& entry) { return entry.second == &view; });
}

std::optional<int> StarBoxViewManager::GetCurrentStarBox() const {
  const int maxStage = farms_.Player().GetMaxStage();
  // A player with no cleared stage (0) is looked up as level 1.
  const SpecStarBox* box = boxes_.GetSpecByUserLevel(std::max(maxStage, 1));
  if (box == nullptr) return std::nullopt;
  // With max stage 10 and that level's box fully collected, the lookup moves on to level 11, so
  // the next box becomes current.
  if (boxes_.DidGetAllReward(box->id)) box = boxes_.GetSpecByUserLevel(maxStage + 1);
  if (box == nullptr || !box->IsOpened() || !_dicUIStarBox.count(box->id)) return std::nullopt;
  return box->id;
}

StarBoxView* StarBoxViewManager::GetCurrentStarBoxView() const {
  auto id = GetCurrentStarBox();
  // at() cannot throw here, because GetCurrentStarBox returns an id only after finding it in the
  // registry.
  return id ? _dicUIStarBox.at(*id) : nullptr;
}

bool StarBoxViewManager::ShouldShow(int id) const {
  const SpecStarBox* box = boxes_.GetSpecData(id);
  return box != nullptr && box->IsOpened() && !boxes_.DidGetAllReward(id);
}

void StarBoxViewManager::SetBoxLevel(StarBoxView& view, int id) {
  view.SetBoxLevel(farms_.Player().GetStarBoxLevel(id));
}

void StarBoxViewManager::ExcuteFirstRunning() {
  StarBoxView* view = GetCurrentStarBoxView();
  if (view == nullptr) return;
  const SpecStarBox* box = boxes_.GetSpecData(view->Id());
  view->SetShown(true);
  SetBoxLevel(*view, view->Id());
  view->SetRewardState(!boxes_.DidGetAllReward(box->id) && farms_.Player().GetMaxStage() == box->endLevel);
}

void StarBoxViewManager::ExcuteLevelFail() {
  if (StarBoxView* view = GetCurrentStarBoxView()) SetBoxLevel(*view, view->Id());
}

void StarBoxViewManager::ShowCurrentStarBox() {
  if (StarBoxView* view = GetCurrentStarBoxView()) {
    view->SetShown(true);
    SetBoxLevel(*view, view->Id());
  }
}

bool StarBoxViewManager::OnClickBox(int id, std::function<void()> done) {
  const SpecStarBox* box = boxes_.GetSpecData(id);
  // The stage must equal the box's last level exactly: with endLevel 10, a tap at stage 9 or 11 is
  // refused. On refusal `done` is not run.
  if (running_ || box == nullptr || boxes_.DidGetAllReward(id) ||
      farms_.Player().GetMaxStage() != box->endLevel)
    return false;
  ExcuteLevelSuccess(std::move(done));
  return true;
}

void StarBoxViewManager::ExcuteLevelSuccess(std::function<void()> done) {
  // A second start while a sequence runs (a tap during the popups) would pay twice: it is refused.
  if (running_) return;
  StarBoxView* view = GetCurrentStarBoxView();
  if (view == nullptr) {
    if (done) done();
    return;
  }
  view->SetShown(true);
  SetBoxLevel(*view, view->Id());
  // Set before RunNext, since the steps can run through to AllComplete within that call.
  running_ = true;
  runningBox_ = view->Id();
  done_ = std::move(done);
  _processActions.clear();
  _processActions.push_back([this] { CheckUserLevelReached(); });
  _processActions.push_back([this] { AllComplete(); });
  RunNext();
}

void StarBoxViewManager::RunNext() {
  if (_processActions.empty()) return;
  // The step leaves the queue before it runs, because it may call RunNext itself and would
  // otherwise find itself at the front again.
  auto step = std::move(_processActions.front());
  _processActions.pop_front();
  step();
}

void StarBoxViewManager::CheckUserLevelReached() {
  const SpecStarBox* box = boxes_.GetSpecData(runningBox_);
  if (box == nullptr || farms_.Player().GetMaxStage() != box->endLevel) {
    // Nothing to pay yet, so the popups are skipped and AllComplete still runs; without this call
    // running_ would stay true.
    RunNext();
    return;
  }
  // The pick rewards of this box were already paid (the app stopped before the sequence ended): the
  // sequence resumes after the pick game instead of paying them again.
  if (farms_.Player().DidGetPickGameReward(box->id)) {
    OpenNewCrop(*box);
    return;
  }
  // The callbacks keep the id and look the record up again instead of holding the reference until
  // the popup closes.
  const int boxID = box->id;
  const bool opened = popups_.OpenCropComplete(*box, farms_.Player().GetStarBoxLevel(boxID), [this, boxID] {
    if (const SpecStarBox* b = boxes_.GetSpecData(boxID)) OpenPickGame(*b);
  });
  if (!opened) OpenPickGame(*box);
}

void StarBoxViewManager::OpenPickGame(const SpecStarBox& box) {
  const int boxID = box.id;
  auto next = [this, boxID] {
    if (auto it = _dicUIStarBox.find(boxID); it != _dicUIStarBox.end()) it->second->SetShown(false);
    if (const SpecStarBox* b = boxes_.GetSpecData(boxID)) OpenNewCrop(*b);
  };
  // The pick-game record of box n stands at position n - 1 of its table.
  const std::size_t index = static_cast<std::size_t>(boxID - 1);
  // Box 3 reads position 2, so a table of two records skips its pick game.
  if (boxID <= 0 || index >= pickGames_.size()) {
    engine::LogWarn("star box {} has no pick-game record at position {}; the pick game is skipped", boxID,
                    index);
    next();
    return;
  }
  const SpecFarm* farm = farms_.GetDataByID(box.farmID);
  const CropsType crop = farm ? CropsTypeFromInt(farm->cropsType) : CropsType::None;
  if (!popups_.OpenPickGame(pickGames_[index], crop, kPickCount, farms_.Player().GetStarBoxLevel(boxID),
                            boxID, next))
    next();
}

void StarBoxViewManager::OpenNewCrop(const SpecStarBox& box) {
  const int boxID = box.id;
  // Needed for a resumed sequence, which comes here without passing through the pick game's hiding
  // of the view.
  if (auto it = _dicUIStarBox.find(boxID); it != _dicUIStarBox.end()) it->second->SetShown(false);
  auto closed = [this, boxID] {
    farms_.HarvestTimeReachImmedate();
    farms_.Player().SaveGetStarBoxHarvestdHistory(boxID);
    // Saved before RunNext, so the history is stored by the time `done` runs.
    farms_.Player().SaveData();
    RunNext();
  };
  // The crop follows the player's highest stage here, while the pick game takes it from the box's
  // own farm.
  const SpecFarm* farm = farms_.GetDataByLevel(farms_.Player().GetMaxStage());
  const CropsType crop = farm ? CropsTypeFromInt(farm->cropsType) : CropsType::None;
  if (!popups_.OpenNewCrop(crop, closed)) closed();
}

void StarBoxViewManager::AllComplete() {
  if (auto it = _dicUIStarBox.find(runningBox_); it != _dicUIStarBox.end()) it->second->SetRewardState(false);
  running_ = false;
  runningBox_ = 0;
  // Moved out after the state is reset, so `done` can start a new sequence and store its own
  // callback without overwriting the one being run.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

}  // namespace croptangle::lobby
