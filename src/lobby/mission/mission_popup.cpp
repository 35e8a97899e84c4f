// The mission screens.
//
// Sections: text helpers; MissionInfoUI; PopupMission; MissionNotice; registration.
#include "lobby/mission/mission_popup.h"

#include <algorithm>

#include "design_data/options/option_data_manager.h"
#include "design_data/text_key.h"
#include "lobby/lobby_art.h"
#include "lobby/reward_rules.h"
#include "shell/services/popup_manager.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// "{0}" of a text replaced by a value.
std::string WithParam(std::string text, const std::string& value) {
  // Builds the mission popup, its rows and the badge that counts finished missions. PopupMission
  // first creates its bars, labels and rows without data, and Refresh then fills them from the
  // manager's list and the player record. A tap on a row's complete button goes to
  // MissionManager::CompleteMission, whose listeners lead back to Refresh, so the rows let go of a
  // mission that has left the list. The manager is only borrowed, so the popup and the badge check
  // its lifetime before they take their listeners out.
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
  return text;
}

std::string Fraction(int done, int goal) { return std::to_string(done) + "/" + std::to_string(goal); }

// Returns the track and hands its inner panel back through `fill`. The fill starts with width 0;
// SetFill gives it its length later, so the caller must keep both the pointer and the full width.
engine::Panel* AddBar(engine::Node& parent, Vec2 pos, Vec2 size, engine::Panel** fill) {
  auto* track = parent.AddChild<engine::Panel>("Bar");
  track->SetAlignment({0, 0});
  track->SetPosition(pos);
  track->SetSize(size);
  track->Style().fill = Color::Rgb(230, 214, 190);
  track->Style().radius = size.y / 2;
  track->Style().gloss = 0;
  track->Style().shadow = Color::Clear();
  *fill = track->AddChild<engine::Panel>("Fill");
  (*fill)->SetAlignment({0, 0});
  (*fill)->SetSize({0, size.y});
  (*fill)->Style().fill = Color::Rgb(124, 196, 76);
  (*fill)->Style().fillBottom = Color::Rgb(84, 160, 52);
  (*fill)->Style().radius = size.y / 2;
  (*fill)->Style().shadow = Color::Clear();
  return track;
}

void SetFill(engine::Panel* fill, float width, int done, int goal) {
  // A goal of 0 gives an empty bar instead of a division by zero, and the clamp keeps the fill
  // inside its track. For 2 of 5 on a width of 300 the share is 0.4 and the fill is 120 wide.
  const float share = goal > 0 ? std::clamp(static_cast<float>(done) / static_cast<float>(goal), 0.0f, 1.0f) : 0;
  fill->SetSize({share * width, fill->Size().y});
  fill->SetActive(share > 0);
}

}  // namespace

// ---- MissionInfoUI ----------------------------------------------------------------------------------

