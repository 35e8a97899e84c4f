// The popup stack: sorting orders, hiding and re-showing, back blocks, the back key, pooling, animations on
// unscaled time, toasts, the question popup and the tray-full message's timing.
#include <gtest/gtest.h>

#include <set>

#include "shell/services/popup_ask.h"
#include "shell/services/popup_full_block_msg.h"
#include "shell/services/popup_notice.h"
#include "shell_fixture.h"

namespace croptangle::shell {
namespace {

using testing::FrameLoop;
using testing::JournalPopup;

// Drives a real PopupManager frame by frame through a FrameLoop and checks the state it leaves
// after each step. Popups are opened through templates that build JournalPopup instances, which
// write their callbacks into one shared journal as "Name:event" entries; tests read that journal
// or look straight at the layers and back blocks. Stack changes show at once after Open or Close,
// while scale, fading and pooling settle only as the loop runs, so tests run it for a while before
// checking those. A derived fixture adds the question, tray-full and fail popups on top of the
// same setup.
class PopupManagerTest : public ::testing::Test {
 protected:
  // The popup's kind name is passed in as its journal name, so entries of different kinds can be
  // told apart although they share one vector. The 900 by 700 size belongs to the template and is
  // expected back from Size().
  PopupManagerTest() {
    for (E_Popup kind : {E_Popup::PopupNotice, E_Popup::PopupLevelList, E_Popup::PopupShop}) {
      popups.SetTemplate(
          kind,
          {[this, kind] { return std::make_unique<JournalPopup>(std::string(PopupName(kind)), &journal); },
           {900, 700}});
    }
  }
  // The cast is unchecked: it holds only while the manager in this fixture is built so that its
  // layers are PlainPopupLayer objects.
  PlainPopupLayer& LayerOf(Popup* p) { return static_cast<PlainPopupLayer&>(p->Layer()); }
  PlainPopupLayer& Block(int i) { return static_cast<PlainPopupLayer&>(popups.BackBlockAt(i)); }
  // Matches whole entries, so the popup name and the event must both be given, as in
  // "PopupNotice:show".
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
  }

  FrameLoop loop;
  std::vector<std::string> journal;
  // Must stay declared after loop and journal: it is built from the loop's scheduler, tweens and
  // sound, and members are destroyed in reverse order, so the manager goes before what it refers
  // to.
  PopupManager popups{{loop.scheduler, loop.tweens, &loop.sound, nullptr}, nullptr};
};

TEST_F(PopupManagerTest, StackDrawsEachPopupJustAboveItsBackBlock) {
  Popup* a = popups.Open(E_Popup::PopupNotice);
  Popup* b = popups.Open(E_Popup::PopupLevelList);
  Popup* c = popups.Open(E_Popup::PopupShop);
  ASSERT_EQ(popups.GetOpendPopupCount(), 3);
  ASSERT_EQ(popups.BackBlockCount(), 3);
  // A popup at stack index i draws at 2i + 1 and its back block at 2i, so indexes 0, 1 and 2 give
  // 1, 3 and 5 over blocks at 0, 2 and 4.
  EXPECT_EQ(a->GetSortingOrder(), 1);
  EXPECT_EQ(b->GetSortingOrder(), 3);
  EXPECT_EQ(c->GetSortingOrder(), 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Block(i).sortingOrder, 2 * i) << i;
  EXPECT_EQ(LayerOf(c).sortingOrder, 5);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupShop);
  EXPECT_EQ(c->Size(), (engine::Vec2{900, 700}));

  // Closing the middle layers and reopening reuses the freed orders.
  popups.Close(true);
  // Two closings leave one popup, so the next one takes index 1 again: its block is at 2 and the
  // popup at 3.
  popups.Close(true);
  Popup* d = popups.Open(E_Popup::PopupShop);
  EXPECT_EQ(d->GetSortingOrder(), 3);
  EXPECT_EQ(Block(1).sortingOrder, 2);
}

