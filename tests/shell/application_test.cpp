// The application object on a headless engine: the first-load sequence reaches the lobby through the
// dissolve, and the engine's back key reaches the lobby's quit question.
#include <gtest/gtest.h>

#include "shell/flow/application.h"

namespace croptangle::shell {
namespace {

// Runs a whole headless application through its first load and then through its back key, stepping
// frames by hand. ReadySteps does no work and answers at once: offline, no version rules, next
// level 3, so nothing holds the sequence and it ends in GoToLobbyScene. That calls onLobby, which
// the test points at a dissolve load of the lobby. It has to be set before StartFirstLoad, because
// calling an empty std::function throws.
class ReadySteps : public FirstLoadSteps {
 public:
  NetStatus CurrentNetStatus() const override { return NetStatus::Offline; }
  void InitOption() override {}
  void InitMapDataList() override {}
  void InitGameData() override {}
  void InitLocalizing() override {}
  void InitAdOptionValue() override {}
  void SetFirstOwnData() override {}
  void InitFarms() override {}
  void InitStarBoxes() override {}
  void SendAppEventAppStart() override {}
  void ReportFunnelAppLaunched() override {}
  void SaveSpecData() override {}
  void RequestSpecData() override {}
  std::optional<std::vector<MobileVersionRule>> MobileVersions() const override { return std::nullopt; }
  std::string AppVersion() const override { return "1.0.0"; }
  int NextLevel() const override { return 3; }
  void StartStage(int, int) override {}
  void GoToLobbyScene() override { onLobby(); }
  void OpenStorePage() override {}
  void QuitApplication() override {}
  std::function<void()> onLobby;
};

TEST(ApplicationTest, FirstLoadReachesTheLobbyAndTheBackKeyAsksToQuit) {
  engine::EngineConfig config;
  config.headless = true;
  config.audio = false;
  engine::Engine engine(config);
  ASSERT_TRUE(engine.Start().ok());
  PlainSoundSwitches switches;
  Application app(engine, switches, nullptr);
  ReadySteps steps;
  steps.onLobby = [&] { app.Get().scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Dissolve, 0, 0); };
  app.StartFirstLoad(steps);
  // The limit of 120 steps turns a load that never finishes into the failed assertion below
  // instead of an endless loop.
  for (int i = 0; i < 120 && app.Get().scenes.CurrentScene() == nullptr; ++i)
    engine.Step(engine::Engine::kFixedStep);
  ASSERT_NE(app.Get().scenes.CurrentScene(), nullptr);
  EXPECT_EQ(app.Get().scenes.CurrentSceneType(), E_SCENE::Lobby);
  EXPECT_EQ(app.FirstLoad(), nullptr) << "the first-load controller ends with its scene";
  // The lobby can be the current scene while the dissolve still runs, so the switch gets its own
  // wait before the back key is tried.
  for (int i = 0; i < 120 && app.Get().scenes.IsSwitching(); ++i) engine.Step(engine::Engine::kFixedStep);
  EXPECT_FALSE(app.Get().scenes.IsSwitching());

  engine.BackKeys().Dispatch();
  EXPECT_EQ(app.Get().popups.GetCurrentPopupType(), E_Popup::PopupAsk);
  // A second back key answers the question it opened: the popup count returns to 0.
  engine.BackKeys().Dispatch();
  EXPECT_EQ(app.Get().popups.GetOpendPopupCount(), 0);
}

}  // namespace
}  // namespace croptangle::shell
