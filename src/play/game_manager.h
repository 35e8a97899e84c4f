// GameManager: the controller of the game screen. It receives the level chosen outside the screen, owns the
// rules engine of the play, builds the board areas and views, forwards taps, turns every engine event into
// view changes, moves from phase to phase and hands the end of the level to the result flow.
// GameManager_Normal is the controller placed in the game screen: it adds sound, analytics, player data and
// the in-play tutorials.
//
// Sections: selection (static); construction and the screen's nodes; queries offered to popups, views and
// items; items and spending; pause, restart, revive and exit; engine event handlers; per frame.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/background_painter.h"
#include "engine/button.h"
#include "engine/label.h"
#include "play/game_define.h"
#include "play/game_hud.h"
#include "play/game_stocked_tile.h"
#include "play/game_tile.h"
#include "play/play_screen.h"
#include "play/play_services.h"
#include "puzzle/game_core.h"
#include "puzzle/game_item.h"
#include "puzzle/map_packet_data.h"
#include "puzzle/play_session.h"

namespace croptangle::play {

class GameItemButton;

class GameManager : public PlayScreen, private puzzle::PlayWallet {
 public:
  // ---- selection: survives scene changes ----
  static void SelectMap(const puzzle::MapPacketData& data, int bettingLevel);
  static void ClearSelection();
  static const std::optional<puzzle::MapPacketData>& SelectedMap() { return selectedMap; }
  static int CurrentBettingLevel() { return _currentBettingLevel; }
  static constexpr float matchMoveDelay = GameDefine::matchMoveDelay;

  // The screen's layout, in reference units (720 x 1280, drawn at 1.5 x on the 1080 x 1920 design).
  static constexpr float kReferenceScale = 1.5f;
  static constexpr engine::Vec2 kBoardSize{puzzle::PlayLayout::kBoardSize.x,
                                           puzzle::PlayLayout::kBoardSize.y};
  static constexpr engine::Vec2 kBoardCenter{puzzle::PlayLayout::kBoardCenter.x,
                                             puzzle::PlayLayout::kBoardCenter.y};
  static constexpr float kTrayHeight = puzzle::PlayLayout::kTrayHeight;
  static constexpr engine::Vec2 kTrayOrigin{puzzle::PlayLayout::kTrayOrigin.x,
                                            puzzle::PlayLayout::kTrayOrigin.y};
  static constexpr engine::Vec2 kRowOrigin{puzzle::PlayLayout::kRowOrigin.x,
                                           puzzle::PlayLayout::kRowOrigin.y};

  // Play records: every play started from now on writes its record to `file` (each play replacing the
  // last), or into `folder` as one file per play. Empty paths: no records.
  static void SetRecordTarget(std::filesystem::path file, std::filesystem::path folder);

  // The controller of the screen currently open, or null.
  static GameManager* Instance() { return instance_; }

  // Builds the screen's nodes under `parent` (a full-screen node of the scene). The creation step runs at
  // once: the engine is made, its events subscribed, touch input switched off.
  GameManager(PlayServices services, engine::Node& parent, std::uint64_t seed = 0);
  virtual ~GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // The start step: lays the screen out and starts the play.
  virtual void Start();
  virtual void OnGameStart() {}
  virtual void OnGameOver() {}
  virtual void OnGameClear(int /*starCount*/) {}
  // Runs the start sequence again on the same screen and engine.
  void RestartGame() override;
  virtual void OnClickTile() {}
  virtual void OnRevive() {}
  // A tap on a board tile view.
  void ClickTile(const puzzle::TilePos& pos) override;
  // The per-frame step (play time and the engine's clock).
  virtual void Update(double dt);