TEST_F(PopupManagerTest, NonOverlappingPopupHidesTheOneBelowUntilItCloses) {
  Popup* a = popups.Open(E_Popup::PopupNotice);
  // Lets the first opening animation finish before the journal is cleared; the counts below then
  // hold only what the second popup's opening and closing cause.
  loop.Run(0.5);
  journal.clear();
  popups.Open(E_Popup::PopupLevelList);
  // Hidden is not closed: the popup keeps its place in the stack, and only its layer is switched
  // off.
  EXPECT_FALSE(a->IsShown());
  EXPECT_FALSE(LayerOf(a).active);

  popups.Close();
  // No frame has run since Close, so the popup below comes back at once and does not wait for the
  // closing animation above it.
  EXPECT_TRUE(a->IsShown());
  EXPECT_EQ(Count("PopupNotice:openAnimStart"), 1) << "its opening animation is replayed";
  EXPECT_EQ(Count("PopupNotice:show"), 1);
  loop.Run(0.5);
  EXPECT_FLOAT_EQ(a->Scale(), 1.0f);
}

TEST_F(PopupManagerTest, OverlappingPopupKeepsTheOneBelowVisible) {
  // Replaces the shop template from the fixture. The flag is set inside the factory so that it is
  // already in place when Open deals with the popup below.
  popups.SetTemplate(E_Popup::PopupShop, {[this] {
                                            auto p = std::make_unique<JournalPopup>("Overlay", &journal);
                                            p->canOverlapPopup = true;
                                            return p;
                                          },
                                          {}});
  Popup* a = popups.Open(E_Popup::PopupNotice);
  loop.Run(0.5);
  journal.clear();
  popups.Open(E_Popup::PopupShop);
  EXPECT_TRUE(a->IsShown());
  popups.Close();
  // The popup below still gets one show callback over the overlay's opening and closing, but as it
  // was never hidden its opening animation is not replayed.
  EXPECT_EQ(Count("PopupNotice:show"), 1);
  EXPECT_EQ(Count("PopupNotice:openAnimStart"), 0);
}

TEST_F(PopupManagerTest, BackKeyClosesOnlyTheTopPopupAndRespectsItsFlag) {
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::NoPopup);
  int closed = 0;
  // The counter hangs on the lower popup only, so it must stay at 0 when the level list closes and
  // reach 1 when the notice itself goes.
  popups.Open(E_Popup::PopupNotice, [&] { ++closed; });
  Popup* top = popups.Open(E_Popup::PopupLevelList);
  top->canBackButtonClose = false;
  // Blocked differs from NoPopup: a popup is there and refuses the key, and the key does not pass
  // on to the popup beneath it.
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::Blocked);
  EXPECT_EQ(popups.GetOpendPopupCount(), 2);

  top->canBackButtonClose = true;
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::Closed);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupNotice);
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::Closed);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(closed, 1) << "closing through the back key runs the close event";
}

TEST_F(PopupManagerTest, BackBlockTouchFollowsThePopupFlags) {
  int closed = 0;
  Popup* p = popups.Open(E_Popup::PopupNotice, [&] { ++closed; });
  // Changed after opening, which shows that the flag is read when the tap comes and not fixed by
  // Open.
  p->useBackBlockClose = false;
  Block(0).Click();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);

  p->useBackBlockClose = true;
  ASSERT_TRUE(p->IsOpenAnimating());
  Block(0).Click();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1) << "a tap while it still grows belongs to the tap that opened it";
  // The extra 0.05 s carries the loop past the end of the tween, since time moves on in frames.
  loop.Run(Popup::kOpenTweenSeconds + 0.05);
  EXPECT_FALSE(p->IsOpenAnimating());
  Block(0).Click();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(closed, 1);

  popups.SetTemplate(E_Popup::PopupShop, {[this] {
                                            auto q = std::make_unique<JournalPopup>("Thru", &journal);
                                            // Set in the factory because the block already has to
                                            // be untouchable right after Open. The notice is gone
                                            // by then, so the shop's block is at index 0.
                                            q->useBackBlockRayCastTarget = false;
                                            return q;
                                          },
                                          {}});
  popups.Open(E_Popup::PopupShop);
  EXPECT_FALSE(Block(0).touchable);
  Block(0).Click();
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);
}

