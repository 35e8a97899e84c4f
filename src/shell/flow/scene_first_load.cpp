// The first-load sequence.
#include "shell/flow/scene_first_load.h"

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "shell/services/popup_ask.h"

namespace croptangle::shell {

SceneFirstLoad::SceneFirstLoad(engine::Scheduler& scheduler, PopupManager& popups, FirstLoadSteps& steps)
    : scheduler_(scheduler), popups_(popups), steps_(steps) {}

SceneFirstLoad::~SceneFirstLoad() {
  alive_.End();
}

void SceneFirstLoad::Start() {
  scheduler_.Start(Sequence(), alive_.Ref());
}

void SceneFirstLoad::SetLoadingText(std::string msg) {
  if (progressAnimation_) scheduler_.Stop(progressAnimation_);
  progressAnimation_ = scheduler_.Start(ProgressDots(std::move(msg)), alive_.Ref());
}

engine::Task SceneFirstLoad::ProgressDots(std::string msg) {
  static constexpr const char* kDots[] = {"", ".", "..", "..."};
  for (int i = 0;; i = (i + 1) % 4) {
    textProgress = msg + kDots[i];
    co_await engine::Unscaled(kDotSeconds);
  }
}

engine::Task SceneFirstLoad::Sequence() {
  co_await engine::NextFrame();
  while (steps_.CurrentNetStatus() == NetStatus::PendingVerification) co_await engine::NextFrame();
  // The work below takes a few milliseconds of CPU in each part: the title's frame is drawn first, then the
  // tables and indexes are made in one frame and written in the next, so that no frame carries it all.
  co_await engine::NextFrame();

  stage_ = Stage::Initialising;
  SetLoadingText("Checking Version");
  steps_.InitOption();
  steps_.InitMapDataList();
  steps_.InitGameData();
  steps_.InitLocalizing();
  // Shown in the player's language from the moment the texts exist (the same frame: never drawn before).
  if (auto text = steps_.LocalizedText(design_data::TextKey("UI_Title_Checking_Version"))) {
    SetLoadingText(std::move(*text));
  }
  steps_.InitAdOptionValue();
  steps_.SetFirstOwnData();
  steps_.InitFarms();
  steps_.InitStarBoxes();
  steps_.SendAppEventAppStart();
  steps_.ReportFunnelAppLaunched();
  co_await engine::NextFrame();
  steps_.SaveSpecData();

  if (steps_.CurrentNetStatus() == NetStatus::NetVerified) steps_.RequestSpecData();

  const auto rules = steps_.MobileVersions();
  const auto update = CheckUpdate(rules ? &*rules : nullptr, steps_.AppVersion());
  if (update) {
    AskUpdate(*update);
  } else {
    GoToLobby();
  }
}

void SceneFirstLoad::AskUpdate(const UpdateRequirement& update) {
  stage_ = Stage::UpdateQuestion;
  auto* ask = popups_.Open<PopupAsk>(E_Popup::PopupAsk);
  if (!ask) {
    GoToLobby();
    return;
  }
  const bool optional = update.optional;
  ask->SetAskSetting(
      design_data::TextKey("Force_Update_Desc"), /*closePopupWhenYes=*/false, /*closePopupWhenNo=*/false,
      [this] { steps_.OpenStorePage(); },
      [this, optional] {
        if (!optional) {
          steps_.QuitApplication();
          return;
        }
        popups_.Close();
        GoToLobby();
      },
      /*useCancelButton=*/optional);
  // Only its buttons answer it: closed any other way, the start-up would wait on the title for good.
  ask->canBackButtonClose = false;
  ask->useBackBlockClose = false;
}

void SceneFirstLoad::GoToLobby() {
  if (stage_ == Stage::Leaving || stage_ == Stage::Done) return;
  stage_ = Stage::Leaving;
  if (steps_.NextLevel() == 1) {
    steps_.StartStage(1, 1);
  } else {
    steps_.GoToLobbyScene();
  }
  stage_ = Stage::Done;
}

}  // namespace croptangle::shell
