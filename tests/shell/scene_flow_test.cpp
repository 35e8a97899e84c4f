// Scene switching with transitions, counted input locks, the loading overlay and the back key's routing.
#include <gtest/gtest.h>

#include "shell/flow/scene_control_manager.h"
#include "shell/flow/scenes.h"
#include "shell/services/popup_ask.h"
#include "shell_fixture.h"

namespace croptangle::shell {
namespace {

using testing::FrameLoop;

// A scene object that journals its calls.
class JournalScene : public SceneClass {
 public:
  // The journal is borrowed and must outlive the scene, since even the destructor writes to it.
  JournalScene(E_SCENE s, std::vector<std::string>* j) : SceneClass(s), j_(j) {}
  ~JournalScene() override { Note("destroyed"); }
  void OnCreate() override { Note("create"); }
  void OnSceneHide() override { Note("hide"); }
  void OnSceneShow() override { Note("show"); }
  void OnSceneLoadComplete() override { Note("loaded"); }
  void OnPressEscapeButton() override { Note("escape"); }

 private:
  // Entries read as scene name, colon, call, for example "Lobby:hide".
  void Note(const char* what) { j_->push_back(std::string(SceneName(Scene())) + ":" + what); }
  std::vector<std::string>* j_;
};

// Wires the real scene manager, popups, overlay and transitions to one FrameLoop, so a test moves
// them all on by stepping that loop. Scenes are journal scenes unless a test sets realLobby.
class SceneFlowTest : public ::testing::Test {
 protected:
  SceneFlowTest() {
    popups.SetTemplate(E_Popup::PopupAsk, {[] { return std::make_unique<PopupAsk>(); }, {}});
    // Writes into the same journal as the scenes, so its place among their calls can be checked.
    scenes.returnPooledObjects = [this] { journal.push_back("pools returned"); };
  }
  // Builds the scene object for the manager. FirstLoadScene gets none, which lets a test start
  // without an old scene to hide or destroy. The realLobby flag is read at the moment of the call,
  // so a test has to set it before it asks for the lobby.
  std::unique_ptr<SceneClass> Make(E_SCENE s) {
    if (s == E_SCENE::FirstLoadScene) return nullptr;
    if (s == E_SCENE::Lobby && realLobby) {
      return std::make_unique<SceneLobby>(SceneServices{&popups, &loop.sound, [this] { ++quits; }, {}, {}});
    }
    return std::make_unique<JournalScene>(s, &journal);
  }