TEST_F(PopupManagerTest, BackBlockFadesInAndOutOnUnscaledTime) {
  loop.clock.SetTimeScale(0);
  popups.Open(E_Popup::PopupNotice);
  // The reference is taken while the popup is open, because after Close the block is no longer
  // reachable by index. It still exists while it fades, and afterwards as an inactive layer.
  PlainPopupLayer& block = Block(0);
  EXPECT_FLOAT_EQ(block.color.a, 0.0f);
  loop.Run(0.4);
  EXPECT_NEAR(block.color.a, 200.0f / 255.0f, 1e-4);
  EXPECT_FLOAT_EQ(popups.GetCurrentPopup()->Scale(), 1.0f) << "the opening animation ends while paused";

  popups.Close();
  EXPECT_EQ(popups.BackBlockCount(), 0);
  EXPECT_EQ(popups.FadingBackBlockCount(), 1);
  // Samples the fade-out midway, strictly between clear and full darkness; the next 0.3 s take it
  // past its end.
  loop.Run(0.15);
  EXPECT_GT(block.color.a, 0.0f);
  EXPECT_LT(block.color.a, 200.0f / 255.0f);
  loop.Run(0.3);
  EXPECT_EQ(popups.FadingBackBlockCount(), 0);
  EXPECT_FALSE(block.active);
}

// A popup opened over another (a reward over the pick game, a question over a notice) must not stack a
// second dimming over the first: at every frame at most one back block is visibly drawn, and the one shown
// reaches the popup's own darkness.
TEST_F(PopupManagerTest, AtMostOneDimLayerIsDrawnAtAnyFrame) {
  struct Step {
    char op;  // 'o' open, 'c' close (animated), 'i' close at once
    double then;  // seconds run afterwards
  };
  // The first case lets every fade finish. The second changes the stack after 0.05 s and 0.1 s, in
  // the middle of fades. The third reopens during a fade-out and also closes one popup at once.
  const std::vector<std::vector<Step>> cases = {
      {{'o', 0.5}, {'o', 0.5}, {'c', 0.5}, {'c', 0.5}},
      {{'o', 0.05}, {'o', 0.05}, {'o', 0.5}, {'c', 0.1}, {'c', 0.1}, {'c', 0.5}},
      {{'o', 0.5}, {'c', 0.1}, {'o', 0.5}, {'o', 0.5}, {'i', 0.5}, {'c', 0.5}},
  };
  const float dim = 200.0f / 255.0f;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    // Remembers every block met during the case, since a block that is fading out has left the
    // BackBlockAt range but may still be drawn. A set keeps a reused block from being counted
    // twice.
    std::set<PlainPopupLayer*> seen;
    const E_Popup kinds[] = {E_Popup::PopupNotice, E_Popup::PopupLevelList, E_Popup::PopupShop};
    // Both the expected stack depth and the index of the next kind, so a case may have at most
    // three popups open at a time.
    int open = 0;
    for (const Step& step : cases[n]) {
      if (step.op == 'o') {
        popups.Open(kinds[open++]);
      } else {
        popups.Close(step.op == 'i');
        --open;
      }
      for (int i = 0; i < popups.BackBlockCount(); ++i) seen.insert(&Block(i));
      // Checks after each single frame; looking only at the end of a step would miss a brief
      // overlap of two blocks. A step of 0.5 s gives about 30 checks.
      for (double t = 0; t < step.then; t += 1.0 / 60) {
        loop.Run(1.0 / 60);
        int drawn = 0;
        // An alpha of 0.01 or less counts as not visible, so a block just starting or ending its
        // fade does not fail the check.
        for (PlainPopupLayer* layer : seen) drawn += layer->active && layer->color.a > 0.01f;
        ASSERT_LE(drawn, 1) << "case " << n << " at " << t << " s after a step";
      }
      // Darkness is compared only when the step lasted at least one full fade. After a step of
      // 0.05 s the top block is still on its way to 200/255.
      if (open > 0 && step.then >= PopupManager::kBackBlockFadeSeconds) {
        EXPECT_NEAR(Block(open - 1).color.a, dim, 1e-4) << "case " << n;
      }
    }
    EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  }
}