  // ---- queries ----
  int GetNowStageId() const { return core_.GetMapGID(); }
  int GetNowPhase() const { return core_.GetNowPhase(); }
  int goldIndex() const { return core_.GetGoldIndex(); }
  int GetBattingCoin() const { return session_.Stake(); }
  int GetAchiveCoin() const override { return session_.Reward(); }
  int StarGrade() const override { return session_.StarGrade(); }
  bool IsRemoveAbleTile(const puzzle::TilePos& pos) const { return core_.IsRemoveAbleTile(pos); }
  // -1: the gold picture; otherwise the art set's picture number.
  int GetTileArt(int groupNum) const;
  GameTile* GetGameTile(const puzzle::TilePos& pos) const;
  // A board tile view's centre in design units (what a touch would hit), or none.
  std::optional<engine::Vec2> GetTileScreenPos(const puzzle::TilePos& pos) const;
  int GetRemainTileCount() const;
  int GetGoldTileCount() const;
  void OnGoldAchiveMsg(const puzzle::TilePos& pos, int goldCnt);
  float TileSize() const { return tileSize_; }
  // The set-aside row's tiles: the board's size, but never larger than fits between the board and the
  // tray (the row's centre line is kRowCentreY below kRowOrigin, the tray's top 82 below it).
  static constexpr float kRowTileMaxSize = 72;
  static constexpr float kRowCentreY = 36;
  float RowTileSize() const;
  double PlayTime() const { return playTime_; }
  int ReviveCount() const { return reviveCount_; }
  double CreateTileMoveDelay() const { return createTileMoveDelay_; }
  bool TouchEnabled() const { return touchEnabled_; }
  const std::vector<GameStockedTile*>& StockedTiles() const { return stockedTile_; }
  const std::vector<GameTableOverTile*>& TableOverTiles() const { return tableOverTiles_; }
  const std::vector<engine::Node*>& BoardList() const { return boardList_; }
  GameBank& Bank() { return *bank_; }
  GameStarGageList& StarGage() { return *starGage_; }
  GamePhaseGage& PhaseGage() { return *phaseGage_; }
  const std::string& Title() const { return title_->Text(); }
  const puzzle::GameCore& Core() const { return core_; }
  const puzzle::PlaySession& Session() const { return session_; }
  const PlayServices& Services() const { return services_; }
  PlayParameter& Parameter() { return playParameter_; }
  engine::Button& PauseButton() { return *pauseButton_; }
  // A tray slot's centre in design units.
  engine::Vec2 SlotScreenPos(int slot) const { return tray_->LocalToWorld(SlotPos(slot)); }

  // ---- popups at the screen's start ----
  // Popups the screen wants at its start open one after another: `open` is called with the call that
  // its popup must make once it has closed. While held (a scene switch still shows the old scene's
  // picture) they wait; released, the first opens.
  using StartPopup = std::function<void(std::function<void()> closed)>;
  void HoldStartPopups() { startPopupsHeld_ = true; }
  void ReleaseStartPopups();
  void OpenStartPopup(StartPopup open);
  // Runs `run` now, or, while the start popups are held, once they are released: a tutorial that opens
  // with the level waits for the old scene's picture to have gone.
  void WhenStartPopupsMayOpen(std::function<void()> run);

  // ---- items ----
  int GetItemCost(GameItemType itemType) const override { return session_.ItemCost(itemType); }
  // Spends one owned item, or buys one for coins; false (and the shop) without enough coins.
  bool SpendOrBuyItem(GameItemType itemType);
  // An item button's tap: the item's condition, its spending (the shop when the coins are short), its effect.
  puzzle::ItemUse UseItem(GameItemType itemType);
  int GetUsedItemCount(GameItemType itemType) const { return session_.UsedItemCount(itemType); }
  GameItemButton* GetItemBtn(GameItemType itemType) const;
  bool HasItemButton(GameItemType itemType) const override { return GetItemBtn(itemType) != nullptr; }

  // ---- pause, revive, exit ----
  void PauseGame(bool isPause) override;
  // The revive of this play, 0.3 s from now (the stock-over is spent then); false and the shop when the
  // coins are short. A restart or the screen's end before then drops it.
  bool RequestRevive() override;
  // Leaves without reward: the fail popup's close (isFullBlock) or the give-up.
  void GameExit(bool isFullBlock) override;
  int LevelNumber() const override { return map_.gid; }

  // ---- the rest of what popups ask ----
  player::PlayerDataManager& Player() const override { return *services_.player; }
  PlayNavigation& Navigation() const override { return *services_.navigation; }
  const engine::TileAtlas* Atlas() const override { return services_.atlas; }
  engine::Node* GetTileView(const puzzle::TilePos& pos) const override;
  void FunnelStep(std::string_view step) override { services_.analytics->FunnelStep(step); }
  PlayScreenRef ScreenRef() { return PlayScreenRef{this, alive_.Ref()}; }

 protected:
  void OpenNextStartPopup();
  bool startPopupsHeld_ = false;
  bool startPopupShown_ = false;
  std::deque<StartPopup> heldStartPopups_;
  std::vector<std::function<void()>> afterStartHold_;
  // The start sequence (also run by RestartGame).
  void StartGame();
  void SetNextPhase(int phase);
  void SetStockTileDir();
  void ReadyRandomScroll();
  void SetTouchEnabled(bool on);
  void PlaySfx(shell::E_SFX key);
  std::string Text(std::string_view key) const;
  engine::Vec2 ScreenToFly(engine::Vec2 world) const;
  // The fly-layer point of the last taken tile, or none (a take from the stock-over row).
  std::optional<engine::Vec2> LastTouchFlyPos() const;
  void SendGameEnd(int stars, int status);
  // The counts the analytics read at a level's end or continue.
  void FillEndCounts();
  void FillNetParam(bool withBoard);
  // After the session revived this play.
  void OnRevived();
  // Writes this play's record (when recording).
  void WriteRecord();

  // PlayWallet: the player's purse as the session spends it.
  int ItemCount(GameItemType type) const override { return services_.player->GetItemCount(type); }
  int Coins() const override { return services_.player->GetCoinAmount(); }
  void BuyItem(GameItemType type, int price) override;
  void SpendOwnedItem(GameItemType type) override;