MissionInfoUI::MissionInfoUI(const LobbyServices& services, MissionManager& missions, Vec2 size)
    : Node("MissionInfoUI"), services_(services), missions_(missions) {
  SetSize(size);
  auto* card = AddChild<engine::Panel>("Card");
  card->StretchToParent();
  card->Style().fill = Color::Rgb(255, 248, 232);
  card->Style().radius = 30;
  card->Style().depth = 6;
  card->Style().gloss = 0;
  const float buttonWidth = 240;
  // The 70 is the left margin of 30 plus 40 for the space around the button. In a row 900 wide the
  // text is 590 wide and ends at x 620.
  const float textWidth = size.x - buttonWidth - 70;
  desc_ = AddChild<engine::Label>("Description", "", 42);
  desc_->SetAlignment({0, 0});
  desc_->SetPosition({30, 18});
  desc_->SetSize({textWidth, 64});
  desc_->SetAlign(engine::TextAlign::Left);
  desc_->SetBold(true);
  desc_->SetColor(Color::Rgb(93, 64, 55));
  desc_->SetShrinkToFit(true);
  rewards_ = AddChild<engine::Label>("Rewards", "", 36);
  rewards_->SetAlignment({0, 0});
  rewards_->SetPosition({30, 86});
  rewards_->SetSize({textWidth, 52});
  rewards_->SetAlign(engine::TextAlign::Left);
  rewards_->SetColor(Color::Rgb(121, 85, 72));
  rewards_->SetShrinkToFit(true);
  barWidth_ = textWidth;
  AddBar(*this, {30, size.y - 62}, {barWidth_, 34}, &fill_);
  progressText_ = AddChild<engine::Label>("Progress", "", 28);
  progressText_->SetAlignment({0, 0});
  // Same place and size as the bar, so the fraction sits over it; move or resize the two together.
  progressText_->SetPosition({30, size.y - 62});
  progressText_->SetSize({barWidth_, 34});
  progressText_->SetBold(true);
  progressText_->SetColor(Color::Rgb(70, 50, 40));
  // Both buttons get the same place and size, and SetMission shows one of them at a time. Their
  // texts are set here once, while the description and rewards are written again on each
  // SetMission.
  auto button = [&](const char* name, shell::ButtonTone tone, std::string_view key) {
    auto* b = AddChild<engine::Button>(name, shell::ButtonStyle(tone));
    b->SetAlignment({1, 0.5f});
    b->SetPosition({-24, 0});
    b->SetSize({buttonWidth, 110});
    engine::Label* label = b->SetLabel(services_.Text(key), 40);
    label->SetBold(true);
    label->SetLanguage(services_.Language());
    return b;
  };
  complete_ = button("btnMissionComplete", shell::ButtonTone::Primary, design_data::TextKey("Popup_Mission_Complete"));
  complete_->SetOnClick([this] {
    services_.PlaySfx(shell::E_SFX::kw_ui_click);
    // CompleteMission calls the count listeners before it returns, so the popup has already given
    // this row another mission, or none, by then. The old mission is freed on return; a pointer to
    // it must not be kept across the call.
    if (mission_ && mission_->IsComplete()) missions_.CompleteMission(*mission_);
  });
  incomplete_ = button("btnMissionInProgress", shell::ButtonTone::Neutral,
                       design_data::TextKey("Popup_Mission_In_Progress"));
  // Shows a state rather than offering an action, so it takes no taps.
  incomplete_->SetInteractable(false);
}

void MissionInfoUI::SetMission(const IMission* mission) {
  // The pointer is borrowed from the manager's list. It has to be set again whenever that list
  // changes; null hides the row and ends the update here.
  mission_ = mission;
  SetActive(mission != nullptr);
  if (!mission) return;
  const engine::TextLanguage lang = services_.Language();
  desc_->SetLanguage(lang);
  // The parameter is not always the goal: a stage_clear for level 12 puts 12 in the description
  // while its bar counts to 1.
  desc_->SetText(WithParam(services_.Text(mission->descKey), std::to_string(mission->GetDescParamValue())));
  std::string rewards;
  for (const auto& r : mission->rewards) {
    if (!rewards.empty()) rewards += "   ";
    rewards += RewardEmoji(RewardPictureName(r.type)) + " " + services_.Text(RewardNameKey(r.type));
    // Some rewards have no amount text; the check avoids a trailing space after their name.
    if (const std::string amount = RewardAmountText(r); !amount.empty()) rewards += " " + amount;
  }
  rewards_->SetLanguage(lang);
  rewards_->SetText(rewards);
  progressText_->SetText(Fraction(mission->currentValue, mission->completeValue));
  SetFill(fill_, barWidth_, mission->currentValue, mission->completeValue);
  complete_->SetActive(mission->IsComplete());
  incomplete_->SetActive(!mission->IsComplete());
}

// ---- PopupMission -----------------------------------------------------------------------------------

bool PopupMission::sessionNoticeClicked = false;

PopupMission::PopupMission(std::shared_ptr<const LobbyServices> services, MissionManager& missions,
                           MissionOutlets outlets)
    : services_(std::move(services)), missions_(missions), missionsLife_(missions.Life()), outlets_(std::move(outlets)) {
  titleKey = design_data::TextKey("Popup_Mission_Title");
  showCloseButton = true;
}

PopupMission::~PopupMission() {
  // The token is 0 when BuildContent never ran, and the manager may already be gone, so both are
  // checked before `missions_` is touched.
  if (countToken_ && missionsLife_.Alive()) missions_.RemoveOnCompleteCountChange(countToken_);
  if (services_->player) {
    if (clearListener_) services_->player->RemoveEvent(player::PlayerDataManager::EventType::Clear_Mission, clearListener_);
    if (completeListener_)
      services_->player->RemoveEvent(player::PlayerDataManager::EventType::Complete_Mission, completeListener_);
  }
}