TEST_F(PopupManagerTest, CloseAllClosesTopFirstAndLeavesNoBackBlock) {
  popups.Open(E_Popup::PopupNotice);
  popups.Open(E_Popup::PopupLevelList);
  popups.Open(E_Popup::PopupShop);
  loop.Run(0.5);
  journal.clear();
  // Closes with animation: the counts drop to zero immediately, while the blocks and closing
  // animations need the following half second.
  popups.CloseAllPopup();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(popups.BackBlockCount(), 0);
  loop.Run(0.5);
  EXPECT_EQ(popups.FadingBackBlockCount(), 0);
  std::vector<std::string> ends;
  // Keeps only the ends of closing animations, cut down to the popup name before the colon, so
  // their order can be compared with the stack from top to bottom.
  for (const auto& e : journal) {
    if (e.ends_with(":closeAnimEnd")) ends.push_back(e.substr(0, e.find(':')));
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"PopupShop", "PopupLevelList", "PopupNotice"}));
}

TEST_F(PopupManagerTest, InstancesArePooledAndStateIsSetOnEachOpening) {
  Popup* first = popups.Open(E_Popup::PopupNotice);
  // Closing at once frees the instance without waiting for an animation, so the next opening gets
  // the same pointer back: one create entry, two open entries.
  popups.Close(true);
  Popup* again = popups.Open(E_Popup::PopupNotice);
  EXPECT_EQ(first, again);
  EXPECT_EQ(Count("PopupNotice:create"), 1);
  EXPECT_EQ(Count("PopupNotice:open"), 2);

  // A second copy while the first is open, and one while the first still plays its closing animation.
  Popup* second = popups.Open(E_Popup::PopupNotice);
  EXPECT_NE(second, again);
  popups.Close();
  EXPECT_TRUE(second->InUse());
  // Neither earlier instance is free here: one is still open and the other is playing its closing
  // animation, so another one has to be supplied.
  Popup* third = popups.Open(E_Popup::PopupNotice);
  EXPECT_NE(third, second);
  loop.Run(0.5);
  EXPECT_FALSE(second->InUse());
  EXPECT_FALSE(LayerOf(second).active);
}

TEST_F(PopupManagerTest, BuriedPopupCannotCloseItself) {
  int closedA = 0;
  Popup* a = popups.Open(E_Popup::PopupNotice, [&] { ++closedA; });
  popups.Open(E_Popup::PopupLevelList);
  // Asks the lower popup to close while the level list covers it. The request is dropped: neither
  // popup goes and the close event does not run.
  a->OnPopupClose();
  EXPECT_EQ(popups.GetOpendPopupCount(), 2);
  EXPECT_EQ(closedA, 0);
  popups.Close();
  popups.Close();
  popups.Close();  // nothing open: no effect
  EXPECT_EQ(closedA, 0) << "Close never runs the close event";
}

TEST_F(PopupManagerTest, OpenButtonDoesNotStackASecondCopy) {
  EXPECT_NE(popups.OpenUnlessOnTop(E_Popup::PopupShop), nullptr);
  EXPECT_EQ(popups.OpenUnlessOnTop(E_Popup::PopupShop), nullptr);
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);
  // The refusal concerns only the kind on top; a different kind is stacked as usual.
  EXPECT_NE(popups.OpenUnlessOnTop(E_Popup::PopupNotice), nullptr);
  EXPECT_EQ(popups.GetOpendPopupCount(), 2);
}

