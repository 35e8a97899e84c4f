// The UI script driver: the script reader's verdicts, and the runner against a small node tree on a headless
// engine (which node a tap reaches, the dump, popup checks, failures).
#include "shell/flow/ui_script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/base/lifetime.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "support/headless_engine.h"

namespace croptangle::shell {
namespace {

TEST(UiScriptParseTest, ReadsEveryCommandAndRefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* script;
    std::size_t commands;  // when accepted
    const char* error;     // a part of the refusal, or empty
  };
  const Case cases[] = {
      {"wait 1.5\n# note\n\ntap btnShop\ntap-text UI_Ok\ntap-at 540 960\nback\nshot a.png\ndump\n"
       "expect-popup PopupShop\nquit\n",
       9, ""},
      {"expect-popup Null", 1, ""},
      {"wait 1\nfly away\n", 0, "script line 2 (\"fly away\"): unknown command"},
      {"wait -1", 0, "script line 1"},
      {"wait 4000", 0, "3600"},
      {"wait soon", 0, "wait needs seconds"},
      {"tap", 0, "tap needs one name"},
      {"tap a b", 0, "tap needs one name"},
      {"tap-at 1", 0, "tap-at needs X and Y"},
      {"tap-at 1 y", 0, "tap-at needs X and Y"},
      {"shot out.bmp", 0, ".png"},
      {"back now", 0, "takes no argument"},
      {"expect-popup PopupNowhere", 0, "popup kind"},
      {"type", 0, "type needs a text"},
      {"wait-network 30\nexpect-popup Null", 2, ""},
      {"wait-network 0", 0, "wait-network needs"},
      {"wait-network", 0, "wait-network needs"},
      {"wait-for btnShop 5\ntap btnShop", 2, ""},
      {"wait-for btnShop", 0, "wait-for needs a node name"},
      {"wait-for btnShop 0", 0, "wait-for needs a node name"},
  };
  for (const Case& c : cases) {
    UiScriptParse parse = ParseUiScript(c.script);
    if (*c.error == 0) {
      EXPECT_EQ(parse.error, "") << c.script;
      EXPECT_EQ(parse.commands.size(), c.commands) << c.script;
    } else {
      EXPECT_NE(parse.error.find(c.error), std::string::npos) << c.script << " -> " << parse.error;
    }
  }
  UiScriptParse parse = ParseUiScript("tap-at 10 20\nexpect-popup PopupShop\nwait 0.5");
  ASSERT_EQ(parse.commands.size(), 3u);
  EXPECT_EQ(parse.commands[0].point.x, 10);
  EXPECT_EQ(parse.commands[0].point.y, 20);
  EXPECT_EQ(parse.commands[1].popup, E_Popup::PopupShop);
  EXPECT_EQ(parse.commands[1].line, 2);
  EXPECT_EQ(parse.commands[2].seconds, 0.5);
  // A typed text keeps its inner spaces.
  parse = ParseUiScript("type  correct horse ");
  ASSERT_EQ(parse.commands.size(), 1u);
  EXPECT_EQ(parse.commands[0].argument, "correct horse");
}

class UiScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = engine::testing::StartHeadlessEngine();
    ASSERT_TRUE(engine_);
    // Two buttons of one name: the first is covered by a panel drawn over it, the second is free.
    covered_ = Place<engine::Button>({100, 100}, "btnShop");
    covered_->SetLabel("Shop");
    auto* cover = Place<engine::Node>({50, 50}, "cover");
    cover->SetSize({400, 400});
    cover->SetRaycastTarget(true);
    free_ = Place<engine::Button>({100, 900}, "btnShop");
    free_->SetLabel("Shop");
    free_->SetOnClick([this] { ++clicks_; });
    Place<engine::Label>({100, 1200}, "txtCoin", "1,000");
    Step(2);
  }
  template <class T, class... Args>
  T* Place(engine::Vec2 pos, Args&&... args) {
    T* n = engine_->Root().AddChild<T>(std::forward<Args>(args)...);
    n->SetAlignment({0, 0});
    n->SetPosition(pos);
    n->SetSize({200, 100});
    return n;
  }
  void Step(int frames) { engine::testing::StepFrames(*engine_, frames); }
  // Runs a script to its end, a frame between commands as the game does; the exit code.
  int RunScript(const std::string& script) {
    UiScriptParse parse = ParseUiScript(script);
    EXPECT_EQ(parse.error, "");
    UiScriptHost host{*engine_, [this] { return popups_; }, [] { return std::string("Lobby"); },
                      [](std::string_view key) { return key == "UI_Shop" ? std::string("Shop") : std::string(key); },
                      pending_};
    UiScriptRunner runner(std::move(host), parse.commands, out_, err_);
    for (int i = 0; i < 10000 && runner.AfterFrame(); ++i) Step(1);
    return runner.ExitCode();
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::Button* covered_ = nullptr;
  engine::Button* free_ = nullptr;
  std::vector<E_Popup> popups_;
  std::function<int()> pending_;
  int clicks_ = 0;
  std::ostringstream out_, err_;
};