  // ---- engine event handlers ----
  void OnBoardInitialize(const puzzle::TileMap& map, bool isMove);
  void OnTileDisappear(const puzzle::TilePos& pos);
  void OnSetRemovealbeTile(const puzzle::TilePos& pos);
  void OnRemoveAbleTileEvent(const std::vector<puzzle::TilePos>& list);
  void OnStockTile(int slot, const puzzle::StockedTileData& entry);
  void OnMatchStockTile(const std::vector<puzzle::StockedTileData>& list);
  void OnMoveStockToMap(const puzzle::StockedTileData& entry, const puzzle::TilePos& pos,
                        const puzzle::TileData& data);
  void OnStockOverTile(int index, const puzzle::StockedTileData& entry);
  void RemoveStockOverTile(const puzzle::StockedTileData& entry);
  void AddCoinEffect(puzzle::AchiveCoinType type, int cnt, int showCount);
  void AddExpEffect(puzzle::AchiveCoinType type, int cnt, int showCount);

  GameTile* CreateTile(const puzzle::TilePos& pos, const puzzle::TileData& data, bool gold, bool fly,
                       double delay, std::optional<engine::Vec2> startLocal, double duration);
  void RemoveAllTiles();
  void PlaceTray(int addedIndex);
  void PlaceRow(double seconds, bool appendOnly);
  engine::Vec2 SlotPos(int slot) const;
  engine::Node* CurrentBoard() const;

  static inline std::optional<puzzle::MapPacketData> selectedMap;
  static inline int _currentBettingLevel = -1;
  static inline GameManager* instance_ = nullptr;
  static inline std::filesystem::path recordFile_;
  static inline std::filesystem::path recordFolder_;
  static inline int recordedPlays_ = 0;

  PlayServices services_;
  std::unique_ptr<LoggingPlayNavigation> ownNavigation_;
  std::unique_ptr<NetworkPlayServerReports> ownServer_;
  engine::Lifetime alive_;
  puzzle::PlaySession session_{puzzle::TrayFlightRule::Layout()};
  puzzle::GameCore& core_;
  std::uint64_t seed_ = 0;
  std::uint64_t playsStarted_ = 0;
  // The presentation's own draws (the pile-top roll's pictures): the play's random source stays the rules'.
  puzzle::Xoshiro256RandomSource viewRandom_;
  std::unique_ptr<puzzle::PlayRecord> record_;
  std::filesystem::path recordPath_;
  bool recordDirty_ = false;
  puzzle::MapData map_;
  PlayParameter playParameter_;
  bool parameterMade_ = false;
  TileArt art_;
  float tileSize_ = 100;
  // Added to every tile's place so that the board's tiles, piles included, sit centred in the board area.
  engine::Vec2 boardOffset_{0, 0};
  std::map<puzzle::TilePos, GameTile*, bool (*)(const puzzle::TilePos&, const puzzle::TilePos&)> gameTiles_{
      [](const puzzle::TilePos& a, const puzzle::TilePos& b) { return a.CompareShowOrder(b) < 0; }};
  std::vector<GameStockedTile*> stockedTile_;
  std::vector<GameTableOverTile*> tableOverTiles_;
  std::vector<engine::Node*> boardList_;
  int reviveCount_ = 0;
  double createTileMoveDelay_ = 0;
  double playTime_ = 0;
  bool touchEnabled_ = false;
  int startGeneration_ = 0;
  std::vector<puzzle::EventToken> tokens_;

  // nodes
  engine::Node* screen_ = nullptr;  // the reference-unit root
  engine::LifetimeRef screenLife_;
  engine::LifetimeRef backgroundLife_;
  engine::BackgroundImage* background_ = nullptr;
  engine::Node* boardParent_ = nullptr;
  engine::Node* tray_ = nullptr;
  engine::Node* row_ = nullptr;
  engine::Label* title_ = nullptr;
  engine::Button* pauseButton_ = nullptr;
  GameBank* bank_ = nullptr;
  GameStarGageList* starGage_ = nullptr;
  GamePhaseGage* phaseGage_ = nullptr;
  FlyLayer* fly_ = nullptr;
  engine::Node* praiseLayer_ = nullptr;
  std::vector<GameItemButton*> itemButtons_;
  player::PlayerDataManager::ListenerId backgroundListener_ = 0;
};

class GameManager_Normal : public GameManager {
 public:
  using GameManager::GameManager;
  ~GameManager_Normal() override;

  void Start() override;
  void OnGameStart() override;
  void OnGameOver() override;
  void OnGameClear(int starCount) override;
  void OnClickTile() override;
  void ClickTile(const puzzle::TilePos& pos) override;

  // The in-play tutorials of the level being started (level 1, level 2 never played, the gold level).
  void CheckTutorial(int playCountBefore);

 private:
  engine::Scheduler::Id playTimeTicker_ = 0;
};

}  // namespace croptangle::play