TEST_F(PopupManagerTest, OpenAndCloseSoundsFollowTheFlags) {
  Popup* p = popups.Open(E_Popup::PopupNotice);
  loop.Step();
  popups.Close(false, /*playCloseSound=*/false);
  loop.Step();
  p = popups.Open(E_Popup::PopupNotice);
  p->isPlayCloseSound = false;
  popups.Close();
  loop.Step();
  popups.Open(E_Popup::PopupShop);
  popups.Close();
  EXPECT_EQ(loop.audio.effects, (std::vector<std::string>{}))
      << "no clips are loaded: keys without clip play nothing";

  // From here on both keys have a clip, and the recorded effect is the clip's name.
  loop.sound.SetClip(E_SFX::kw_common_popup_open, {1, "open"});
  loop.sound.SetClip(E_SFX::kw_common_popup_close, {2, "close"});
  loop.Step();
  popups.Open(E_Popup::PopupShop);
  loop.Step();
  popups.Close();
  EXPECT_EQ(loop.audio.effects, (std::vector<std::string>{"open", "close"}));
}

TEST_F(PopupManagerTest, SceneIsAskedToSetItsUILayerOnOpenAndClose) {
  int asked = 0;
  // Called once for the opening and once for the closing, which makes 2.
  popups.SetSceneUILayerHook([&] { ++asked; });
  popups.Open(E_Popup::PopupNotice);
  popups.Close();
  EXPECT_EQ(asked, 2);
}

TEST_F(PopupManagerTest, OverPopupElementsSitAboveTheTopPopup) {
  // With no popup open the caller's own order comes back unchanged.
  EXPECT_EQ(popups.OverPopupSortingOrder(7), 7);
  popups.Open(E_Popup::PopupNotice);
  popups.Open(E_Popup::PopupShop);
  // The top popup is at index 1 and draws at 3, so elements go to 3 + 1 = 4 while particles share
  // order 3. The 7 passed in is not used.
  EXPECT_EQ(popups.OverPopupSortingOrder(7), 4);
  EXPECT_EQ(popups.OverPopupParticleSortingOrder(7), 3);
}

TEST_F(PopupManagerTest, ToastRisesForOneSecondThenGoesAway) {
  // Scaled time is stopped, so the toasts can only go away by unscaled time.
  loop.clock.SetTimeScale(0);
  popups.ShowToastMessageLocalKey({540, 900}, "Popup_Notice_Not_Enough_Coin");
  EXPECT_EQ(popups.ActiveToastCount(), 1);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0) << "toasts are not popups";
  loop.Run(0.5);
  EXPECT_EQ(popups.ActiveToastCount(), 1);
  popups.ShowToastMessage({100, 100}, "second");
  EXPECT_EQ(popups.ActiveToastCount(), 2);
  // The first toast is now 1.05 s old and gone, the second 0.55 s. Another 0.5 s brings the second
  // to 1.05 s as well, so each toast has its own timer.
  loop.Run(0.55);
  EXPECT_EQ(popups.ActiveToastCount(), 1);
  loop.Run(0.5);
  EXPECT_EQ(popups.ActiveToastCount(), 0);
}

// Adds the popups with behaviour of their own to the manager from the base fixture, whose three
// templates are registered first and stay available.
class PopupKindsTest : public PopupManagerTest {
 protected:
  PopupKindsTest() {
    popups.SetTemplate(E_Popup::PopupAsk, {[] { return std::make_unique<PopupAsk>(); }, {}});
    popups.SetTemplate(E_Popup::PopupFullBlockMsg,
                       {[] { return std::make_unique<PopupFullBlockMsg>(); }, {}});
    popups.SetTemplate(E_Popup::PopupInGameFail,
                       {[this] { return std::make_unique<FailPopup>(&journal); }, {}});
  }
  // Stands in the fail popup's place and records the coins handed to it. Starting at -1 keeps
  // "never called" apart from a handover of 0 coins.
  struct FailPopup : JournalPopup, GainedCoinsReceiver {
    explicit FailPopup(std::vector<std::string>* j) : JournalPopup("Fail", j) {}
    void SetGainedCoins(int c) override { coins = c; }
    int coins = -1;
  };
};