void PopupMission::BuildContent(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  const Vec2 size = frame.BodySize();
  const engine::TextLanguage lang = services_->Language();
  totalMissionText_ = body.AddChild<engine::Label>("totalMissionText", "", 44);
  totalMissionText_->SetAlignment({0, 0});
  totalMissionText_->SetPosition({10, 0});
  totalMissionText_->SetSize({size.x - 20, 60});
  totalMissionText_->SetBold(true);
  totalMissionText_->SetColor(Color::Rgb(93, 64, 55));
  totalMissionText_->SetLanguage(lang);
  totalBarWidth_ = size.x - 40;
  AddBar(body, {20, 70}, {totalBarWidth_, 44}, &totalFill_);
  totalMissionProgressText_ = body.AddChild<engine::Label>("totalMissionProgressText", "", 32);
  totalMissionProgressText_->SetAlignment({0, 0});
  totalMissionProgressText_->SetPosition({20, 70});
  totalMissionProgressText_->SetSize({totalBarWidth_, 44});
  totalMissionProgressText_->SetBold(true);
  missionScoreText_ = body.AddChild<engine::Label>("missionScoreText", "", 36);
  missionScoreText_->SetAlignment({0, 0});
  missionScoreText_->SetPosition({20, 124});
  missionScoreText_->SetSize({size.x / 2 - 20, 50});
  missionScoreText_->SetAlign(engine::TextAlign::Left);
  missionScoreText_->SetColor(Color::Rgb(121, 85, 72));
  missionScoreText_->SetLanguage(lang);
  dailyState_ = body.AddChild<engine::Label>("dailyState", "", 36);
  dailyState_->SetAlignment({0, 0});
  dailyState_->SetPosition({size.x / 2, 124});
  dailyState_->SetSize({size.x / 2 - 20, 50});
  dailyState_->SetAlign(engine::TextAlign::Right);
  dailyState_->SetBold(true);
  dailyState_->SetLanguage(lang);

  const float top = 190, gap = 20;
  // Rows share the height left under the header but stop growing at 250. A body 800 high leaves
  // 800 - 190 - 40 = 570, so 190 for each row; one 1100 high would give 290 and is held to 250.
  // Each row is then drawn 20 shorter, which makes the space between them.
  const float rowHeight = std::min(250.0f, (size.y - top - 2 * gap) / MissionManager::kMissionCount);
  for (int i = 0; i < MissionManager::kMissionCount; ++i) {
    auto* row = body.AddChild<MissionInfoUI>(*services_, missions_, Vec2{size.x, rowHeight - gap});
    row->SetAlignment({0, 0});
    row->SetPosition({0, top + static_cast<float>(i) * rowHeight});
    rows_.push_back(row);
  }
  // Without this outlet there is no refresh button, so the callback below can call it unchecked.
  if (outlets_.showRefreshAd) {
    refresh_ = frame.AddButton(design_data::TextKey("Popup_Mission_Refresh"), shell::ButtonTone::Secondary, [this] {
      // The answer may come after the popup has closed. The lifetime reference is tested first,
      // before `this` or a member is used.
      outlets_.showRefreshAd([this, alive = alive_.Ref()] {
        if (!alive.Alive()) return;
        // This frees the missions the rows still point to. The call after it reaches this popup's
        // own count listener, which gives the rows the new list, so nothing that reads the rows
        // may come between the two.
        missions_.RefreshMissionList();
        missions_.PlayOnCompleteCountChanged();
        if (services_->player) {
          services_->player->SaveUserMissionData();
          services_->player->SaveData();
        }
        Refresh();
      });
    });
    refresh_->SetName("btnMissionRefresh");
  }
  if (outlets_.showLeaderBoard) {
    leaderBoard_ = frame.AddButton(design_data::TextKey("Popup_Mission_LeaderBoard"), shell::ButtonTone::Primary, [this] {
      const int score = services_->player ? services_->player->GetAccumulateMissionScore() : 0;
      if (services_->showLoading) services_->showLoading("");
      // Holds the shared services and not `this`, so the loading screen can still be hidden when
      // the popup has closed before the leaderboard answers.
      auto hide = [services = services_] {
        if (services->hideLoading) services->hideLoading();
      };
      // The failure callback hides the loading screen before it shows the notice, so the notice
      // does not appear under it.
      outlets_.showLeaderBoard(score, hide, [services = services_, hide] {
        hide();
        services->Notice(design_data::TextKey("Popup_Notice_Show_LeaderBoard_Fail"));
      });
    });
    leaderBoard_->SetName("btnLeaderBoard");
  }
  // Registering calls the listener at once, and Refresh writes to the labels, bars and rows. This
  // must therefore stay below the code that creates them.
  countToken_ = missions_.AddOnCompleteCountChange([this](int) {
    if (totalMissionText_) Refresh();
  });
  if (services_->player) {
    auto again = [this] { Refresh(); };
    clearListener_ = services_->player->AddEvent(player::PlayerDataManager::EventType::Clear_Mission, again, alive_.Ref());
    completeListener_ =
        services_->player->AddEvent(player::PlayerDataManager::EventType::Complete_Mission, again, alive_.Ref());
  }
}