TEST_F(UiScriptRunnerTest, TapsReachTheFirstUncoveredNodeByNameOrText) {
  EXPECT_EQ(RunScript("tap btnShop\nwait 0.2\ntap-text UI_Shop\n"), 0) << err_.str();
  EXPECT_EQ(clicks_, 2);
  EXPECT_EQ(covered_->ClickCount(), 0);
  free_->SetInteractable(false);
  EXPECT_EQ(RunScript("tap btnShop\n"), 1);
  EXPECT_NE(err_.str().find("ui script line 1 (\"tap btnShop\"): no visible, touchable node"), std::string::npos);
}

TEST_F(UiScriptRunnerTest, DumpListsScenePopupsButtonsAndLabels) {
  popups_ = {E_Popup::PopupLobbyOption, E_Popup::PopupShop};
  EXPECT_EQ(RunScript("dump\n"), 0);
  auto dump = nlohmann::json::parse(out_.str());
  EXPECT_EQ(dump["scene"], "Lobby");
  EXPECT_EQ(dump["popups"], nlohmann::json({"PopupLobbyOption", "PopupShop"}));
  ASSERT_EQ(dump["buttons"].size(), 2u);
  EXPECT_EQ(dump["buttons"][0]["enabled"], false);  // under the cover
  EXPECT_EQ(dump["buttons"][1]["name"], "btnShop");
  EXPECT_EQ(dump["buttons"][1]["text"], "Shop");
  EXPECT_EQ(dump["buttons"][1]["x"], 200);
  EXPECT_EQ(dump["buttons"][1]["y"], 950);
  EXPECT_EQ(dump["buttons"][1]["enabled"], true);
  EXPECT_NE(dump["labels"].dump().find(R"({"name":"txtCoin","text":"1,000"})"), std::string::npos);
}

TEST_F(UiScriptRunnerTest, ExpectPopupChecksTheTopAndEndsTheRunOnAMismatch) {
  popups_ = {E_Popup::PopupLobbyOption, E_Popup::PopupShop};
  EXPECT_EQ(RunScript("expect-popup PopupShop\n"), 0);
  EXPECT_EQ(RunScript("expect-popup PopupLobbyOption\ntap btnShop\n"), 1);
  EXPECT_NE(err_.str().find("expected PopupLobbyOption on top, found PopupShop"), std::string::npos);
  EXPECT_EQ(clicks_, 0);  // nothing after the failed check ran
  popups_.clear();
  EXPECT_EQ(RunScript("expect-popup Null\nquit\ntap btnShop\n"), 0);
  EXPECT_EQ(clicks_, 0);  // nothing after quit ran
}

TEST_F(UiScriptRunnerTest, WaitNetworkStepsFramesUntilNoAnswerIsPendingOrFailsAtItsDeadline) {
  // Three answers come in over the frames, the second one sending a follow-up: the tap after the wait runs
  // only once nothing has been pending for a few frames.
  int pending = 2, frames = 0;
  pending_ = [&] {
    ++frames;
    if (frames == 5 || frames == 9 || frames == 12) --pending;
    if (frames == 9) ++pending;  // an answer handled sends the next request of its flow
    return pending;
  };
  EXPECT_EQ(RunScript("wait-network 30\ntap btnShop\n"), 0) << err_.str();
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(clicks_, 1);
  EXPECT_GE(frames, 14);

  // A request that never gets its answer ends the run at the deadline, and nothing after the wait runs.
  pending_ = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let wall time pass between frames
    return 1;
  };
  EXPECT_EQ(RunScript("wait-network 0.05\ntap btnShop\n"), 1);
  EXPECT_NE(err_.str().find("ui script line 1 (\"wait-network 0.05\"): 1 requests still unanswered"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(clicks_, 1);
}

TEST_F(UiScriptRunnerTest, WaitForStepsFramesUntilTheNodeCanBeTappedOrFailsAtItsDeadline) {
  // The free button shows up after 20 frames: the tap after the wait reaches it.
  free_->SetActive(false);
  {
    int frames = 0;
    engine::Lifetime alive;
    engine_->GetScheduler().EveryFrame(
        [&](double) {
          if (++frames == 20) free_->SetActive(true);
        },
        alive.Ref(), engine::TimeKind::Unscaled);
    EXPECT_EQ(RunScript("wait-for btnShop 30\ntap btnShop\n"), 0) << err_.str();
    EXPECT_EQ(clicks_, 1);
    EXPECT_GE(frames, 20);
  }

  // Gone for good: the run ends at the deadline and nothing after the wait runs.
  free_->SetActive(false);
  engine::Lifetime alive;
  engine_->GetScheduler().EveryFrame(
      [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },  // wall time between frames
      alive.Ref(), engine::TimeKind::Unscaled);
  EXPECT_EQ(RunScript("wait-for btnShop 0.05\ntap btnShop\n"), 1);
  EXPECT_NE(err_.str().find("ui script line 1 (\"wait-for btnShop 0.05\"): no visible, touchable node named btnShop"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(clicks_, 1);
}

}  // namespace
}  // namespace croptangle::shell