TEST_F(PopupKindsTest, AskRunsItsActionsAndClosesAsConfigured) {
  struct Case {
    bool yes, closeOnAnswer;
    int expectOpen;
  };
  // Covers both answers with and without closing. The same flag is passed for Yes and No, so
  // expectOpen is 0 when it is true and 1 when it is false.
  for (auto c : {Case{true, true, 0}, Case{true, false, 1}, Case{false, true, 0}, Case{false, false, 1}}) {
    // Clears the question that a case without closing left open; otherwise the next count would be
    // one too high.
    popups.CloseAllPopup(true);
    int yes = 0, no = 0;
    auto* ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
    ASSERT_NE(ask, nullptr);
    ask->SetAskSetting(
        "Popup_Ask_Quit_Application", c.closeOnAnswer, c.closeOnAnswer, [&] { ++yes; }, [&] { ++no; });
    c.yes ? ask->SelectYes() : ask->SelectNo();
    EXPECT_EQ(yes, c.yes ? 1 : 0);
    EXPECT_EQ(no, c.yes ? 0 : 1);
    EXPECT_EQ(popups.GetOpendPopupCount(), c.expectOpen) << c.yes << c.closeOnAnswer;
  }
}

TEST_F(PopupKindsTest, AskWithoutCancelHidesNoAndIgnoresIt) {
  auto* ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  int no = 0;
  ask->SetAskSetting(
      "Force_Update_Desc", false, false, {}, [&] { ++no; }, /*useCancelButton=*/false);
  EXPECT_FALSE(ask->IsNoButtonShown());
  EXPECT_EQ(ask->Desc(), "Key : Force_Update_Desc");
  // Calls the answer directly, past the hidden button, to show that the action itself is ignored
  // and not merely out of reach.
  ask->SelectNo();
  EXPECT_EQ(no, 0);
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);
  // A pooled instance does not carry the hidden button into its next opening.
  popups.Close(true);
  EXPECT_TRUE(popups.Open<PopupAsk>(E_Popup::PopupAsk)->IsNoButtonShown());
}

TEST_F(PopupKindsTest, FullBlockMessageHandsOverToTheFailPopupAfterItsTime) {
  loop.sound.SetClip(E_SFX::sk_crt_block_full_alert, {9, "alert"});
  auto* msg = popups.Open<PopupFullBlockMsg>(E_Popup::PopupFullBlockMsg);
  // Given to the message, not to the fail popup, which does not exist yet; the message passes the
  // amount on when it hands over.
  msg->SetGainedCoins(35);
  EXPECT_EQ(msg->Animator().CurrentState(), "OnMsg");
  EXPECT_EQ(loop.audio.effects, (std::vector<std::string>{"alert"}));
  EXPECT_EQ(popups.OnBackKey(), PopupManager::BackKey::Blocked);
  // The message is still up after 1.6 s and replaced after 1.75 s, so the handover must fall
  // between these two points.
  loop.Run(1.6);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupFullBlockMsg);
  loop.Run(0.15);
  ASSERT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupInGameFail);
  // One popup, not two: the message has left the stack and does not lie under the fail popup.
  EXPECT_EQ(popups.GetOpendPopupCount(), 1);
  // The cast relies on the fixture's template for this kind and on the type check above, which
  // stops the test if another popup is on top.
  EXPECT_EQ(static_cast<FailPopup*>(popups.GetCurrentPopup())->coins, 35);
}

TEST_F(PopupKindsTest, FullBlockMessageClosedEarlyLeavesNoTimerBehind) {
  popups.Open<PopupFullBlockMsg>(E_Popup::PopupFullBlockMsg);
  loop.Run(0.5);
  popups.Close(true);
  // Runs to 2.5 s after the opening, well past the handover time. A timer that outlived the
  // message would have opened the fail popup and made the count 1.
  loop.Run(2.0);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  // Reopened, it waits its full time again.
  popups.Open<PopupFullBlockMsg>(E_Popup::PopupFullBlockMsg);
  // One second lies inside the message's waiting time, so it must still be on top.
  loop.Run(1.0);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupFullBlockMsg);
}

}  // namespace
}  // namespace croptangle::shell
