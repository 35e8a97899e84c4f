// StarBoxViewManager: the star-box views on the shown area, the current box, and the reward sequence run
// when the box's last level is cleared (crop-complete popup, pick game, new-crop popup, harvest made ready),
// resumed by a tap on the box after a restart.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "design_data/spec_pick_game.h"
#include "lobby/meta/crops_type.h"
#include "lobby/meta/farm_data_manager.h"
#include "lobby/meta/star_box_data_manager.h"

namespace croptangle::lobby {

// A star box on screen (the box view implements it).
class StarBoxView {
 public:
  virtual ~StarBoxView() = default;
  virtual int Id() const = 0;
  // Shown exactly when the record is in use and not fully collected (SetData) or as the sequence says.
  virtual void SetShown(bool shown) = 0;
  // The stored box level (at least 1); the view refreshes its picture and "{0}/{1}".
  virtual void SetBoxLevel(int boxLevel) = 0;
  // While true a tap on the box resumes its reward sequence.
  virtual void SetRewardState(bool on) = 0;
};

// The popups of the sequence, opened through the popup manager on screen. Each returns false when no popup
// could be opened; the sequence then goes on at once, so that it never hangs on a missing popup.
class StarBoxPopups {
 public:
  virtual ~StarBoxPopups() = default;
  virtual bool OpenCropComplete(const SpecStarBox& box, int boxLevel, std::function<void()> onClose) = 0;
  virtual bool OpenPickGame(const design_data::SpecPickGame& record, CropsType crop, int pickCount,
                            int boxLevel, int boxID, std::function<void()> onClose) = 0;
  virtual bool OpenNewCrop(CropsType crop, std::function<void()> onClose) = 0;
};

class StarBoxViewManager {
 public:
  // The pick game always gives four picks.
  static constexpr int kPickCount = 4;

  StarBoxViewManager(StarBoxDataManager& boxes, FarmDataManager& farms,
                     const std::vector<design_data::SpecPickGame>& pickGames, StarBoxPopups& popups);

  // The world map starts: the registry is emptied for the views the new lobby makes.
  void OnStart();
  // A box view registers itself when created (replacing an older entry), and leaves when destroyed.
  void AddUIStarBox(int id, StarBoxView& view);
  void RemoveUIStarBox(StarBoxView& view);

  // The id of the box in progress for the player, when its view is registered and its record in use.
  std::optional<int> GetCurrentStarBox() const;
  StarBoxView* GetCurrentStarBoxView() const;
  // A box view's SetData: shown exactly when its record is in use and not fully collected.
  bool ShouldShow(int id) const;

  // First lobby visit in a run: shows the current box and arms the tap that resumes an unfinished sequence.
  void ExcuteFirstRunning();
  // After a clear: runs the current box's sequence; `done` runs once when it ends (at once without a box).
  void ExcuteLevelSuccess(std::function<void()> done);
  void ExcuteLevelFail();
  // A tap on box `id`: resumes its sequence while it waits for one; `done` as for ExcuteLevelSuccess.
  bool OnClickBox(int id, std::function<void()> done);
  void ShowCurrentStarBox();
  bool IsRunning() const { return running_; }

 private:
  void SetBoxLevel(StarBoxView& view, int id);
  void RunNext();
  void CheckUserLevelReached();
  void OpenPickGame(const SpecStarBox& box);
  void OpenNewCrop(const SpecStarBox& box);
  void AllComplete();

  StarBoxDataManager& boxes_;
  FarmDataManager& farms_;
  const std::vector<design_data::SpecPickGame>& pickGames_;
  StarBoxPopups& popups_;
  std::map<int, StarBoxView*> _dicUIStarBox;
  std::deque<std::function<void()>> _processActions;
  int runningBox_ = 0;
  bool running_ = false;
  std::function<void()> done_;
};

}  // namespace croptangle::lobby