  FrameLoop loop;
  // Declared before scenes, and members are destroyed in reverse order, so a scene that dies with
  // the manager can still write its "destroyed" entry.
  std::vector<std::string> journal;
  PopupManager popups{{loop.scheduler, loop.tweens, &loop.sound, nullptr}, nullptr};
  Loading loading{loop.scheduler};
  SceneLoading transitions{loop.scheduler};
  SceneControlManager scenes{loop.scheduler, popups, loading, transitions,
                             [this](E_SCENE s) { return Make(s); }};
  bool realLobby = false;
  int quits = 0;
};

TEST_F(SceneFlowTest, SwitchAppliesTheNewSceneOnlyOnceTheFadeCoversTheOldOne) {
  scenes.SetInitialScene(E_SCENE::Lobby);
  scenes.Start();
  popups.Open(E_Popup::PopupAsk);
  // Drops what the start of the lobby wrote, so the lists below hold the switch alone.
  journal.clear();

  scenes.LoadSceneAsync(E_SCENE::Game, LoadingType::Fade_Default, 0.1, 0);
  // The scene type changes with the request, while CurrentScene() keeps returning the old object
  // until the cover is complete. During a switch the two disagree on purpose.
  EXPECT_EQ(scenes.CurrentSceneType(), E_SCENE::Game);
  EXPECT_EQ(scenes.OldSceneType(), E_SCENE::Lobby);
  EXPECT_EQ(journal, (std::vector<std::string>{"Lobby:hide"}));
  EXPECT_EQ(scenes.CurrentScene()->Scene(), E_SCENE::Lobby) << "the old scene stays until covered";

  // Twelve steps of 1/60 s: the fade is visible but not yet opaque. The later runs bring the total
  // to 0.5 s, where the popups are gone, and 0.7 s, where the new scene is in place.
  loop.Run(0.2);
  EXPECT_TRUE(transitions.IsShown(LoadingType::Fade_Default));
  EXPECT_LT(transitions.CoverAlpha(LoadingType::Fade_Default), 1.0f);
  EXPECT_EQ(scenes.CurrentScene()->Scene(), E_SCENE::Lobby);

  loop.Run(0.3);  // the fade has covered the screen
  EXPECT_EQ(popups.GetOpendPopupCount(), 0) << "popups close while the screen is covered";
  loop.Run(0.2);  // the wait while covered is over
  ASSERT_EQ(scenes.CurrentScene()->Scene(), E_SCENE::Game);
  loop.Run(1.0);
  EXPECT_FALSE(scenes.IsSwitching());
  EXPECT_FALSE(transitions.IsShown(LoadingType::Fade_Default));
  // The order matters: pooled objects go back before the old scene is destroyed, and the old scene
  // is gone before the new one is created, so the two never exist together.
  EXPECT_EQ(journal, (std::vector<std::string>{"Lobby:hide", "pools returned", "Lobby:destroyed",
                                               "Game:create", "Game:show", "Game:loaded"}));
}

TEST_F(SceneFlowTest, RequestsWhileSwitchingRunInTheOrderAsked) {
  scenes.SetInitialScene(E_SCENE::FirstLoadScene);
  scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Dissolve);
  loop.Step();
  scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Dissolve);  // the scene already on its way: nothing more
  scenes.LoadSceneAsync(E_SCENE::Game, LoadingType::Fade_Default);
  // A plain LoadScene takes its place in the queue too, behind Game, although it names no
  // transition.
  scenes.LoadScene(E_SCENE::MapTool);
  scenes.LoadSceneAsync(E_SCENE::Null);
  EXPECT_EQ(scenes.CurrentSceneType(), E_SCENE::Lobby) << "queued requests wait for the running switch";
  // Long enough for three switches one after the other. The Null request leaves no trace: MapTool
  // is still the current type at the end.
  loop.Run(6.0);
  EXPECT_FALSE(scenes.IsSwitching());
  std::vector<std::string> created;
  // Only creations are compared, since they show which switches really ran and in which order.
  for (const std::string& line : journal) {
    if (line.ends_with(":create")) created.push_back(line);
  }
  EXPECT_EQ(created, (std::vector<std::string>{"Lobby:create", "Game:create", "MapTool:create"}));
  EXPECT_EQ(scenes.CurrentSceneType(), E_SCENE::MapTool);
  EXPECT_EQ(scenes.OldSceneType(), E_SCENE::Game);
}

TEST_F(SceneFlowTest, DissolveCapturesTheOldScreenAndReleasesIt) {
  int captures = 0, releases = 0;
  scenes.SetInitialScene(E_SCENE::FirstLoadScene);
  Popup* question = popups.Open(E_Popup::PopupAsk);
  // The capture is blended over the next scene: a popup in it would ghost there.
  transitions.Dissolve().captureScreen = [&] {
    // The checks sit inside the hook because this is the moment the picture is taken; after the
    // run they could not tell whether the popup was gone in time.
    ++captures;
    EXPECT_FALSE(question->IsShown());
    EXPECT_EQ(popups.BackBlockCount() + popups.FadingBackBlockCount(), 0);
  };
  transitions.Dissolve().releaseCapture = [&] { ++releases; };
  // With a scale of 0 the scaled game time stands still, so delay, capture and blend must all run
  // on unscaled time to get past this point.
  loop.clock.SetTimeScale(0);  // switches also run with the game paused
  scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Dissolve, 0, 0.1);
  loop.Run(0.05);
  EXPECT_EQ(captures, 0) << "the delay comes first";
  EXPECT_TRUE(question->IsShown());
  loop.Run(0.5);
  EXPECT_EQ(captures, 1);
  EXPECT_TRUE(transitions.Dissolve().HasImage());
  loop.Run(1.5);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(transitions.Dissolve().HasImage());
  EXPECT_FALSE(scenes.IsSwitching());
}

TEST_F(SceneFlowTest, InputLocksAreCounted) {
  JournalScene scene(E_SCENE::Lobby, &journal);
  engine::Node button;
  scene.AddRaycaster(&button);
  // Two locks need two unlocks: the count goes 2, 1, 0, and the button opens again at 0.
  scene.LockInput();
  scene.LockInput();
  EXPECT_TRUE(button.InputBlocked());
  scene.UnlockInput();
  EXPECT_TRUE(button.InputBlocked()) << "one lock is still held";
  scene.UnlockInput();
  EXPECT_FALSE(button.InputBlocked());

  // A stray unlock does not bank a credit against the next lock.
  scene.UnlockInput();
  // The count stayed at 0 after the stray unlock, so this lock makes it 1. Had it gone to -1, this
  // lock would give 0 and leave the button open.
  scene.LockInput();
  EXPECT_TRUE(button.InputBlocked());
  EXPECT_EQ(scene.InputLockCount(), 1);

  // A receiver added while locked starts locked.
  engine::Node late;
  scene.AddRaycaster(&late);
  EXPECT_TRUE(late.InputBlocked());
}

