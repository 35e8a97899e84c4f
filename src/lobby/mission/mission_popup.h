// The mission screens: one mission's row (MissionInfoUI), the daily mission popup (PopupMission) and the
// badge that counts finished missions (MissionNotice).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "lobby/lobby_services.h"
#include "lobby/mission/mission_manager.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

// What the mission popup calls outside the lobby: the rewarded ad of the refresh and the games service's
// leaderboard. Unset, their buttons are not shown.
struct MissionOutlets {
  // Plays the Refresh_Mission ad; runs `onReward` once when it was earned.
  std::function<void(std::function<void()> onReward)> showRefreshAd;
  // Submits the score to the leaderboard and shows it; exactly one of the two runs afterwards.
  std::function<void(int score, std::function<void()> onSuccess, std::function<void()> onFail)> showLeaderBoard;
};

class MissionInfoUI : public engine::Node {
 public:
  MissionInfoUI(const LobbyServices& services, MissionManager& missions, engine::Vec2 size);
  // Shows `mission` (null hides the row).
  void SetMission(const IMission* mission);
  const IMission* Mission() const { return mission_; }
  engine::Button* CompleteButton() const { return complete_; }
  engine::Label* Description() const { return desc_; }
  engine::Label* ProgressText() const { return progressText_; }

 private:
  const LobbyServices& services_;
  MissionManager& missions_;
  const IMission* mission_ = nullptr;
  engine::Label* desc_ = nullptr;
  engine::Label* rewards_ = nullptr;
  engine::Panel* fill_ = nullptr;
  engine::Label* progressText_ = nullptr;
  engine::Button* complete_ = nullptr;
  engine::Button* incomplete_ = nullptr;
  float barWidth_ = 0;
};

class PopupMission : public shell::FramedPopup {
 public:
  PopupMission(std::shared_ptr<const LobbyServices> services, MissionManager& missions, MissionOutlets outlets);
  ~PopupMission() override;

  void OnPopupOpen() override;
  void Refresh();

  const std::vector<MissionInfoUI*>& Rows() const { return rows_; }
  engine::Label* TotalMissionText() const { return totalMissionText_; }
  engine::Label* TotalMissionProgressText() const { return totalMissionProgressText_; }
  engine::Label* MissionScoreText() const { return missionScoreText_; }
  engine::Button* RefreshButton() const { return refresh_; }
  engine::Button* LeaderBoardButton() const { return leaderBoard_; }

  // Set when the popup was opened in this run (the badge stops asking for attention).
  static bool sessionNoticeClicked;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  std::shared_ptr<const LobbyServices> services_;
  MissionManager& missions_;
  engine::LifetimeRef missionsLife_;
  MissionOutlets outlets_;
  std::vector<MissionInfoUI*> rows_;
  engine::Label* totalMissionText_ = nullptr;
  engine::Label* totalMissionProgressText_ = nullptr;
  engine::Panel* totalFill_ = nullptr;
  engine::Label* missionScoreText_ = nullptr;
  engine::Label* dailyState_ = nullptr;
  engine::Button* refresh_ = nullptr;
  engine::Button* leaderBoard_ = nullptr;
  float totalBarWidth_ = 0;
  int countToken_ = 0;
  player::PlayerDataManager::ListenerId clearListener_ = 0, completeListener_ = 0;
  engine::Lifetime alive_;
};

// The badge over the mission button: shown while missions are finished or the popup was not yet opened in
// this run; its text is the number of finished missions (empty at 0).
class MissionNotice : public engine::Node {
 public:
  explicit MissionNotice(MissionManager& missions);
  ~MissionNotice() override;
  void Show(int completeCount);
  engine::Label* Count() const { return count_; }
  engine::Panel* Badge() const { return panel_; }

 private:
  MissionManager& missions_;
  engine::LifetimeRef missionsLife_;
  engine::Panel* panel_ = nullptr;
  engine::Label* count_ = nullptr;
  int token_ = 0;
};

// The popup's template (kind PopupMission), registered only while the module is on.
void RegisterMissionPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                          MissionManager& missions, MissionOutlets outlets);

}  // namespace croptangle::lobby
