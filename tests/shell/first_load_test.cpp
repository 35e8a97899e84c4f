// The first-load sequence: the wait for the network check, the fixed order of the index building, the spec
// request, the update question and the way on to level 1 or the lobby.
#include <gtest/gtest.h>

#include "shell/flow/scene_first_load.h"
#include "shell/services/popup_ask.h"
#include "shell_fixture.h"

namespace croptangle::shell {
namespace {

using testing::FrameLoop;

// Steps SceneFirstLoad frame by frame against fake steps, then checks the update rule on its own
// with a table. FakeSteps adds a word to calls for each action, so a test can compare both the
// order and the number of actions. The answers (status, rules, localized, appVersion, nextLevel)
// are plain fields read when the scene asks, so a test sets them before running the frames that
// need them. The update question opens through a real PopupManager, and tests press its buttons
// directly.
class FakeSteps : public FirstLoadSteps {
 public:
  NetStatus CurrentNetStatus() const override { return status; }
  void InitOption() override { calls.push_back("InitOption"); }
  void InitMapDataList() override { calls.push_back("InitMapDataList"); }
  void InitGameData() override { calls.push_back("InitGameData"); }
  void InitLocalizing() override { calls.push_back("InitLocalizing"); }
  void InitAdOptionValue() override { calls.push_back("InitAdOptionValue"); }
  void SetFirstOwnData() override { calls.push_back("SetFirstOwnData"); }
  void InitFarms() override { calls.push_back("InitFarms"); }
  void InitStarBoxes() override { calls.push_back("InitStarBoxes"); }
  void SendAppEventAppStart() override { calls.push_back("SendAppEventAppStart"); }
  void ReportFunnelAppLaunched() override { calls.push_back("_01AppLaunched"); }
  void SaveSpecData() override { calls.push_back("SaveSpecData"); }
  void RequestSpecData() override { calls.push_back("spec"); }
  std::optional<std::vector<MobileVersionRule>> MobileVersions() const override { return rules; }
  std::string AppVersion() const override { return appVersion; }
  int NextLevel() const override { return nextLevel; }
  void StartStage(int level, int bet) override {
    calls.push_back("StartStage " + std::to_string(level) + " " + std::to_string(bet));
  }
  void GoToLobbyScene() override { calls.push_back("Lobby"); }
  void OpenStorePage() override { calls.push_back("store"); }
  void QuitApplication() override { calls.push_back("quit"); }

  NetStatus status = NetStatus::PendingVerification;
  // Answers one key only, and only when a test has set localized; otherwise the scene gets no
  // text, as before the texts are loaded.
  std::optional<std::string> LocalizedText(std::string_view key) const override {
    if (!localized || key != "UI_Title_Checking_Version") return std::nullopt;
    return *localized;
  }
  std::optional<std::vector<MobileVersionRule>> rules;
  std::optional<std::string> localized;  // the title's progress text in the player's language
  std::string appVersion = "1.2.0";
  int nextLevel = 5;
  std::vector<std::string> calls;
};

// The scene refers to loop, popups and steps, and popups to loop. The order of declaration builds
// each after what it uses and destroys it before.
class FirstLoadTest : public ::testing::Test {
 protected:
  FirstLoadTest() {
    popups.SetTemplate(E_Popup::PopupAsk, {[] { return std::make_unique<PopupAsk>(); }, {}});
  }
  // The frames the start-up takes once the network check has answered.
  void StartUp() { loop.Run(0.1); }
  // The last n calls, or all of them when there are fewer: the min keeps the start from going
  // before begin().
  std::vector<std::string> Last(std::size_t n) const {
    return {steps.calls.end() - static_cast<long>(std::min(n, steps.calls.size())), steps.calls.end()};
  }

  FrameLoop loop;
  PopupManager popups{{loop.scheduler, loop.tweens, &loop.sound, nullptr}, nullptr};
  FakeSteps steps;
  SceneFirstLoad scene{loop.scheduler, popups, steps};
};

TEST_F(FirstLoadTest, WaitsForTheNetworkVerdictThenBuildsTheIndexesInOrder) {
  scene.Start();
  loop.Run(1.0);
  EXPECT_TRUE(steps.calls.empty()) << "nothing while the check is pending";
  EXPECT_EQ(scene.CurrentStage(), SceneFirstLoad::Stage::WaitingForNetwork);

  // A frame for the title alone, one for making the tables and indexes, one for writing them and going on.
  steps.status = NetStatus::NetVerified;
  loop.Step();
  EXPECT_TRUE(steps.calls.empty());
  loop.Step();
  // The whole list is compared, so a step that is missing, repeated or moved fails here.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"InitOption", "InitMapDataList", "InitGameData",
                                                   "InitLocalizing", "InitAdOptionValue", "SetFirstOwnData",
                                                   "InitFarms", "InitStarBoxes", "SendAppEventAppStart",
                                                   "_01AppLaunched"}));
  loop.Step();
  // No version rules have arrived, and that does not hold the player back: the spec request and
  // the way to the lobby fall in the same frame.
  EXPECT_EQ(Last(3), (std::vector<std::string>{"SaveSpecData", "spec", "Lobby"}));
  // 10 calls from the frame before and 3 from this one, so nothing ran twice.
  EXPECT_EQ(steps.calls.size(), 13u);
}