void PopupMission::OnPopupOpen() {
  // Shared by all popups and kept while the program runs. MissionNotice reads it the next time
  // Show is called, and from then on the badge no longer appears without a finished mission.
  sessionNoticeClicked = true;
  Refresh();
}

void PopupMission::Refresh() {
  const int target = design_data::OptionDataManager::GetDailyMissionCompleteCount();
  // Without a player the whole target remains, so the bar is empty. With a target of 3 and 1
  // remaining, the text is "2/3" and the bar is two thirds full.
  const int remain = services_->player ? services_->player->GetRemainMissionCount() : target;
  totalMissionText_->SetText(WithParam(services_->Text(design_data::TextKey("Mission_descript_00")), std::to_string(target)));
  totalMissionProgressText_->SetText(Fraction(target - remain, target));
  SetFill(totalFill_, totalBarWidth_, target - remain, target);
  const int score = services_->player ? services_->player->GetAccumulateMissionScore() : 0;
  missionScoreText_->SetText(services_->Text(design_data::TextKey("Popup_Mission_Score")) + ": " + std::to_string(score));
  const bool dailyDone = services_->player && services_->player->GetDailyMissionComplete();
  dailyState_->SetText(services_->Text(dailyDone ? design_data::TextKey("Popup_Mission_Complete")
                                                 : design_data::TextKey("Popup_Mission_In_Progress")));
  dailyState_->SetColor(dailyDone ? Color::Rgb(84, 160, 52) : Color::Rgb(160, 120, 90));
  const auto& list = missions_.GetMissionList();
  // The list can be shorter than the rows when the table has too few missions; the rows left over
  // get null and hide. This also replaces the pointers of missions that were completed or redrawn.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->SetMission(i < list.size() ? list[i].get() : nullptr);
}

// ---- MissionNotice ----------------------------------------------------------------------------------

MissionNotice::MissionNotice(MissionManager& missions)
    : Node("MissionNotice"), missions_(missions), missionsLife_(missions.Life()) {
  SetSize({60, 60});
  panel_ = AddChild<engine::Panel>("Badge");
  panel_->StretchToParent();
  panel_->Style().fill = Color::Rgb(229, 57, 53);
  // Half of the 60 side, which makes the badge round.
  panel_->Style().radius = 30;
  panel_->Style().border = Color::Rgb(255, 255, 255);
  panel_->Style().borderWidth = 4;
  count_ = panel_->AddChild<engine::Label>("Count", "", 34);
  count_->StretchToParent();
  count_->SetBold(true);
  count_->SetColor(Color::Rgb(255, 255, 255));
  // Kept last because the listener runs at once, and Show needs the panel and the label. It also
  // gives the badge its first state without a separate call.
  token_ = missions_.AddOnCompleteCountChange([this](int n) { Show(n); });
}

MissionNotice::~MissionNotice() {
  if (missionsLife_.Alive()) missions_.RemoveOnCompleteCountChange(token_);
}

void MissionNotice::Show(int completeCount) {
  // Before the popup is first opened the badge shows even with nothing finished, and then without
  // a number. After that it shows only while at least one mission waits to be collected.
  panel_->SetActive(completeCount > 0 || !PopupMission::sessionNoticeClicked);
  count_->SetText(completeCount > 0 ? std::to_string(completeCount) : "");
}

// ---- registration -----------------------------------------------------------------------------------

void RegisterMissionPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                          MissionManager& missions, MissionOutlets outlets) {
  // The template makes a new popup on each call and gives it its own copy of the outlets. The
  // services are shared, but the manager is held by reference, so it must live as long as the
  // template can be used.
  popups.SetTemplate(shell::E_Popup::PopupMission,
                     {[services, &missions, outlets] {
                        return std::make_unique<PopupMission>(services, missions, outlets);
                      },
                      {960, 1300}});
}

}  // namespace croptangle::lobby