TEST_F(SceneFlowTest, BackKeyGoesToTheTopPopupElseTheSceneAndNeverThroughTheOverlay) {
  scenes.SetInitialScene(E_SCENE::Game);
  scenes.OnBackKey();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "Game:escape"), 1);

  Popup* p = popups.Open(E_Popup::PopupAsk);
  p->canBackButtonClose = false;
  scenes.OnBackKey();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "Game:escape"), 1)
      << "a refusing popup keeps it from the scene";
  // Made closable again first, so that the overlay is the one reason left for the popup to survive
  // the next press.
  p->canBackButtonClose = true;

  loading.ShowLoading("wait");
  scenes.OnBackKey();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1) << "ignored while the overlay shows";
  loading.HideLoading();
  // The overlay still counts as shown while it fades out, so the key works again only after the
  // fade has ended.
  loop.Run(0.5);
  scenes.OnBackKey();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
}

TEST_F(SceneFlowTest, LobbyBackKeyAsksToQuitOnceAndTheSecondPressClosesTheQuestion) {
  realLobby = true;
  scenes.SetInitialScene(E_SCENE::Lobby);
  scenes.OnBackKey();
  // Asserted, because the cast below relies on the top popup being a PopupAsk.
  ASSERT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupAsk);
  auto* ask = static_cast<PopupAsk*>(popups.GetCurrentPopup());
  EXPECT_TRUE(ask->IsNoButtonShown());
  // The question is now on top, so this press closes it instead of reaching the lobby, and closing
  // it this way does not quit.
  scenes.OnBackKey();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(quits, 0);

  scenes.OnBackKey();
  static_cast<PopupAsk*>(popups.GetCurrentPopup())->SelectYes();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
}

TEST_F(SceneFlowTest, LobbyShowPlaysItsMusicOnce) {
  // A key without a clip stays silent, so the clip has to be set before the lobby asks for its
  // music.
  loop.sound.SetClip(E_BGM::kw_bgm, {1, "kw_bgm"});
  realLobby = true;
  scenes.SetInitialScene(E_SCENE::Lobby);
  scenes.Start();
  // Shows the lobby a second time by hand; the music already playing must not start again.
  scenes.CurrentScene()->OnSceneShow();
  EXPECT_EQ(std::count(loop.audio.log.begin(), loop.audio.log.end(), "music kw_bgm loop"), 1);
}

TEST(LoadingOverlay, ShowTwiceFadesInOnceWithTheSecondText) {
  FrameLoop loop;
  Loading loading(loop.scheduler);
  loading.ShowLoading("first");
  loop.Run(0.1);
  const float midway = loading.Alpha();
  EXPECT_GT(midway, 0.3f);
  EXPECT_LT(midway, 0.7f);
  loading.ShowLoading("second");
  EXPECT_EQ(loading.Text(), "second");
  EXPECT_FLOAT_EQ(loading.Alpha(), midway) << "no restart of the fade";
  // 0.25 s in all since the first call, which is enough for full alpha because the second call
  // went on from the midway value.
  loop.Run(0.15);
  EXPECT_FLOAT_EQ(loading.Alpha(), 1.0f);

  loading.HideLoading();
  loop.Run(0.1);
  EXPECT_TRUE(loading.IsLoading()) << "still shown while fading out";
  loop.Run(0.15);
  EXPECT_FALSE(loading.IsLoading());
  loading.HideLoading();  // hidden: nothing happens
  EXPECT_FALSE(loading.IsLoading());
}

TEST(LoadingOverlay, ShowDuringFadeOutTurnsBack) {
  FrameLoop loop;
  Loading loading(loop.scheduler);
  loading.ShowLoading("a");
  loop.Run(0.3);
  loading.HideLoading();
  loop.Run(0.1);
  loading.ShowLoading("b");
  // Well beyond the length of a fade, so a fade-out left running would have hidden the overlay by
  // now.
  loop.Run(0.5);
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_FLOAT_EQ(loading.Alpha(), 1.0f);
}

TEST(LoadingOverlay, FadesWhileTheGameIsPaused) {
  FrameLoop loop;
  // Game time stands still from the start, so the alpha can rise only on unscaled time.
  loop.clock.SetTimeScale(0);
  Loading loading(loop.scheduler);
  loading.ShowLoading("x");
  loop.Run(0.3);
  EXPECT_FLOAT_EQ(loading.Alpha(), 1.0f);
}

}  // namespace
}  // namespace croptangle::shell