// Offline counts as a verdict, so the sequence goes on, but without the spec request. Next level 1
// leads straight into the stage (level 1, bet 1) instead of the lobby.
TEST_F(FirstLoadTest, NoNetworkSkipsTheSpecRequestAndANewPlayerGoesToLevelOne) {
  steps.status = NetStatus::Offline;
  steps.nextLevel = 1;
  scene.Start();
  StartUp();
  EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "spec"), 0);
  EXPECT_EQ(Last(1), (std::vector<std::string>{"StartStage 1 1"}));
  EXPECT_EQ(scene.CurrentStage(), SceneFirstLoad::Stage::Done);
}

TEST_F(FirstLoadTest, ProgressTextIsInThePlayersLanguageOnceTheTextsExist) {
  steps.status = NetStatus::Offline;
  steps.localized = "버전 확인 중";
  scene.Start();
  StartUp();
  EXPECT_EQ(scene.ProgressText(), "버전 확인 중");
}

// Each text is read before the time runs on, so the first has no dots and the fifth, after four
// periods, has none again. The scene is never started: SetLoadingText alone sets the dots going.
TEST_F(FirstLoadTest, ProgressLabelCyclesItsDots) {
  scene.SetLoadingText("Checking Version");
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(scene.ProgressText());
    loop.Run(SceneFirstLoad::kDotSeconds);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Checking Version", "Checking Version.", "Checking Version..",
                                            "Checking Version...", "Checking Version"}));
}

// Fills the fields by position, force before choose; the first and last fields stay at 1 and 0 in
// every rule here.
MobileVersionRule Rule(std::string os, std::string version, int force, int choose) {
  return {1, std::move(os), std::move(version), force, choose, 0};
}

TEST_F(FirstLoadTest, OptionalUpdateAsksAndNoGoesOn) {
  steps.status = NetStatus::NetVerified;
  steps.rules = std::vector{Rule("android", "1.3.0", 0, 1)};
  scene.Start();
  StartUp();
  // The cast gives null both when no popup is open and when another kind is, so the assertion
  // covers both.
  auto* ask = dynamic_cast<PopupAsk*>(popups.GetCurrentPopup());
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(ask->IsNoButtonShown());
  // The fixture supplies no text for this key, so the description shows the key itself.
  EXPECT_EQ(ask->Desc(), "Key : Force_Update_Desc");
  ask->SelectYes();
  EXPECT_EQ(Last(1), (std::vector<std::string>{"store"}));
  EXPECT_EQ(popups.GetOpendPopupCount(), 1) << "yes leaves the question open";
  // The pointer is still good because yes left the popup open; after this call it is closed and
  // must not be used again.
  ask->SelectNo();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(Last(1), (std::vector<std::string>{"Lobby"}));
}

TEST_F(FirstLoadTest, ForcedUpdateOffersOnlyTheStore) {
  steps.status = NetStatus::NetVerified;
  steps.rules = std::vector{Rule("android", "1.3.0", 1, 0)};
  scene.Start();
  StartUp();
  auto* ask = dynamic_cast<PopupAsk*>(popups.GetCurrentPopup());
  ASSERT_NE(ask, nullptr);
  EXPECT_FALSE(ask->IsNoButtonShown());
  // With no button to decline, the back key must not become a way round the question, so neither
  // the key nor CloseByBackBlock closes it.
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::Blocked);
  popups.CloseByBackBlock();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1) << "only its buttons answer it";
  ask->SelectYes();
  // A full second more shows that yes does not lead to the lobby later either.
  loop.Run(1.0);
  EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "Lobby"), 0);
  EXPECT_EQ(Last(1), (std::vector<std::string>{"store"}));
}

TEST(UpdateCheck, FollowsTheFirstRuleOfThisPlatform) {
  struct Case {
    const char* name;
    std::vector<MobileVersionRule> rules;
    std::string app;
    std::optional<UpdateRequirement> expect;
  };
  // The expected pair is {choose, force}, the reverse of Rule's last two arguments: Rule(..., 0,
  // 1) gives {true, false}. In "first android wins" the first rule asks for 1.0.0, which the app
  // has, so the answer is none and the 9.0.0 rule after it is not considered.
  const std::vector<Case> cases = {
      {"optional", {Rule("android", "1.3.0", 0, 1)}, "1.2.0", UpdateRequirement{true, false}},
      {"forced", {Rule("android", "1.3.0", 1, 0)}, "1.2.0", UpdateRequirement{false, true}},
      {"both", {Rule("android", "1.3.0", 1, 1)}, "1.2.9", UpdateRequirement{true, true}},
      {"same version", {Rule("android", "1.3.0", 1, 1)}, "1.3.0", std::nullopt},
      {"newer app", {Rule("android", "1.3.0", 1, 0)}, "2.0.0", std::nullopt},
      {"neither flag", {Rule("android", "9.0.0", 0, 0)}, "1.0.0", std::nullopt},
      {"flag 2 is not 1", {Rule("android", "9.0.0", 2, 0)}, "1.0.0", std::nullopt},
      {"other os only", {Rule("ios", "9.0.0", 1, 0)}, "1.0.0", std::nullopt},
      {"first android wins",
       {Rule("android", "1.0.0", 1, 0), Rule("android", "9.0.0", 1, 0)},
       "1.0.0",
       std::nullopt},
      {"no rules", {}, "1.0.0", std::nullopt},
  };
  // The rules go in by pointer so that null can stand for an answer not yet received; an empty
  // list is an answer, and both ask for no update.
  for (const auto& c : cases) EXPECT_EQ(CheckUpdate(&c.rules, c.app), c.expect) << c.name;
  EXPECT_EQ(CheckUpdate(nullptr, "1.0.0"), std::nullopt) << "no answer yet";
}

}  // namespace
}  // namespace croptangle::shell
