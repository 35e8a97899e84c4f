// The game screen on a headless engine: board set-up and phases, takes and the match check that waits for
// the flight, covered taps, pile-top roll, the fail chain with revive and exit, the clear with its payment,
// items and their spending, pause with restart and give-up, and the in-play tutorials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <SDL.h>

#include "play/game_item_button.h"
#include "play_fixture.h"

namespace croptangle::play::testing {
namespace {

using puzzle::GameItemType;
using puzzle::TilePos;
using shell::E_Popup;

// Drives the game screen on the fixture's headless engine by tile taps, popup buttons and stepped
// frames, then compares the screen, the puzzle core, the player record and the recorded server,
// sound, analytics and navigation calls. The core takes a tile at the tap, while flights, matches,
// popups and payments follow in engine time, so the lengths and order of the waits are part of
// each case. Recorded calls and the player record carry on through a test, even over a second
// Open, so later expectations build on earlier steps.
TEST_F(PlayFixture, TwoPhaseLevelBuildsTwoBoardsAndSlidesTheSecondIn) {
  auto& game = Open(kTwoSets + "@1|-1|2|1|1:0:0:1,1:2:0:1,1:4:0:1");
  ASSERT_EQ(game.BoardList().size(), 2u);
  float xs[2] = {game.BoardList()[0]->Position().x, game.BoardList()[1]->Position().x};
  // Sorted, so the check does not depend on which list entry holds the phase in play.
  std::sort(xs, xs + 2);
  EXPECT_FLOAT_EQ(xs[0], 0);
  EXPECT_FLOAT_EQ(xs[1], GameManager::kBoardSize.x + 1000);
  EXPECT_EQ(game.GetRemainTileCount(), 6);
  EXPECT_EQ(game.Title(), "UI_Common_Level_Format") << "without texts the header shows its key";
  EXPECT_TRUE(game.TouchEnabled()) << "no pile tops: taps are accepted at once";
  EXPECT_EQ(game.PhaseGage().PhaseCount(), 2);

  for (int x : {0, 2, 4, 6, 8, 10}) TapTile(TilePos(1, x, 0, 0));
  // Long enough for the last flight and match to end and the slide to begin, but not for the slide
  // to finish; the checks below need the board in motion.
  Seconds(1.2);
  ASSERT_EQ(game.GetNowPhase(), 1);
  engine::Node* second = nullptr;
  for (auto* b : game.BoardList()) {
    if (b->ActiveSelf() && b->Position().x != 0) second = b;
  }
  ASSERT_NE(second, nullptr) << "the second board is sliding in";
  EXPECT_GT(second->Position().x, 0);
  Seconds(1.1);
  EXPECT_FLOAT_EQ(second->Position().x, 0);
  EXPECT_EQ(game.GetRemainTileCount(), 3);
  // Both phases have a tile at this position. The first phase's one has been taken, so this finds
  // the second board's.
  EXPECT_FALSE(game.GetGameTile(TilePos(1, 0, 0, 0))->Moving()) << "later phases appear in place";
}

TEST_F(PlayFixture, TheMatchCheckWaitsForTheFlightIntoTheTray) {
  auto& game = Open(kTwoSets);
  TapTile(TilePos(1, 0, 0, 0));
  TapTile(TilePos(1, 2, 0, 0));
  TapTile(TilePos(1, 4, 0, 0));
  EXPECT_EQ(soundOut_.Count("sk_crt_common_block_touch"), 3);
  ASSERT_EQ(game.StockedTiles().size(), 3u);
  // The core counts a tile as soon as it is tapped; only the match waits for the picture to
  // arrive.
  EXPECT_EQ(game.Core().GetStockedTileCount(), 3);
  Seconds(0.5);
  EXPECT_EQ(game.Core().GetStockedTileCount(), 3) << "no match before the last tile has landed";
  EXPECT_TRUE(game.StockedTiles().back()->IsMoving());
  auto* first = game.StockedTiles().front();
  // Bounded at 60 frames, so a flight that never ends fails the next check instead of hanging the
  // test.
  for (int i = 0; i < 60 && first->IsMoving(); ++i) Step();
  ASSERT_FALSE(first->IsMoving());
  // The landing place is read at once, because the match soon empties the tray and the pointer to
  // the first tile must not be used after that.
  const engine::Vec2 landed = first->LocalToWorld(first->Size() * 0.5f);
  EXPECT_NEAR(landed.x, game.SlotScreenPos(0).x, 0.5f) << "the first tile landed on slot 0";
  EXPECT_NEAR(landed.y, game.SlotScreenPos(0).y, 0.5f);
  Seconds(0.3);
  EXPECT_EQ(game.Core().GetStockedTileCount(), 0);
  EXPECT_TRUE(game.StockedTiles().empty());
  EXPECT_GE(soundOut_.Count("sk_crt_common_pick"), 3);
  EXPECT_EQ(soundOut_.Count("sk_crt_common_destroy"), 1);
  ASSERT_FALSE(navigation_.missions.empty());
  EXPECT_EQ(navigation_.missions.front(), player::MissionEvent::Tile_Match);
  Seconds(1.0);
  EXPECT_GT(game.Bank().nowCoinCnt, 0) << "the set award reaches the coin counter";
  // The shown number runs behind the amount while it counts, so the two agree only after the wait.
  EXPECT_EQ(game.Bank().Text(), std::to_string(game.Bank().nowCoinCnt)) << "the counter has counted up";
}

TEST_F(PlayFixture, GoldTilesLoseValueWithOtherTakesAndPraiseWhatTheyPay) {
  // Gold group 1 (x 0, 2, 4) beside group 2 (x 6, 8, 10).
  auto& game = Open("1|1|0,1|1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:6:0:2,1:8:0:2,1:10:0:2");
  auto* gold = dynamic_cast<GameGoldTile*>(game.GetGameTile(TilePos(1, 0, 0, 0)));
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(game.GetGoldTileCount(), 3);
  EXPECT_EQ(gold->GoldCount(), 5);
  EXPECT_EQ(game.GetTileArt(1), -1) << "gold tiles show the gold picture";
  TapTile(TilePos(1, 6, 0, 0));
  EXPECT_EQ(gold->GoldCount(), 4) << "one other take while it lay open";
  const int starsBefore = game.Core().GetAchiveStar();
  TapTile(TilePos(1, 0, 0, 0));
  // The difference is taken around this single take. The tile began at 5 and lost 1 to the take at
  // x 6, so it pays 4.
  EXPECT_EQ(game.Core().GetAchiveStar() - starsBefore, 4) << "the view's count is what the gold tile pays";
  EXPECT_EQ(soundOut_.Count("sfx_gold_tile_touch"), 1);
  bool praised = false;
  // The praise is looked for by type through the whole node tree. The lambda calls itself, which
  // is why it is held in a std::function and captured by reference.
  std::function<void(engine::Node&)> find = [&](engine::Node& n) {
    if (dynamic_cast<GamePraise*>(&n) != nullptr) praised = true;
    for (auto& c : n.Children()) find(*c);
  };
  find(*root_);
  EXPECT_TRUE(praised);
  EXPECT_EQ(GamePraise::WordKeyFor(5), "UI_Game_Praise_Perfect");
  EXPECT_EQ(GamePraise::WordKeyFor(4), "UI_Game_Praise_Great");
  EXPECT_EQ(GamePraise::WordKeyFor(2), "UI_Game_Praise_Good");
  // Takes x 8 and then x 10, and stops once the tile at x 10 has left the board.
  for (int i = 0; i < 5; ++i) {
    TapTile(i % 2 == 0 ? TilePos(1, 8, 0, 0) : TilePos(1, 10, 0, 0));
    if (!game.GetGameTile(TilePos(1, 10, 0, 0))) break;
  }
  auto* second = dynamic_cast<GameGoldTile*>(game.GetGameTile(TilePos(1, 2, 0, 0)));
  ASSERT_NE(second, nullptr);
  // From 5, the takes at x 6, 0, 8 and 10 each cost one. Takes of its own gold group count too,
  // not only those of the other group.
  EXPECT_EQ(second->GoldCount(), 1) << "every take of another tile while it lies open costs one";
}

TEST_F(PlayFixture, CoveredTilesIgnoreTapsAndPileTopsRollBeforeTouchesCount) {
  // A pile of two (the top is takeable, the bottom covered) beside a set of three.
  auto& game = Open("1|-1|0,1|1,1|1:0:0:1:0:1,1:0:0:2:1:1,1:4:0:1,1:6:0:1,1:8:0:2,1:10:0:2");
  EXPECT_FALSE(game.TouchEnabled()) << "a pile top rolls first";
  EXPECT_TRUE(game.GetGameTile(TilePos(1, 0, 0, 1))->RemoveAble());
  EXPECT_FALSE(game.GetGameTile(TilePos(1, 0, 0, 0))->RemoveAble());
  EXPECT_FALSE(game.GetGameTile(TilePos(1, 0, 0, 0))->FaceShown()) << "a covered pile tile shows its back";
  // The wait begins with the delay the game itself reports for its tiles, so it follows the board;
  // a fixed time could end before the roll does.
  Seconds(game.CreateTileMoveDelay() + 0.5 + 1.6);
  EXPECT_TRUE(game.TouchEnabled());
  EXPECT_GE(soundOut_.Count("sk_crt_in_block_spin"), 1);

  // Called directly, because both pile tiles share one board position. This checks that the game
  // itself refuses the covered tile, whatever a screen tap would hit.
  game.ClickTile(TilePos(1, 0, 0, 0));
  EXPECT_EQ(game.Core().GetStockedTileCount(), 0);
  EXPECT_EQ(analytics_.Funnel("_05IngameStart"), 0) << "a covered tap reports nothing";
  TapTile(TilePos(1, 0, 0, 1));
  EXPECT_EQ(game.Core().GetStockedTileCount(), 1);
  // The start is reported with the first tile really taken, not with the first touch.
  EXPECT_EQ(analytics_.Funnel("_05IngameStart"), 1);
  Step(20);
  EXPECT_TRUE(game.GetGameTile(TilePos(1, 0, 0, 0))->RemoveAble()) << "the pile's bottom opened, with a fade";
}

TEST_F(PlayFixture, FullTrayFailsThenReviveAndCloseReportStatusZero) {
  while (player_->GetItemCount(GameItemType::STOCK_OVER) > 0) player_->UseItem(GameItemType::STOCK_OVER);
  player_->AddItem(GameItemType::STOCK_OVER, player::EarnedBy::Test, 1);
  auto& game = Open(SevenGroups());
  // One tile from each of seven groups: no three are alike, so the tray reaches seven without a
  // match.
  for (int g = 0; g < 7; ++g) TapTile(TilePos(1, 6 * g, 0, 0));
  Seconds(1.2);
  EXPECT_EQ(Top(), E_Popup::PopupFullBlockMsg);
  EXPECT_EQ(server_.snapshots.size(), 1u);
  EXPECT_EQ(server_.lastSnapshotTray.size(), 7u) << "the snapshot carries the full tray";
  EXPECT_EQ(soundOut_.Count("kw_block_full_alert"), 1);
  // The fail popup comes only after the full-tray message has had its time; the two follow one
  // another.
  Seconds(2.0);
  ASSERT_EQ(Top(), E_Popup::PopupInGameFail);
  Seconds(1.0);

  Press("Revive");
  // Pressing only schedules the revive. If the item were spent here, a play that ends within the
  // delay would lose it for nothing.
  EXPECT_EQ(player_->GetItemCount(GameItemType::STOCK_OVER), 1) << "spent when the revive runs, 0.3 s later";
  Seconds(0.5);
  EXPECT_EQ(player_->GetItemCount(GameItemType::STOCK_OVER), 0) << "one stock-over item spent";
  EXPECT_EQ(game.ReviveCount(), 1);
  EXPECT_EQ(game.Core().GetStockedTileCount(), 4) << "the last three tray tiles were set aside";
  EXPECT_EQ(game.TableOverTiles().size(), 3u);
  EXPECT_FALSE(game.Core().IsGameEnd());

  // Groups 1 to 3 get their second tile: seven again. No item left and no coins for the price.
  player_->UseCoin(player_->GetCoinAmount(), puzzle::ConsumedBy::ETC);
  // After the revive the tray holds one tile each of groups 1 to 4. Three second tiles make three
  // pairs and a single, 4 + 3 = 7, so the tray is full again with nothing to match.
  for (int x : {2, 8, 14}) TapTile(TilePos(1, x, 0, 0));
  Seconds(4.5);
  ASSERT_EQ(Top(), E_Popup::PopupInGameFail);
  Press("Revive");
  EXPECT_EQ(Top(), E_Popup::PopupInGameFail) << "without coins the shop opens and the fail popup stays";
  ASSERT_EQ(navigation_.shops.size(), 1u);
  EXPECT_EQ(navigation_.shops[0], player::Purchase_Need_Place::Hint);
  Step(6);  // the frame's buttons take one click within five frames
  Press("Close");
  // Two full trays but a single end report: the one that was revived sends none.
  ASSERT_EQ(server_.ends.size(), 1u);
  EXPECT_EQ(server_.ends.back().status, 0);
  EXPECT_EQ(navigation_.lobbyLoads, 1);
  EXPECT_EQ(player_->GetCoinAmount(), 0) << "nothing is paid on leaving";
}

// The fail popup's revive belongs to the play it was pressed in: a restart within its 0.3 s neither revives
// the new play nor spends the stock-over.
TEST_F(PlayFixture, ARestartBeforeTheReviveRunsDropsItAndSpendsNothing) {
  while (player_->GetItemCount(GameItemType::STOCK_OVER) > 0) player_->UseItem(GameItemType::STOCK_OVER);
  player_->AddItem(GameItemType::STOCK_OVER, player::EarnedBy::Test, 1);
  auto& game = Open(SevenGroups());
  for (int g = 0; g < 7; ++g) TapTile(TilePos(1, 6 * g, 0, 0));
  Seconds(4.2);
  ASSERT_EQ(Top(), E_Popup::PopupInGameFail);
  const int coins = player_->GetCoinAmount();
  Press("Revive");
  // Shorter than the 0.3 s delay, so the revive is still pending when the level restarts.
  Seconds(0.1);
  game.RestartGame();
  // Well past the moment the old revive would have run, so a callback that outlived its play would
  // show up in the checks below.
  Seconds(1.0);
  EXPECT_EQ(game.ReviveCount(), 0);
  EXPECT_EQ(game.Core().GetStockedTileCount(), 0) << "the new play is untouched";
  EXPECT_TRUE(game.TableOverTiles().empty());
  EXPECT_EQ(player_->GetItemCount(GameItemType::STOCK_OVER), 1) << "the stock-over is still owned";
  EXPECT_EQ(player_->GetCoinAmount(), coins);
}

TEST_F(PlayFixture, ClearPaysTheRewardAfterThePopupOpensAndRecordsTheLevel) {
  auto& game = Open(kTwoSets, 7, 2, 100);
  // Read after the start, so that the later difference is the reward alone.
  const int before = player_->GetCoinAmount();
  for (int x : {0, 2, 4, 6, 8, 10}) TapTile(TilePos(1, x, 0, 0));
  Seconds(1.0);
  EXPECT_TRUE(game.Core().IsGameEnd());
  // The record and the server report are complete before the clear popup opens; only the coins
  // wait for it.
  EXPECT_EQ(player_->GetMaxStage(), 7);
  EXPECT_EQ(player_->GetClearStar(7), 3) << "no gold group: three stars";
  ASSERT_FALSE(server_.ends.empty());
  EXPECT_EQ(server_.ends.back().status, 1);
  const int reward = game.GetAchiveCoin();
  // The stake part is 100 x 2 x 100 % = 200, on top of the coins achieved in play.
  EXPECT_EQ(reward, game.Core().GetAchiveCoin() + 200) << "stake 100 x betting 2 at the default bonus rate";
  Seconds(1.2);
  ASSERT_EQ(Top(), E_Popup::PopupInGameClear);
  auto* clear = dynamic_cast<PopupInGameClear*>(popups_.GetCurrentPopup());
  EXPECT_EQ(clear->StarsShown(), 3);
  EXPECT_EQ(clear->CoinText(), "0");
  // The popup is already open here but has not paid. The payment comes within the next 1.3 s, and
  // the shown number needs another second to count up to it.
  EXPECT_EQ(player_->GetCoinAmount(), before) << "the reward is paid by the popup";
  Seconds(1.3);
  EXPECT_EQ(player_->GetCoinAmount(), before + reward);
  Seconds(1.0);
  EXPECT_EQ(clear->CoinText(), GameDefine::GetPriceString(reward));
  EXPECT_TRUE(clear->NextButtonShown()) << "first clear of level 7";
  Press("Next");
  // Next does not start a level from here: it sets this flag on the player data and goes back to
  // the lobby.
  EXPECT_TRUE(player_->NeedNextLevelAutoPopUp);
  EXPECT_EQ(navigation_.lobbyLoads, 1);
}

TEST_F(PlayFixture, ItemsSpendOwnedOnesBuyWithCoinsOrOpenTheShop) {
  player_->SetMaxStage(30);
  auto& game = Open(kTwoSets, 31, 3, 1000);
  // A betting level of 3 on a stake of 1000 at 100 % gives 3000; the purchase further down relies
  // on this price.
  EXPECT_EQ(game.GetItemCost(GameItemType::UNDO), 3000);
  Seconds(1.0);
  // With level 30 cleared, several items introduce themselves one after another, and all of them
  // must be closed before the items are used.
  while (Top() != E_Popup::Null) {  // the first-unlock introductions
    Seconds(1.5);
    Press("Close");
    Seconds(1.0);
  }
  auto* undo = game.GetItemBtn(GameItemType::UNDO);
  ASSERT_TRUE(undo->IsUnlocked());
  EXPECT_TRUE(undo->ShowsItemLook());
  EXPECT_EQ(store_.GetInt(GameItemButton::UnlockKey(GameItemType::UNDO), 0), 1);

  TapTile(TilePos(1, 0, 0, 0));
  // Lets the tile land in the tray before it is taken back.
  Seconds(1.0);
  const int owned = player_->GetItemCount(GameItemType::UNDO);
  ASSERT_GT(owned, 0) << "the first-play grant";
  undo->UseItem();
  EXPECT_EQ(player_->GetItemCount(GameItemType::UNDO), owned - 1);
  EXPECT_EQ(game.Core().GetStockedTileCount(), 0) << "the tile went back";
  EXPECT_EQ(game.GetUsedItemCount(GameItemType::UNDO), 1);
  Seconds(0.6);
  EXPECT_NE(game.GetGameTile(TilePos(1, 0, 0, 0)), nullptr);
  undo->UseItem();
  // An item is spent only when it had an effect; the tray is empty, so the count must not move.
  EXPECT_EQ(player_->GetItemCount(GameItemType::UNDO), owned - 1) << "nothing to undo: nothing spent";

  while (player_->GetItemCount(GameItemType::SHUFFLE) > 0) player_->UseItem(GameItemType::SHUFFLE);
  // The purse is emptied first, so that it holds exactly 3500 whatever the start gave. With no
  // shuffle owned, the button pays 3000 from it, and the remaining 500 cannot pay a second time.
  player_->UseCoin(player_->GetCoinAmount(), puzzle::ConsumedBy::ETC);
  player_->GainCoin(3500, player::EarnedBy::Test, true);
  game.GetItemBtn(GameItemType::SHUFFLE)->UseItem();
  EXPECT_EQ(player_->GetCoinAmount(), 500) << "bought for the betting-scaled price";
  EXPECT_EQ(player_->GetItemCount(GameItemType::SHUFFLE), 0);
  game.GetItemBtn(GameItemType::SHUFFLE)->UseItem();
  EXPECT_EQ(player_->GetCoinAmount(), 500) << "too few coins: nothing spent";
  ASSERT_EQ(navigation_.shops.size(), 1u);
  EXPECT_EQ(navigation_.shops[0], player::Purchase_Need_Place::Hint);
  // Four uses leave two entries: the undo that worked and the shuffle that was bought. The refused
  // uses add nothing.
  EXPECT_EQ(analytics_.consumed.size(), 2u);
}

TEST_F(PlayFixture, LockedItemsDoNothingAndIntroductionsShowOnce) {
  auto& game = Open(kTwoSets, 2);
  EXPECT_EQ(Top(), E_Popup::PopupTutorialGameOver) << "level 2 never played";
  auto* shuffle = game.GetItemBtn(GameItemType::SHUFFLE);
  EXPECT_FALSE(shuffle->IsUnlocked());
  const int owned = player_->GetItemCount(GameItemType::SHUFFLE);
  // Calls the button's action directly, so the lock has to hold in UseItem itself and not only in
  // how the button looks.
  shuffle->UseItem();
  EXPECT_EQ(player_->GetItemCount(GameItemType::SHUFFLE), owned);
  Seconds(1.5);
  Press("Close");
  Seconds(0.5);
  EXPECT_EQ(Top(), E_Popup::Null);

  Open(kTwoSets, 2);
  EXPECT_EQ(Top(), E_Popup::Null) << "level 2 played before: no explanation";

  // With level 3 cleared, level 4 is the first that offers the undo item, so its introduction
  // opens.
  player_->SetMaxStage(3);
  Open(kTwoSets, 4);
  EXPECT_EQ(Top(), E_Popup::PopupResponsiveTutorial_item);
  Seconds(1.5);
  Press("Close");
  Seconds(1.0);
  // Goes through game_ from here on, because each Open starts another screen and the references
  // from the first one are out of date.
  EXPECT_TRUE(game_->GetItemBtn(GameItemType::UNDO)->ShowsItemLook())
      << "unlocked 0.5 s after the introduction";
  EXPECT_GE(soundOut_.Count("sk_crt_common_unlock"), 1);
  Open(kTwoSets, 4);
  EXPECT_EQ(Top(), E_Popup::Null) << "introduced once";
  EXPECT_TRUE(game_->GetItemBtn(GameItemType::UNDO)->ShowsItemLook());
}

TEST_F(PlayFixture, ItemIntroductionsWaitForTheSceneAndOpenOneAfterAnother) {
  player_->SetMaxStage(30);
  auto& game = Open(kTwoSets, 31, 1, 100, /*holdStartPopups=*/true);
  // Counted from the buttons instead of written as a number, so the test follows the unlock levels
  // in use.
  int unlocked = 0;
  for (GameItemType t :
       {GameItemType::UNDO, GameItemType::HINT, GameItemType::SHUFFLE, GameItemType::STOCK_OVER})
    unlocked += game.GetItemBtn(t)->IsUnlocked() ? 1 : 0;
  ASSERT_GE(unlocked, 2) << "the case needs several introductions";
  Seconds(1.0);
  EXPECT_EQ(popups_.GetOpendPopupCount(), 0) << "held while the scene switch runs";

  game.ReleaseStartPopups();
  Step();
  int introductions = 0;
  // The limit of 8 ends the loop even if an introduction kept coming back; the comparison after it
  // would then fail.
  for (int i = 0; i < 8 && Top() == E_Popup::PopupResponsiveTutorial_item; ++i) {
    ++introductions;
    EXPECT_EQ(popups_.GetOpendPopupCount(), 1) << "one introduction at a time";
    Seconds(1.5);
    Press("Close");
    Seconds(0.1);
    // At 0.1 s after closing nothing is on top yet. The further 0.4 s bring the next introduction,
    // or leave the screen empty and end the loop.
    EXPECT_EQ(Top(), E_Popup::Null) << "the next introduction waits for the closing animation";
    Seconds(0.4);
  }
  EXPECT_EQ(introductions, unlocked);
  EXPECT_EQ(Top(), E_Popup::Null);
}

TEST_F(PlayFixture, PauseRestartsAndGiveUpLeavesWithStatusTwo) {
  auto& game = Open(kTwoSets);
  game.PauseGame(true);
  EXPECT_FALSE(game.Core().IsPause()) << "nothing to pause before the first take";
  TapTile(TilePos(1, 0, 0, 0));
  popups_.Open(E_Popup::PopupGamePause);
  Step();
  EXPECT_TRUE(game.Core().IsPause());
  const double clock = game.Core().GetGameTimeExact();
  Seconds(1.0);
  // Exact equality is meant: a paused clock adds nothing at all, so the two readings are the same
  // number.
  EXPECT_EQ(game.Core().GetGameTimeExact(), clock) << "the game clock stands while paused";
  EXPECT_TRUE(game.StockedTiles().front()->IsMoving()) << "the flight waits too";
  Press("Restart");
  Seconds(0.5);
  EXPECT_FALSE(game.Core().IsPause());
  EXPECT_EQ(game.GetRemainTileCount(), 6) << "the level starts again";
  EXPECT_TRUE(game.StockedTiles().empty());

  // The restarted play needs a take of its own, since pausing has no effect before the first one.
  TapTile(TilePos(1, 0, 0, 0));
  Seconds(1.0);
  popups_.Open(E_Popup::PopupGamePause);
  Seconds(0.3);
  Press("Lobby");
  Seconds(0.3);
  // Lobby does not leave at once; it asks first and shows the coins that would be given up.
  ASSERT_EQ(Top(), E_Popup::PopupInGameGiveUp);
  EXPECT_EQ(dynamic_cast<PopupInGameGiveUp*>(popups_.GetCurrentPopup())->CoinText(),
            GameDefine::GetPriceString(game.GetAchiveCoin()));
  const int coins = player_->GetCoinAmount();
  Press("Exit");
  ASSERT_FALSE(server_.ends.empty());
  // The status tells the three ways out apart: 0 after a failed play, 1 after a clear, 2 on giving
  // up.
  EXPECT_EQ(server_.ends.back().status, 2);
  EXPECT_EQ(navigation_.lobbyLoads, 1);
  EXPECT_EQ(player_->GetCoinAmount(), coins);
}

TEST_F(PlayFixture, FirstGameTutorialGuidesTapsThenExplainsTheMatch) {
  // Level 1 as the guided tutorial expects it: tiles at x 9, 13 and 17 on row 7.
  Open("1|-1|0|1|1:9:7:1,1:13:7:1,1:17:7:1", 1);
  ASSERT_EQ(Top(), E_Popup::PopupResponsiveTutorial);
  auto* guided = dynamic_cast<PopupResponsiveTutorial*>(popups_.GetCurrentPopup());
  Step(2);
  ASSERT_TRUE(guided->WindowShown());
  Seconds(0.3);  // the dimming and the message have grown in
  {
    // The dimming reaches the frame's last pixel column and row, and its bands meet without a light seam
    // along the window's edges.
    engine::SurfacePtr frame = engine_.ReadFrame();
    ASSERT_TRUE(frame);
    // Weighs red, green and blue into one brightness from 0 to 255. Rows are found by the pitch,
    // which can be larger than width x 4.
    const auto luma = [&frame](int x, int y) {
      const auto* p = static_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
      return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    };
    const int w = frame->w, h = frame->h;
    const float ppu = engine_.PixelsPerUnit();
    const engine::Rect win = guided->Window();
    // The window is given in layout units and the frame in pixels, so its edges are scaled and
    // rounded before pixels beside them are picked.
    const int top = static_cast<int>(std::lround(win.y * ppu)), bottom = static_cast<int>(std::lround((win.y + win.h) * ppu));
    struct Probe {
      int x, y, nx, ny;  // a pixel and a neighbour of the same background
    };
    const int right = static_cast<int>(std::lround((win.x + win.w) * ppu));
    // Each probe compares a pixel on a critical edge with one a few pixels away over the same
    // background. A gap in the dimming or a seam between its bands would make the two differ by
    // more than 12.
    for (const Probe& p : {Probe{w - 1, h / 3, w - 3, h / 3}, Probe{w / 3, h - 1, w / 3, h - 3},
                           // On the diagonal out of the window's corner and beside it: no line there either.
                           Probe{right + 12, top - 12, right + 12, top - 18},
                           Probe{w - 1, h - 1, w - 3, h - 3}, Probe{w - 3, top, w - 3, top - 2},
                           Probe{w - 3, bottom, w - 3, bottom + 2}}) {
      EXPECT_NEAR(luma(p.x, p.y), luma(p.nx, p.ny), 12) << "pixel " << p.x << "," << p.y;
    }
  }
  const char* keys[] = {"Tutorial_FirstGame_1", "Tutorial_FirstGame_2", "Tutorial_FirstGame_3"};
  for (int step = 0; step < 3; ++step) {
    // Each step says what to do, beside the tile it points at and not over it.
    Seconds(0.3);
    // Read again for each step, because the window moves on to the next tile.
    const engine::Rect w = guided->Window();
    const engine::Node& note = guided->MessagePanel();
    ASSERT_TRUE(note.ActiveInHierarchy()) << step;
    EXPECT_FLOAT_EQ(note.Scale().x, 1) << "the text has popped in by step " << step;
    EXPECT_EQ(guided->MessageText().Text(), popups_.Text(keys[step])) << step;
    const engine::Vec2 n0 = note.LocalToWorld({0, 0}), n1 = note.LocalToWorld(note.Size());
    // The text must lie wholly above or wholly below the window; overlapping it even partly fails.
    EXPECT_TRUE(n1.y <= w.y || n0.y >= w.y + w.h) << "the text covers the tile of step " << step;
    engine_.InjectTap({w.x + w.w / 2, w.y + w.h / 2});
    Step(3);
  }
  EXPECT_EQ(analytics_.Funnel("Tap_Tile"), 1);
  // The three tiles match, but their flight has not ended yet, so the tray still counts all of
  // them.
  EXPECT_EQ(game_->Core().GetStockedTileCount(), 3) << "the three guided taps took the tiles";
  EXPECT_EQ(Top(), E_Popup::Null) << "the explanation waits until the guided step has closed";
  Seconds(0.5);
  EXPECT_EQ(Top(), E_Popup::PopupTutorialMatch);

  popups_.CloseAllPopup(true, false);
  Open("1|-1|0|1|1:0:0:1,1:2:0:1,1:4:0:1", 1);
  ASSERT_EQ(Top(), E_Popup::PopupResponsiveTutorial) << "level 1 shows its tutorial at every start";
  // The earlier popup has been closed, so the pointer is fetched anew.
  guided = dynamic_cast<PopupResponsiveTutorial*>(popups_.GetCurrentPopup());
  Step(2);
  // This board has its tiles at x 0, 2 and 4 on row 0, where none of the guided positions lie.
  EXPECT_FALSE(guided->WindowShown()) << "no tile at the step's position";
  EXPECT_TRUE(guided->AnywhereTouch()) << "the player is not stuck: any touch goes on";
}

TEST_F(PlayFixture, VideoTutorialSkipsKindsWithoutAClipAndPausesThePlay) {
  auto& game = Open(kTwoSets);
  TapTile(TilePos(1, 0, 0, 0));
  auto* video = popups_.Open<PopupTutorial>(E_Popup::PopupTutorial);
  ASSERT_NE(video, nullptr);
  // Clips exist for the first and third of the kinds requested next, so the undo page in the
  // middle has to be passed over.
  video->SetClips({puzzle::TutorialType::GamePlay, puzzle::TutorialType::Item_Hint});
  video->SetTutorial(
      {puzzle::TutorialType::GamePlay, puzzle::TutorialType::Item_Undo, puzzle::TutorialType::Item_Hint});
  // Opening the popup pauses the play, which works here because a tile was taken first.
  EXPECT_TRUE(game.Core().IsPause());
  EXPECT_FALSE(video->VideoShown()) << "hidden until the first picture is ready";
  Step(2);
  EXPECT_TRUE(video->VideoShown());
  EXPECT_EQ(video->CurrentKind(), puzzle::TutorialType::GamePlay);
  Seconds(0.5);
  Press("Next");
  EXPECT_EQ(video->CurrentKind(), puzzle::TutorialType::Item_Hint) << "the undo page has no clip";
  Step(6);
  // On the last page with a clip, Next closes the popup, and the play goes on.
  Press("Next");
  Seconds(0.5);
  EXPECT_EQ(Top(), E_Popup::Null);
  EXPECT_FALSE(game.Core().IsPause());
}

}  // namespace
}  // namespace croptangle::play::testing
