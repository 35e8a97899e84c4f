// The play controller: screen nodes, the start sequence, engine event handlers, items, pause, revive, exit
// and the level-end flow of GameManager_Normal.
//
// Sections: selection; construction and layout; queries; items; pause, restart, revive, exit; start
// sequence and phases; engine event handlers; GameManager_Normal.
#include "play/game_manager.h"

#include <algorithm>
#include <cmath>

#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/play_record_json.h"
#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/renderer.h"
#include "play/game_item_button.h"
#include "play/play_popups.h"
#include "shell/services/popup.h"
#include "shell/services/popup_frame.h"
#include "puzzle/game_item_factory.h"
#include "puzzle/game_settings.h"

namespace croptangle::play {

using design_data::OptionDataManager;
using engine::Color;
using engine::Rect;
using engine::Vec2;
using puzzle::StockedTileData;
using puzzle::TileData;
using puzzle::TilePos;
using shell::E_Popup;
using shell::E_SFX;

namespace {

// Results of TilePosToLocalPos and FlyInOffset have y pointing the other way from node positions,
// so CreateTile passes both through here.
Vec2 FlipY(Vec2 v) {
  return {v.x, -v.y};
}

// The tray's frame and its seven slots.
class TrayBack final : public engine::Node {
 public:
  TrayBack() : Node("Tray") {}
  void Draw(engine::Renderer& r) override {
    const Rect rect = LocalRect();
    // The constructor of GameManager makes the tray exactly slot count times its height wide, so
    // every slot is a square of side h. Slot i starts at i * h, which has to agree with SlotPos,
    // where the tiles are placed.
    const float h = rect.h;
    r.FillRoundedRect({-16, -14, rect.w + 32, rect.h + 28}, 30, Color::Rgb(120, 78, 40, 235));
    r.FillRoundedRect({-10, -8, rect.w + 20, rect.h + 16}, 26, Color::Rgb(176, 120, 64));
    for (int i = 0; i < puzzle::GameSettings::gameOverStockCount; ++i) {
      r.FillRoundedRect({static_cast<float>(i) * h + 4, 4, h - 8, h - 8}, 14, Color::Rgb(110, 70, 34, 200));
    }
  }
};

// The banner of the tray-full message, drawn while that message is the top popup.
class FullBlockBanner final : public engine::Node {
 public:
  explicit FullBlockBanner(shell::PopupManager* popups, std::string text)
      : Node("FullBlockBanner"), popups_(popups) {
    label_ = AddChild<engine::Label>("Text", std::move(text), 60);
    label_->SetSize({640, 120});
    label_->SetBold(true);
    label_->SetOutline(4, Color::Rgb(120, 20, 20));
  }
  void Draw(engine::Renderer& r) override {
    const auto* msg = Current();
    // The band is drawn here while the text is a child node, so OnUpdate has to switch the label
    // by the same test.
    if (!msg) return;
    const Rect rect = LocalRect();
    r.FillRoundedRect({0, rect.h / 2 - 80, rect.w, 160}, 0, Color{0.7f, 0.1f, 0.1f, 0.85f});
  }

 protected:
  void OnUpdate(double) override {
    const auto* msg = Current();
    // Only the label is deactivated. The banner node itself stays active, so it keeps updating and
    // notices when the message comes to the top.
    label_->SetActive(msg != nullptr);
    label_->SetScale(msg ? msg->BannerScale() : 0.0f);
  }

 private:
  const shell::PopupFullBlockMsg* Current() const {
    // The popup type is compared first and the class is checked by the cast after it. No manager,
    // another popup on top or an unexpected class all give null, which the callers read as no
    // message.
    if (!popups_ || popups_->GetCurrentPopupType() != E_Popup::PopupFullBlockMsg) return nullptr;
    return dynamic_cast<const shell::PopupFullBlockMsg*>(popups_->GetCurrentPopup());
  }
  shell::PopupManager* popups_;
  engine::Label* label_;
};

// The fallback reporters are function statics: created on first use, shared by all managers and
// alive until the program ends, so the plain pointers kept in services_ stay valid.
LoggingPlayServerReports& DefaultServer() {
  static LoggingPlayServerReports s;
  return s;
}
LoggingPlayAnalytics& DefaultAnalytics() {
  static LoggingPlayAnalytics s;
  return s;
}

}  // namespace

// ---- selection --------------------------------------------------------------------------------------------

void GameManager::SelectMap(const puzzle::MapPacketData& data, int bettingLevel) {
  // The packet is kept whole because StartGame builds the map from it on each start and restart,
  // and also takes the coin reward from it.
  selectedMap = data;
  _currentBettingLevel = bettingLevel;
}

void GameManager::ClearSelection() {
  selectedMap.reset();
  // -1 stands for no betting level. With the selection cleared, the next StartGame falls back to
  // level 1.
  _currentBettingLevel = -1;
}

// ---- construction and layout ------------------------------------------------------------------------------

GameManager::GameManager(PlayServices services, engine::Node& parent, std::uint64_t seed)
    : services_(std::move(services)),
      core_(session_.Core()),
      seed_(seed),
      viewRandom_(seed ^ 0x766965777ULL) {
  // The engine and the player are used without null checks throughout. Server, analytics and
  // navigation are filled in just below and can then be used unchecked too; sound, popups, texts
  // and the background function may stay empty.
  assert(services_.engine && services_.player);
  // A server passed in wins, then one built on the network and owned here, then the logging one.
  // The order matters, since each step acts only while the pointer is still null.
  if (!services_.server && services_.network) {
    ownServer_ = std::make_unique<NetworkPlayServerReports>(*services_.network);
    services_.server = ownServer_.get();
  }
  if (!services_.server) services_.server = &DefaultServer();
  if (!services_.analytics) services_.analytics = &DefaultAnalytics();
  if (!services_.navigation) {
    ownNavigation_ =
        std::make_unique<LoggingPlayNavigation>(services_.popups, services_.loadLobby, services_.missions);
    services_.navigation = ownNavigation_.get();
  }
  // The newest manager becomes the current one. The destructor clears the pointer only if it still
  // names that object, so an old manager ending late does not wipe out its successor.
  instance_ = this;
  if (services_.popups) RegisterPlayPopups(*services_.popups, ScreenRef());
  art_.atlas = services_.atlas;
  art_.set = services_.tileArtSet;

  // The fallback recipe covers the case of no background function; otherwise the player's chosen
  // background replaces it before the node is built.
  engine::BackgroundRecipe recipe = engine::BackgroundRecipe::Fallback();
  if (services_.background) recipe = services_.background(services_.player->GetSelectedBackgroundID());
  background_ = parent.AddChild<engine::BackgroundImage>(recipe);
  background_->StretchToParent();

  // The parent may destroy these nodes before this object ends. The lifetime references let the
  // destructor find that out without touching a dead pointer.
  backgroundLife_ = background_->Owner();
  screen_ = parent.AddChild<engine::Node>("GameScreen");
  screenLife_ = screen_->Owner();
  screen_->SetAlignment({0, 0});
  // All positions and sizes below are in this 720 by 1280 space; the scale then brings the whole
  // screen to the real reference size.
  screen_->SetSize({720, 1280});
  screen_->SetScale(kReferenceScale);

  boardParent_ = screen_->AddChild<engine::Node>("BoardParent");
  boardParent_->SetAlignment({0, 0});
  boardParent_->SetSize(kBoardSize);
  // The constant names the board's centre, while the node is placed by its top-left corner, so
  // half the size is taken off.
  boardParent_->SetPosition(kBoardCenter - kBoardSize * 0.5f);

  row_ = screen_->AddChild<engine::Node>("StockOverRow");
  row_->SetAlignment({0, 0});
  row_->SetPosition(kRowOrigin);
  row_->SetSize({540, 80});

  tray_ = screen_->AddChild<TrayBack>();
  tray_->SetAlignment({0, 0});
  tray_->SetPosition(kTrayOrigin);
  tray_->SetSize({kTrayHeight * puzzle::GameSettings::gameOverStockCount, kTrayHeight});

  auto* top = screen_->AddChild<engine::Panel>(
      "TopBar", engine::PanelStyle{Color::Rgb(90, 60, 30, 150), Color::Clear(), 0});
  top->SetAlignment({0, 0});
  top->SetSize({720, 200});
  // The bar is created after the board, row and tray, so it is moved to the back; otherwise it
  // would be drawn over them.
  top->SetSiblingIndex(0);

  title_ = screen_->AddChild<engine::Label>("Title", "", 40);
  title_->SetLanguage(shell::LabelLanguage(services_.texts));
  title_->SetAlignment({0.5f, 0});
  title_->SetPosition({0, 24});
  title_->SetSize({320, 56});
  title_->SetBold(true);
  title_->SetOutline(3, Color::Rgb(70, 40, 10));

  pauseButton_ = screen_->AddChild<engine::Button>("PauseButton");
  pauseButton_->SetAlignment({0, 0});
  pauseButton_->SetPosition({20, 22});
  pauseButton_->SetSize({84, 84});
  pauseButton_->Style().fill = Color::Rgb(255, 190, 70);
  pauseButton_->Style().radius = 24;
  pauseButton_->SetLabel("II", 40);
  pauseButton_->SetOnClick([this] {
    if (services_.popups) services_.popups->OpenUnlessOnTop(E_Popup::PopupGamePause);
  });

  // The tutorial button: the video pages of the play and of the four items.
  auto* help = screen_->AddChild<engine::Button>("TutorialButton");
  help->SetAlignment({0, 0});
  help->SetPosition({116, 30});
  help->SetSize({68, 68});
  help->Style().fill = Color::Rgb(110, 190, 250);
  help->Style().radius = 34;
  help->SetLabel("?", 44)->SetBold(true);
  help->SetOnClick([this] {
    if (!services_.popups) return;
    if (auto* video = services_.popups->Open<PopupTutorial>(E_Popup::PopupTutorial)) {
      using puzzle::TutorialType;
      video->SetTutorial({TutorialType::GamePlay, TutorialType::Item_Undo, TutorialType::Item_Hint,
                          TutorialType::Item_Shuffle, TutorialType::Item_StockOver});
    }
  });

  bank_ = screen_->AddChild<GameBank>();
  bank_->SetAlignment({1, 0});
  bank_->SetPosition({-20, 30});
  // The bank has no access to the sound service and asks for its counting sound through this
  // callback.
  bank_->onCoinLoopSound = [this] { PlaySfx(E_SFX::kw_coin_count_loop); };

  starGage_ = screen_->AddChild<GameStarGageList>();
  starGage_->SetAlignment({0.5f, 0});
  starGage_->SetPosition({0, 100});
  starGage_->SetSize({380, 48});

  phaseGage_ = screen_->AddChild<GamePhaseGage>();
  phaseGage_->SetAlignment({0.5f, 0});
  phaseGage_->SetPosition({0, 160});
  phaseGage_->SetSize({180, 30});

  // The array order is the order on screen from left to right.
  const GameItemType items[] = {GameItemType::UNDO, GameItemType::HINT, GameItemType::SHUFFLE,
                                GameItemType::STOCK_OVER};
  for (int i = 0; i < 4; ++i) {
    auto* b = screen_->AddChild<GameItemButton>(*this, items[i]);
    b->SetAlignment({0, 0});
    // The buttons start at x 62, 218, 374 and 530. With a width of 128 the last one ends at 658,
    // which leaves 62 units on the right as on the left.
    b->SetPosition({static_cast<float>(62 + i * 156), 1104});
    itemButtons_.push_back(b);
  }

  // Tiles flying into the tray pass over the gauges and buttons.
  row_->SetAsLastSibling();
  tray_->SetAsLastSibling();

  // Banner, praise layer and fly layer are added after the tray was moved to the front, so they
  // are drawn above it, with the flying icons on top.
  auto* banner = screen_->AddChild<FullBlockBanner>(services_.popups, Text("Popup_FullBlock_Msg"));
  banner->SetAlignment({0, 0});
  banner->SetPosition({0, 470});
  banner->SetSize({720, 160});

  praiseLayer_ = screen_->AddChild<engine::Node>("PraiseLayer");
  praiseLayer_->StretchToParent();
  fly_ = screen_->AddChild<FlyLayer>();
  fly_->StretchToParent();
  // The bank and the gauge were built before the fly layer existed, so they receive it here.
  // Flight start points must be given in this layer's space, which is what ScreenToFly is for.
  bank_->SetFlyLayer(fly_);
  starGage_->SetFlyLayer(fly_);

  // Engine events.
  tokens_.push_back(core_.boardInitializeEvent.Subscribe(
      [this](const puzzle::TileMap& m, bool isMove) { OnBoardInitialize(m, isMove); }));
  // The rules live in the core, and these handlers only mirror its decisions in nodes. They are
  // connected here, before the first StartGame, because the board views are built by them.
  tokens_.push_back(core_.tileDisappearEvent.Subscribe([this](const TilePos& p) { OnTileDisappear(p); }));
  tokens_.push_back(
      core_.tileRemoveAbleEvent.Subscribe([this](const TilePos& p) { OnSetRemovealbeTile(p); }));
  tokens_.push_back(core_.removeAbleTileEvent.Subscribe(
      [this](const std::vector<TilePos>& l) { OnRemoveAbleTileEvent(l); }));
  tokens_.push_back(
      core_.stockTileEvent.Subscribe([this](int slot, const StockedTileData& e) { OnStockTile(slot, e); }));
  tokens_.push_back(core_.matchStockTileEvent.Subscribe(
      [this](const std::vector<StockedTileData>& l) { OnMatchStockTile(l); }));
  tokens_.push_back(core_.moveStockToMapEvent.Subscribe(
      [this](const StockedTileData& e, const TilePos& p, const TileData& d) { OnMoveStockToMap(e, p, d); }));
  tokens_.push_back(core_.onStockOverTileEvent.Subscribe(
      [this](int i, const StockedTileData& e) { OnStockOverTile(i, e); }));
  tokens_.push_back(
      core_.removeStockOverTileEvent.Subscribe([this](const StockedTileData& e) { RemoveStockOverTile(e); }));
  tokens_.push_back(core_.achiveCoinEvent.Subscribe(
      [this](puzzle::AchiveCoinType t, int cnt, int show) { AddCoinEffect(t, cnt, show); }));
  tokens_.push_back(core_.achiveExpEvent.Subscribe(
      [this](puzzle::AchiveCoinType t, int cnt, int show) { AddExpEffect(t, cnt, show); }));
  tokens_.push_back(core_.gamePhaseClearEvent.Subscribe([this](int phase) { SetNextPhase(phase); }));
  // The handler runs in the middle of a session step, so it only marks the record as due and
  // leaves the writing to Update.
  tokens_.push_back(core_.gameClearEvent.Subscribe([this](int stars) {
    recordDirty_ = true;
    OnGameClear(stars);
  }));
  tokens_.push_back(core_.gameOverEvent.Subscribe([this] {
    recordDirty_ = true;
    OnGameOver();
  }));

  // Taps stay blocked until ReadyRandomScroll opens them, so no tile can be picked before the
  // start sequence lets the player in.
  SetTouchEnabled(false);
  // The update runs on unscaled time and adds to playTime_ without asking for a pause, so the
  // reported play time includes paused seconds.
  services_.engine->GetScheduler().EveryFrame([this](double dt) { Update(dt); }, alive_.Ref(),
                                              engine::TimeKind::Unscaled);
  backgroundListener_ = services_.player->AddEvent(
      player::PlayerDataManager::EventType::Background_Change,
      [this] {
        if (services_.background)
          background_->SetRecipe(services_.background(services_.player->GetSelectedBackgroundID()));
      },
      alive_.Ref());
}

// The order counts. The record is written while the session is whole, then alive_ ends so that
// scheduled callbacks no longer reach this object. The screen is destroyed in the body, not left
// to later, because the item buttons unsubscribe through services_ when they are destroyed.
GameManager::~GameManager() {
  WriteRecord();
  alive_.End();
  services_.player->RemoveEvent(player::PlayerDataManager::EventType::Background_Change, backgroundListener_);
  if (instance_ == this) instance_ = nullptr;
  // The scene may have ended its tree first; only nodes still alive are ended here.
  if (screenLife_.Alive() && !screen_->IsDestroyed()) screen_->Destroy();
  if (backgroundLife_.Alive() && !background_->IsDestroyed()) background_->Destroy();
}

void GameManager::SetStockTileDir() {
  // The tray always lies below the board in play; the layout above is that one.
  services_.player->SetTileStockDir(false);
}

void GameManager::SetTouchEnabled(bool on) {
  // Blocking the screen stops node input, but the stock-over tiles' click handlers also check the
  // flag, so both have to change together.
  touchEnabled_ = on;
  screen_->SetBlocksInput(!on);
}

void GameManager::PlaySfx(E_SFX key) {
  if (services_.sound) services_.sound->PlaySFX(key);
}

// Without a text service the key itself is returned, so labels show something readable instead of
// staying blank.
std::string GameManager::Text(std::string_view key) const {
  return services_.texts ? services_.texts->GetLangValue(key) : std::string(key);
}

Vec2 GameManager::ScreenToFly(Vec2 world) const {
  return fly_->WorldToLocal(world);
}

// boardList_ leaves out phases without tiles, so the phase number is not its index. With phases
// full, empty, full, phase 2 has one filled phase before it and gives index 1, the second board.
// The index is capped at the last board, and with no boards the parent stands in.
engine::Node* GameManager::CurrentBoard() const {
  int index = 0;
  for (int p = 0; p < core_.GetNowPhase(); ++p) {
    const auto* board = map_.mapList.GetMap(p);
    if (board && !board->map.empty()) ++index;
  }
  if (boardList_.empty()) return boardParent_;
  return boardList_[static_cast<std::size_t>(std::min<int>(index, static_cast<int>(boardList_.size()) - 1))];
}

// This is the centre of a slot: slot 2 lies at two and a half tray heights from the left edge.
Vec2 GameManager::SlotPos(int slot) const {
  return {static_cast<float>(slot) * kTrayHeight + kTrayHeight / 2, kTrayHeight / 2};
}

// ---- queries
// ------------------------------------------------------------------------------------------------

int GameManager::GetTileArt(int groupNum) const {
  // -1 marks the gold group for the callers, which must deal with it before using the number as a
  // picture index. Group 0 is not taken for gold, even if the gold index is 0.
  if (groupNum == core_.GetGoldIndex() && groupNum > 0) return -1;
  const int art = core_.GetTileArtNum(groupNum);
  // The remainder keeps the number inside the picture set: with 20 pictures in a set, 23 would
  // give 3. A negative number becomes picture 0.
  return art < 0 ? 0 : art % puzzle::GameSettings::artCountInSet;
}

engine::Node* GameManager::GetTileView(const TilePos& pos) const {
  return GetGameTile(pos);
}

GameTile* GameManager::GetGameTile(const TilePos& pos) const {
  auto it = gameTiles_.find(pos);
  return it == gameTiles_.end() ? nullptr : it->second;
}

std::optional<Vec2> GameManager::GetTileScreenPos(const TilePos& pos) const {
  const GameTile* tile = GetGameTile(pos);
  if (!tile) return std::nullopt;
  return tile->LocalToWorld(tile->Size() * 0.5f);
}

// Tiles on the board and in the stock-over row count as remaining; those in the tray do not.
int GameManager::GetRemainTileCount() const {
  return static_cast<int>(gameTiles_.size() + tableOverTiles_.size());
}

int GameManager::GetGoldTileCount() const {
  return static_cast<int>(std::count_if(gameTiles_.begin(), gameTiles_.end(),
                                        [](const auto& kv) { return kv.second->IsGold(); }));
}

// The tile's view must still be in gameTiles_, because the praise is placed from it.
// OnTileDisappear therefore calls this before it removes the view. A count of 0 gets no word.
void GameManager::OnGoldAchiveMsg(const TilePos& pos, int goldCnt) {
  if (goldCnt <= 0) return;
  auto at = GetTileScreenPos(pos);
  if (!at) return;
  // One praise at a time: a new one replaces the last rather than drawing over it.
  for (const auto& child : praiseLayer_->Children()) child->Destroy();
  auto* praise = praiseLayer_->AddChild<GamePraise>(goldCnt, Text(GamePraise::WordKeyFor(goldCnt)),
                                                    shell::LabelLanguage(services_.texts));
  praise->SetAlignment({0, 0});
  praise->SetPivot({0.5f, 0.5f});
  praise->SetPosition(praiseLayer_->WorldToLocal(*at) + Vec2{50, -200});
}

// The result is empty when the last tap was on the stock-over row or the tapped tile's view is
// already gone. The callers then add their amount without any flying icons.
std::optional<Vec2> GameManager::LastTouchFlyPos() const {
  const auto& last = core_.GetLastTouchPos();
  if (last.stockOverIndex != -1) return std::nullopt;
  auto at = GetTileScreenPos(last.pos);
  if (!at) return std::nullopt;
  return ScreenToFly(*at);
}

// ---- items
// ----------------------------------------------------------------------------------------------------

void GameManager::BuyItem(GameItemType itemType, int price) {
  auto& player = *services_.player;
  // Buying only puts one item into the player's stock and takes the coins. Using it up is the
  // separate step in SpendOwnedItem.
  player.AddItem(itemType, player::EarnedBy::CoinBuy, 1);
  player.UseCoin(price, puzzle::GameItemFactory::GetConsumedBy(itemType));
  // The sum is kept twice because the reports differ: analytics receives playParameter_ as a
  // whole, the server only its net part.
  playParameter_.coinSpent += price;
  playParameter_.net.usedCoin += price;
}

void GameManager::SpendOwnedItem(GameItemType itemType) {
  services_.player->UseItem(itemType);
  switch (itemType) {
    case GameItemType::UNDO:
      ++playParameter_.net.useCountUndo;
      break;
    case GameItemType::HINT:
      ++playParameter_.net.useCountHint;
      break;
    case GameItemType::SHUFFLE:
      ++playParameter_.net.useCountShuffle;
      break;
    case GameItemType::STOCK_OVER:
      ++playParameter_.net.useCountStockOver;
      break;
    // Other types have no counter of their own, but they are still used up, listed in usedItems
    // and reported below.
    default:
      break;
  }
  playParameter_.usedItems.push_back(itemType);
  services_.analytics->ItemConsumed(itemType, LevelNumber(), CurrentBettingLevel());
}

bool GameManager::SpendOrBuyItem(GameItemType itemType) {
  // Anything but Spent leads to the shop and returns false, so the caller must not apply the item
  // in that case.
  if (session_.SpendOrBuyItem(itemType, *this) == puzzle::SpendResult::Spent) return true;
  services_.navigation->OpenShop(player::PlayerDataManager::GetPopUpNeedPlace(itemType),
                                 [this] { services_.navigation->ShowLobbyCoinDisplay(false); });
  return false;
}

puzzle::ItemUse GameManager::UseItem(GameItemType itemType) {
  const puzzle::ItemUse use = session_.UseItem(itemType, this);
  // Only a lack of coins opens the shop. Other refusals go back to the caller, and the button then
  // simply does nothing.
  if (use == puzzle::ItemUse::NotEnoughCoins) {
    services_.navigation->OpenShop(player::PlayerDataManager::GetPopUpNeedPlace(itemType),
                                   [this] { services_.navigation->ShowLobbyCoinDisplay(false); });
  }
  return use;
}

// Only the four items with a button are found; FREE_TICKET gives null.
GameItemButton* GameManager::GetItemBtn(GameItemType itemType) const {
  for (auto* b : itemButtons_) {
    if (b->ItemType() == itemType) return b;
  }
  return nullptr;
}

// ---- pause, restart, revive, exit -------------------------------------------------------------------------

void GameManager::PauseGame(bool isPause) {
  // Before the game has started there is nothing to pause. After that the session and the views
  // are paused together, since tray flights are timed to the session's match checks and would
  // drift apart if one ran on.
  if (!core_.IsGameStart()) return;
  session_.SetPause(isPause);
  for (auto* v : stockedTile_) v->SetPaused(isPause);
  for (auto& [pos, v] : gameTiles_) v->SetPaused(isPause);
}

// Only the play itself is repeated, with the same selection. The music, the item introductions and
// the fresh PlayParameter belong to Start and are not run again.
void GameManager::RestartGame() {
  StartGame();
}

// True means the session accepted the request and will report through the callback, so OnRevived
// may run later. The life check covers a manager that has ended by then. On false the shop opens.
bool GameManager::RequestRevive() {
  engine::LifetimeRef life = alive_.Ref();
  if (session_.RequestRevive(this, [this, life] {
        if (life.Alive()) OnRevived();
      })) {
    return true;
  }
  services_.navigation->OpenShop(player::PlayerDataManager::GetPopUpNeedPlace(GameItemType::STOCK_OVER),
                                 [this] { services_.navigation->ShowLobbyCoinDisplay(false); });
  return false;
}

// The end counts are refreshed first because the report carries them. The report goes out before
// continueCount is updated, so it still holds the earlier value.
void GameManager::OnRevived() {
  FillEndCounts();
  services_.analytics->Continue(LevelNumber(), CurrentBettingLevel(), playParameter_);
  reviveCount_ = session_.ReviveCount();
  playParameter_.net.continueCount = reviveCount_;
  OnRevive();
}

void GameManager::SetRecordTarget(std::filesystem::path file, std::filesystem::path folder) {
  recordFile_ = std::move(file);
  recordFolder_ = std::move(folder);
  // The file numbers start again with a new target, so the next play recorded into a folder is
  // play_001.
  recordedPlays_ = 0;
}

// This may be called at any time and more than once for one play: at its end, before a restart and
// on destruction. A later call writes to the same path again. Without a record or a path it does
// nothing.
void GameManager::WriteRecord() {
  if (!record_ || recordPath_.empty()) return;
  session_.FinishRecord();
  // The mark is cleared before the write, so a failure is logged once and not tried again in every
  // frame.
  recordDirty_ = false;
  if (auto written = design_data::WritePlayRecordFile(*record_, recordPath_); !written)
    engine::LogError("play: the play record {} cannot be written: {}", recordPath_.string(), written.error());
}

void GameManager::FillNetParam(bool withBoard) {
  auto& p = playParameter_.net;
  p.rewardCoin = selectedMap ? selectedMap->rewardCoin : map_.rewardCoin;
  p.goldBlockSet = playParameter_.goldTileCount;
  p.nowPhase = core_.GetNowPhase();
  p.nowStarCount = core_.GetGoldExpStar();
  // The lists are emptied even when no board is wanted, so the cells of an earlier snapshot do not
  // travel along with a later end report.
  p.boardCells.clear();
  p.stockList.clear();
  p.stockOverList.clear();
  if (!withBoard) return;
  for (const auto& [pos, data] : core_.GetMap()) p.boardCells.emplace_back(pos, data);
  for (const auto& e : core_.GetStockedTiles()) p.stockList.push_back(e.group());
  for (const auto& e : core_.GetTableOverTileDatas()) p.stockOverList.push_back(e.group());
}

void GameManager::SendGameEnd(int stars, int status) {
  // An end report carries no board. The callers pass status 1 for a clear, 0 for leaving with a
  // full tray and 2 for any other exit; the time is cut to whole seconds, so 83.7 is sent as 83.
  FillNetParam(false);
  services_.server->GameEnd(LevelNumber(), stars, std::floor(playTime_), status, playParameter_.net);
}

// Call this right before a report that takes playParameter_. The tile counts come from the views
// on screen at that moment and are not kept up to date in between.
void GameManager::FillEndCounts() {
  playParameter_.phaseIndex = core_.GetNowPhase();
  playParameter_.goldTileRemainCount = GetGoldTileCount();
  playParameter_.tileRemainCount = GetRemainTileCount();
}

// All reports go out before the lobby is loaded, as loading it may end this screen. The
// interstitial is asked for only when the tray was full, not when the player leaves by choice.
void GameManager::GameExit(bool isFullBlock) {
  FillEndCounts();
  services_.analytics->GameFail(LevelNumber(), CurrentBettingLevel(), playParameter_, isFullBlock);
  services_.navigation->ShowLobbyCoinDisplay(true);
  SendGameEnd(core_.GetGoldExpStar(), isFullBlock ? 0 : 2);
  if (isFullBlock && services_.failLobbyInterstitial) services_.failLobbyInterstitial();
  services_.navigation->LoadLobby();
}

// ---- start sequence and phases
// ------------------------------------------------------------------------------

void GameManager::ReleaseStartPopups() {
  startPopupsHeld_ = false;
  // The flag is already off and the list is moved out before the callbacks run. One that calls
  // WhenStartPopupsMayOpen again is run at once and cannot change the list being walked. The
  // queued popups follow after all of them.
  std::vector<std::function<void()>> waiting = std::move(afterStartHold_);
  afterStartHold_.clear();
  for (auto& run : waiting) run();
  OpenNextStartPopup();
}

void GameManager::WhenStartPopupsMayOpen(std::function<void()> run) {
  if (!startPopupsHeld_) {
    run();
    return;
  }
  afterStartHold_.push_back(std::move(run));
}

// Popups asked for during the start are queued, so several newly unlocked items are introduced one
// after another in the order of asking.
void GameManager::OpenStartPopup(StartPopup open) {
  heldStartPopups_.push_back(std::move(open));
  OpenNextStartPopup();
}

void GameManager::OpenNextStartPopup() {
  if (startPopupsHeld_ || startPopupShown_ || heldStartPopups_.empty()) return;
  // The entry is taken out and the shown flag set before it is opened, because opening may call
  // closed or queue another popup straight away. The flag then keeps a second one from opening.
  StartPopup open = std::move(heldStartPopups_.front());
  heldStartPopups_.pop_front();
  startPopupShown_ = true;
  engine::LifetimeRef life = alive_.Ref();
  open([this, life] {
    if (!life.Alive()) return;
    // A popup's close event runs as its closing animation starts: the next one opens once that has played,
    // so that two dialogs never show at once.
    services_.engine->GetScheduler().After(
        shell::Popup::kCloseTweenSeconds,
        [this] {
          startPopupShown_ = false;
          OpenNextStartPopup();
        },
        life, engine::TimeKind::Unscaled);
  });
}

void GameManager::Start() {
  SetStockTileDir();
  StartGame();
}

void GameManager::StartGame() {
  // Delayed callbacks compare this number with the one they were created under. A restart during
  // the start animation thus turns the old callbacks into no-ops.
  ++startGeneration_;
  if (!selectedMap) {
    if (auto first = design_data::MapDataManager::GetMapData(1)) {
      // The fallback level is stored as the selection, so restarts and the reward use it as well.
      selectedMap = *first;
    } else {
      engine::LogError("play: no level selected and the level catalogue has no level 1");
      return;
    }
  }
  WriteRecord();  // the play this one replaces
  reviveCount_ = 0;
  // The tray and row views belong to nodes that outlive a play, so they must be removed by hand.
  // Both lists are emptied with them, or they would keep pointers to destroyed nodes.
  for (auto* v : stockedTile_) v->Destroy();
  stockedTile_.clear();
  for (auto* v : tableOverTiles_) v->Destroy();
  tableOverTiles_.clear();
  services_.player->ClearDataWhenGameStart();

  auto read = puzzle::MapData::FromPacket(&*selectedMap);
  if (!read) {
    engine::LogError("play: level {} cannot be read: {}", selectedMap->gid, read.error());
    return;
  }
  // The old map is replaced only after the new one has been read; a level that fails to parse
  // returns above and leaves map_ as it was.
  map_ = std::move(read).value();
  // Some maps carry no number of their own. The title and the record's file name use map_.gid, so
  // it is taken from the packet then.
  if (map_.gid == 0) map_.gid = selectedMap->gid;

  // The tiles are children of the boards, so they are destroyed and forgotten before the boards
  // go. The other order would leave dead pointers in gameTiles_.
  RemoveAllTiles();
  for (auto* b : boardList_) b->Destroy();
  boardList_.clear();
  float x = 0;
  for (const auto& phase : map_.mapList.maps) {
    // An empty phase gets no board and no point on the gauge. CurrentBoard skips the same phases,
    // and the two tests have to stay alike.
    if (phase.map.empty()) continue;
    auto board = std::make_unique<engine::Node>("Board");
    board->SetAlignment({0, 0});
    board->SetSize(kBoardSize);
    board->SetPosition({x, 0});
    boardList_.push_back(boardParent_->Attach(std::move(board), 0));
    // The boards stand in a row to the right, each 1000 units past the edge of the one before.
    // Only the first is in view, and SetNextPhase slides the others in.
    x += kBoardSize.x + 1000;
  }
  phaseGage_->SetPhaseCount(static_cast<int>(boardList_.size()));
  phaseGage_->SetPhase(map_.nowPhase);
  bank_->Init();
  services_.navigation->ShowLobbyCoinDisplay(false);

  // Recording: one record per play, written when the play ends and whenever it is left.
  record_.reset();
  recordPath_.clear();
  if (!recordFile_.empty() || !recordFolder_.empty()) {
    record_ = std::make_unique<puzzle::PlayRecord>();
    record_->level = *selectedMap;
    ++recordedPlays_;
    if (!recordFolder_.empty()) {
      char name[64];
      // The third play, on level 12, becomes play_003_level_12.json. A folder has priority over a
      // single file, which each new play would overwrite.
      std::snprintf(name, sizeof name, "play_%03d_level_%d.json", recordedPlays_, map_.gid);
      recordPath_ = recordFolder_ / name;
    } else {
      recordPath_ = recordFile_;
    }
  }
  // The session has to get the new pointer before it starts: the old record was just destroyed,
  // and the new one must cover the play from its beginning. It is null when nothing is recorded.
  // The seed rises by one per play, so from 100 the plays run on 100, 101, 102.
  session_.SetRecord(record_.get());
  // A fresh tuning snapshot for every play: an update of the option table counts from the next start.
  session_.Start(map_, selectedMap->rewardCoin, CurrentBettingLevel(), seed_ + playsStarted_++,
                 std::make_shared<const puzzle::PlayTuning>(puzzle::PlayTuning::FromOptions()));
  // This must follow the session's start, since the gold count and the tuning belong to the play
  // just begun.
  starGage_->SetStar(core_.GetMaxGoldCount(), session_.Tuning());
  SetNextPhase(core_.GetNowPhase());
  OnGameStart();
  ReadyRandomScroll();
}

void GameManager::SetNextPhase(int phase) {
  phaseGage_->SetPhase(phase);
  // The board is chosen by the core's own phase; the parameter only drives the gauge and the test
  // for the first phase. The core must therefore have moved on before this is called.
  engine::Node* board = CurrentBoard();
  // The first phase, or a level with a single board, is put in place at once with nothing to
  // slide.
  if (phase == 0 || boardList_.size() <= 1) {
    board->SetPosition({0, 0});
    return;
  }
  for (auto* b : boardList_) {
    // A board at x 0 other than the new one is the one just finished. Boards still waiting further
    // right keep their state.
    if (b != board && b->Position().x == 0) b->SetActive(false);
  }
  // A slide still running on this board is stopped first, so that two tweens do not pull it to
  // different places.
  board->KillTweens();
  board->MoveTo({0, 0}, 1.0, engine::Ease::OutCubic);
}

void GameManager::ReadyRandomScroll() {
  std::vector<GameTile*> tops;
  for (auto& [pos, v] : gameTiles_) {
    // Tiles that roll lie on at least one other tile, can be removed and are not gold. The same
    // test is repeated when the roll begins.
    if (pos.stack >= 1 && !v->IsGold() && core_.IsRemoveAbleTile(pos)) tops.push_back(v);
  }
  if (tops.empty()) {
    // With no pile tops there is nothing to wait for, so taps are allowed at once.
    SetTouchEnabled(true);
    return;
  }
  // The faces are hidden now, before the tiles have landed, so that the picture is not given away
  // ahead of the roll.
  for (auto* v : tops) v->SetFaceHidden(true);
  const int generation = startGeneration_;
  // The wait covers the last tile's delay plus its flight of 0.5 s. With tiles flying in up to
  // floor 3 that is 0.3 + 0.5 = 0.8 s.
  services_.engine->GetScheduler().After(
      createTileMoveDelay_ + 0.5,
      [this, generation] {
        if (generation != startGeneration_) return;
        PlaySfx(E_SFX::sk_crt_in_block_spin);
        for (auto& [pos, v] : gameTiles_) {
          // The tiles are looked up again instead of using the list from before the wait, whose
          // views may have been destroyed since.
          if (!(pos.stack >= 1 && !v->IsGold() && core_.IsRemoveAbleTile(pos))) continue;
          // The tile's own picture must come first, because the strip settles on the first entry.
          // Seven random ones follow, drawn from viewRandom_ so that the roll takes nothing from
          // the session's random numbers.
          std::vector<int> pictures{v->ArtNum()};
          for (int i = 0; i < 7; ++i)
            pictures.push_back(viewRandom_.Below(puzzle::GameSettings::artCountInSet));
          // The strip is a child of this tile, so the pointer in its end callback is valid for as
          // long as the strip lives.
          GameTile* tile = v;
          auto* strip = tile->AddChild<GameRandomScroll>(art_, std::move(pictures),
                                                         [tile] { tile->SetFaceHidden(false); });
          strip->SetAlignment({0, 0});
          engine::LifetimeRef stripLife = strip->Owner();
          // At the default durations the strip is removed after 2.05 s, a little after it has
          // ended and shown the face again.
          services_.engine->GetScheduler().After(
              strip->rollingDuration + strip->endDuration + 0.05,
              [strip, stripLife] {
                if (stripLife.Alive()) strip->Destroy();
              },
              stripLife);
        }
        // Taps open 1.5 s after the strips start, while they are still settling, so the player
        // need not wait for the full two seconds.
        services_.engine->GetScheduler().After(
            1.5,
            [this, generation] {
              if (generation == startGeneration_) SetTouchEnabled(true);
            },
            alive_.Ref());
      },
      alive_.Ref());
}

void GameManager::Update(double dt) {
  playTime_ += dt;
  session_.Step(dt);
  // A play that ended in this step is written once the step is over, so the record's end covers it.
  if (recordDirty_) WriteRecord();
}

// A covered tile is ignored completely. For a free one the sound depends on the session accepting
// the tap, but OnClickTile runs either way.
void GameManager::ClickTile(const TilePos& pos) {
  if (!core_.IsRemoveAbleTile(pos)) return;
  if (session_.Tap(pos)) PlaySfx(E_SFX::sk_crt_common_block_touch);
  OnClickTile();
}

// ---- engine event handlers
// ----------------------------------------------------------------------------------

void GameManager::RemoveAllTiles() {
  for (auto& [pos, v] : gameTiles_) v->Destroy();
  gameTiles_.clear();
}

// Builds the view of one board tile and registers it. With startLocal it moves from there to its
// place, else with fly it comes in from its floor's offset, else it stands in place at once; delay
// and duration count only for the two moves.
GameTile* GameManager::CreateTile(const TilePos& pos, const TileData& data, bool gold, bool fly, double delay,
                                  std::optional<Vec2> startLocal, double duration) {
  engine::Node* board = CurrentBoard();
  std::unique_ptr<GameTile> view;
  const int art = GetTileArt(data.group);
  if (gold && data.group == core_.GetGoldIndex() && data.group > 0) {
    view = std::make_unique<GameGoldTile>(art_, pos, data, core_.GetTileArtNum(data.group) % 20,
                                          puzzle::GameSettings::goldTileCount);
  } else {
    view = std::make_unique<GameTile>(art_, pos, data, art < 0 ? 0 : art);
  }
  // A tile view is drawn at kOwnSize and scaled to the size FitBoard found for this board.
  view->SetScale(tileSize_ / GameTile::kOwnSize);
  view->onClick = [this](const TilePos& p) { ClickTile(p); };
  // The placement rule puts a tile's anchor on its half-tile cell; a tile covers two cells each way, so its
  // centre sits a quarter tile further right and down on screen.
  const Vec2 place = FlipY(TilePosToLocalPos(pos, data.direction, {core_.GetMinPos().x, core_.GetMinPos().y},
                                             {core_.GetMapSize().x, core_.GetMapSize().y}, tileSize_)) +
                     Vec2{tileSize_ / 4, -tileSize_ / 4} + boardOffset_;
  // Drawing order: the view's index among the sorted positions of the board.
  int index = 0;
  // During board setup the tiles arrive already sorted, so the count is just the number placed so
  // far. It matters for a tile that comes back later: if three tiles sort before it, it is
  // inserted at index 3, between its neighbours.
  for (auto& [p, v] : gameTiles_) {
    if (p.CompareShowOrder(pos) < 0) ++index;
  }
  GameTile* tile = static_cast<GameTile*>(board->Attach(std::move(view), index));
  gameTiles_[pos] = tile;
  tile->SetTileRemoveAble(core_.IsRemoveAbleTile(pos), false);
  if (startLocal) {
    tile->SetPosition(*startLocal);
    tile->MoveLocal(place, duration, delay);
  } else if (fly) {
    tile->SetPosition(place + FlipY(FlyInOffset(pos.floor)));
    tile->MoveLocal(place, duration, delay);
  } else {
    tile->SetPosition(place);
  }
  return tile;
}

void GameManager::OnBoardInitialize(const puzzle::TileMap& map, bool isMove) {
  const auto size = core_.GetMapSize();
  std::vector<std::pair<TilePos, int>> tiles;
  for (const auto& [pos, data] : map) tiles.emplace_back(pos, data.direction);
  const BoardFit fit = FitBoard(tiles, {core_.GetMinPos().x, core_.GetMinPos().y}, {size.x, size.y}, kBoardSize);
  // Size and offset must be set before any tile is created, since CreateTile places and scales by
  // them, and the tray and row take their sizes from them afterwards.
  tileSize_ = fit.tileSize;
  boardOffset_ = fit.offset;
  RemoveAllTiles();
  createTileMoveDelay_ = 0;
  std::vector<TilePos> order = map.Positions();
  std::sort(order.begin(), order.end(),
            [](const TilePos& a, const TilePos& b) { return a.CompareShowOrder(b) < 0; });
  for (const TilePos& pos : order) {
    // Higher floors start later, a tenth of a second per floor: floor 3 waits 0.3 s. The longest
    // wait is kept for ReadyRandomScroll, which must not start before the last tile has landed.
    const double delay = isMove ? pos.floor * 0.1 : 0;
    createTileMoveDelay_ = std::max(createTileMoveDelay_, delay);
    CreateTile(pos, *map.find(pos), true, isMove, delay, std::nullopt, 0.5);
  }
  // The same word names a level on every screen.
  constexpr auto kLevelFormat = design_data::TextKey("UI_Common_Level_Format");
  title_->SetText(services_.texts ? services_.texts->GetLangValueParam(kLevelFormat, map_.gid)
                                  : std::string(kLevelFormat));
}

void GameManager::OnTileDisappear(const TilePos& pos) {
  GameTile* view = GetGameTile(pos);
  if (!view) return;
  // The session's gold counts award the tile right after this; the view only shows it.
  if (const int count = session_.GoldCount(pos); count >= 0) {
    // A negative count means the tile is not gold. A count of 0 still gets the sound and is
    // counted as a gold tile, but no praise word.
    PlaySfx(E_SFX::sfx_gold_tile_touch);
    ++playParameter_.goldTileCount;
    OnGoldAchiveMsg(pos, count);
  }
  // The view is dropped only now because the praise above looked up its position through
  // gameTiles_.
  gameTiles_.erase(pos);
  view->Destroy();
}

void GameManager::OnSetRemovealbeTile(const TilePos& pos) {
  if (GameTile* view = GetGameTile(pos)) view->SetTileRemoveAble(core_.IsRemoveAbleTile(pos), true);
}

void GameManager::OnRemoveAbleTileEvent(const std::vector<TilePos>& list) {
  for (const TilePos& pos : list) {
    if (GameTile* view = GetGameTile(pos)) view->StockAnotherTile();
  }
}

// Moves every tray view to the slot of its index. -1 means that no tile is new and all of them
// just close up or make room.
void GameManager::PlaceTray(int addedIndex) {
  double added = 0;
  const float slotScale = kTrayHeight / GameStockedTile::kOwnSize;
  for (int i = 0; i < static_cast<int>(stockedTile_.size()); ++i) {
    const double d = stockedTile_[static_cast<std::size_t>(i)]->PlayMoveAnimation(
        SlotPos(i), slotScale, i == addedIndex, core_.GetGameTimeExact());
    if (i == addedIndex) added = d;
  }
  (void)added;
  // Drawing order follows the goals from left to right.
  std::vector<GameStockedTile*> sorted = stockedTile_;
  // Tiles still in flight may overlap, so they are stacked by where they are going, not by where
  // they are. The stable sort keeps the order of equal goals.
  std::stable_sort(sorted.begin(), sorted.end(), [](const GameStockedTile* a, const GameStockedTile* b) {
    return a->Goal().x < b->Goal().x;
  });
  for (auto* v : sorted) v->SetAsLastSibling();
}

void GameManager::OnStockTile(int slot, const StockedTileData& entry) {
  // The flight starts at the tile's board view if there is one, else at the row tile with the same
  // id, and from the middle of the tray if neither is found.
  Vec2 startWorld = tray_->LocalToWorld(tray_->Size() * 0.5f);
  if (auto at = GetTileScreenPos(entry.originPos)) {
    startWorld = *at;
  } else {
    for (auto* row : tableOverTiles_) {
      if (row->Data().id == entry.id) startWorld = row->LocalToWorld(row->Size() * 0.5f);
    }
  }
  const int art = GetTileArt(entry.group());
  auto* view = tray_->AddChild<GameStockedTile>(art_, entry, art < 0 ? -1 : art);
  // Tray views are placed from the tray's top-left corner, as the slots are.
  view->SetAlignment({0, 0});
  view->SetPivot({0.5f, 0.5f});
  view->SetPosition(tray_->WorldToLocal(startWorld));
  // The view starts at the board tile's size, so it takes over from the board view without a jump,
  // and changes to slot size on the way.
  view->SetScale(tileSize_ / GameTile::kOwnSize);
  view->onArrive = [this] { PlaySfx(E_SFX::sk_crt_common_pick); };
  // The slot is clamped to the list, so a number past the end appends. Inserting at 2 among four
  // tiles moves the old 2 and 3 to slots 3 and 4.
  const int at = std::clamp(slot, 0, static_cast<int>(stockedTile_.size()));
  stockedTile_.insert(stockedTile_.begin() + at, view);
  const float slotScale = kTrayHeight / GameStockedTile::kOwnSize;
  // The flight lasts what the session scheduled the entry's match check for.
  const double flight = session_.FlightSeconds(entry.id);
  // Only the new tile gets the session's flight time; the others pass -1. PlaceTray(-1) afterwards
  // sorts the drawing order with no tile marked as new.
  for (int i = 0; i < static_cast<int>(stockedTile_.size()); ++i) {
    stockedTile_[static_cast<std::size_t>(i)]->PlayMoveAnimation(
        SlotPos(i), slotScale, i == at, core_.GetGameTimeExact(), i == at ? flight : -1);
  }
  PlaceTray(-1);
}

void GameManager::OnMatchStockTile(const std::vector<StockedTileData>& list) {
  PlaySfx(E_SFX::sk_crt_common_destroy);
  for (const auto& e : list) {
    auto it = std::find_if(stockedTile_.begin(), stockedTile_.end(),
                           [&](const GameStockedTile* v) { return v->Data().id == e.id; });
    // Entries are matched by id, and one without a view is passed over, so the rest of the match
    // still pops.
    if (it == stockedTile_.end()) continue;
    (*it)->PlayPop();
    // The popping view leaves the list at once, so PlaceTray no longer moves it or reserves a slot
    // for it.
    stockedTile_.erase(it);
  }
  // The remaining tiles wait for matchMoveDelay before they close the gap, which leaves the pop
  // some time on screen.
  services_.engine->GetScheduler().After(
      matchMoveDelay, [this] { PlaceTray(-1); }, alive_.Ref());
  // The mission counts one per match, not one per tile.
  services_.navigation->MissionEvent(player::MissionEvent::Tile_Match, 1);
}

void GameManager::OnMoveStockToMap(const StockedTileData& entry, const TilePos& pos, const TileData& data) {
  auto it = std::find_if(stockedTile_.begin(), stockedTile_.end(),
                         [&](const GameStockedTile* v) { return v->Data().id == entry.id; });
  // If the tray holds no view for the entry, this stays empty and CreateTile lets the tile fly in
  // from its floor's offset instead.
  std::optional<Vec2> start;
  if (it != stockedTile_.end()) {
    // Board views are placed from the board's centre.
    start = CurrentBoard()->WorldToLocal((*it)->LocalToWorld((*it)->Size() * 0.5f)) - kBoardSize * 0.5f;
    (*it)->Destroy();
    stockedTile_.erase(it);
  }
  // Back as an ordinary tile: no gold count.
  CreateTile(pos, data, false, true, 0, start, 0.5);
  PlaceTray(-1);
}

// Row tiles follow the board's tile size but stop at a maximum, so boards with few large tiles do
// not overfill the row.
float GameManager::RowTileSize() const {
  return std::min(tileSize_, kRowTileMaxSize);
}

void GameManager::PlaceRow(double seconds, bool appendOnly) {
  const float size = RowTileSize();
  for (int i = 0; i < static_cast<int>(tableOverTiles_.size()); ++i) {
    // Both steps are smaller than a tile, so neighbours overlap. At size 60, appending puts the
    // centres at 30, 78 and 126, any other change at 30, 84 and 138.
    const float step = size * (appendOnly ? 0.8f : 0.9f);
    tableOverTiles_[static_cast<std::size_t>(i)]->MoveTo({static_cast<float>(i) * step + size / 2, kRowCentreY},
                                                         seconds);
  }
}

void GameManager::OnStockOverTile(int index, const StockedTileData& entry) {
  Vec2 startWorld = tray_->LocalToWorld(tray_->Size() * 0.5f);
  auto it = std::find_if(stockedTile_.begin(), stockedTile_.end(),
                         [&](const GameStockedTile* v) { return v->Data().id == entry.id; });
  if (it != stockedTile_.end()) {
    // The start point is read before the tray view is destroyed, so the row tile appears exactly
    // where the tray tile was.
    startWorld = (*it)->LocalToWorld((*it)->Size() * 0.5f);
    (*it)->Destroy();
    stockedTile_.erase(it);
  }
  const int art = GetTileArt(entry.group());
  auto* view = row_->AddChild<GameTableOverTile>(art_, entry, art < 0 ? -1 : art);
  view->SetAlignment({0, 0});
  view->SetPivot({0.5f, 0.5f});
  view->SetScale(RowTileSize() / GameTile::kOwnSize);
  view->SetPosition(row_->WorldToLocal(startWorld));
  // The handler keeps a copy of the entry and looks up its index at the moment of the tap, because
  // the index shifts as other tiles enter or leave the row.
  StockedTileData data = entry;
  view->onClick = [this, data] {
    if (!touchEnabled_) return;
    const auto& row = core_.GetTableOverTileDatas();
    auto it = std::find(row.begin(), row.end(), data);
    if (it != row.end()) session_.TapStockOver(static_cast<int>(it - row.begin()));
  };
  // This has to be decided before the insertion, which changes the size it is compared with.
  const bool append = index >= static_cast<int>(tableOverTiles_.size());
  tableOverTiles_.insert(tableOverTiles_.begin() +
                             std::min<std::size_t>(static_cast<std::size_t>(index), tableOverTiles_.size()),
                         view);
  PlaceRow(0.3, append);
  PlaceTray(-1);
}

void GameManager::RemoveStockOverTile(const StockedTileData& entry) {
  // The row view is found by the tile's original board position here, not by its id.
  auto it = std::find_if(tableOverTiles_.begin(), tableOverTiles_.end(),
                         [&](const GameTableOverTile* v) { return v->Data().originPos == entry.originPos; });
  if (it != tableOverTiles_.end()) {
    (*it)->Destroy();
    tableOverTiles_.erase(it);
  }
  PlaceRow(0.3, false);
}

// The amount is booked in any case. Without a known start point, as after a tap on the row, no
// coins fly and the origin passed along does not matter.
void GameManager::AddCoinEffect(puzzle::AchiveCoinType, int cnt, int showCount) {
  auto from = LastTouchFlyPos();
  bank_->AddCoin(from.value_or(Vec2{}), cnt, from ? showCount : 0);
}

// The stars follow the same rule: the experience counts even when none of them can be shown
// flying.
void GameManager::AddExpEffect(puzzle::AchiveCoinType, int cnt, int showCount) {
  auto from = LastTouchFlyPos();
  starGage_->OnStar(from.value_or(Vec2{}), cnt, from ? showCount : 0);
}

// ---- GameManager_Normal
// ---------------------------------------------------------------------------------------

GameManager_Normal::~GameManager_Normal() = default;

void GameManager_Normal::Start() {
  SetStockTileDir();
  // The buttons read their unlock state and ask for introductions once per screen. A restart goes
  // through StartGame alone and does not repeat this.
  for (auto* b : itemButtons_) b->OnScreenStart();
  StartGame();
  // The parameter is made once per screen. A restart does not come through here, so spent coins
  // and used items add up over all tries.
  if (!parameterMade_) {
    playParameter_ = PlayParameter{};
    parameterMade_ = true;
  }
  if (services_.sound) services_.sound->PlayBGM(shell::E_BGM::kw_in_amb);
  playTimeTicker_ = services_.engine->GetScheduler().Every(
      1.0,
      [this] {
        // The ticker runs on unscaled time and goes on during a pause, so the pause is checked at
        // each tick to keep it out of the mission's play time.
        if (!core_.IsPause()) services_.navigation->MissionEvent(player::MissionEvent::Play_Time, 1);
      },
      alive_.Ref(), engine::TimeKind::Unscaled);
}

void GameManager_Normal::OnGameStart() {
  const int level = LevelNumber();
  // The tutorials open once the dissolve from the last screen has ended: through it they would show over
  // the old screen's picture.
  WhenStartPopupsMayOpen([this, playCountBefore = services_.player->GetStagePlayCount(level)] {
    CheckTutorial(playCountBefore);
  });
  services_.analytics->GameStart(level, CurrentBettingLevel());
  services_.analytics->StageEnter(level);
  // The play count was captured for the tutorial check before this line raises it, so the first
  // play of a level is seen as 0 even if the check runs later.
  services_.player->AddPlayCount(level);
  if (services_.sessionPlayCount) ++*services_.sessionPlayCount;
  services_.player->SaveData();
}

void GameManager_Normal::CheckTutorial(int playCountBefore) {
  auto* popups = services_.popups;
  if (!popups) return;
  const int level = LevelNumber();
  // Level 1 shows its guided step at every start, while the level 2 explanation appears only on
  // the first play.
  if (level == 1) {
    // The explanation follows once the guided step's closing (its dimming and message shrinking away) has
    // played: one thing at a time.
    auto* guided =
        popups->Open<PopupResponsiveTutorial>(E_Popup::PopupResponsiveTutorial, [popups, alive = alive_.Ref()] {
          // The callback captures the popup manager and not this object, and alive_ cancels the
          // follow-up if the play screen ends within the closing time.
          popups->Services().scheduler.After(
              shell::Popup::kCloseTweenSeconds, [popups] { popups->Open(E_Popup::PopupTutorialMatch); }, alive,
              engine::TimeKind::Unscaled);
        });
    if (guided) guided->SetTutorial(Tutorial_FirstGame_1(ScreenRef()));
  } else if (level == 2 && playCountBefore == 0) {
    popups->Open(E_Popup::PopupTutorialGameOver);
  }
  // This is a test of its own and not a further else, so the configured gold stage may also be
  // level 1 or 2.
  if (level == OptionDataManager::GetGoldTutorialStage()) {
    auto* bonus =
        popups->Open<PopupTutorialExplain>(E_Popup::PopupTutorialBonusSystem, [popups, screen = ScreenRef()] {
          auto* guided = popups->Open<PopupResponsiveTutorial>(E_Popup::PopupResponsiveTutorial);
          if (guided) guided->SetTutorial(Tutorial_GoldTile_1(screen));
        });
    // The null check is needed because opening may fail. The guided gold step follows from the
    // close callback given above, so without this popup it does not appear either.
    if (bonus) bonus->SetBonusSystem(true);
  }
}

// These are the same steps as in the base class, so a change meant for both has to be made in
// both.
void GameManager_Normal::ClickTile(const TilePos& pos) {
  if (!core_.IsRemoveAbleTile(pos)) return;
  if (session_.Tap(pos)) PlaySfx(E_SFX::sk_crt_common_block_touch);
  OnClickTile();
}

void GameManager_Normal::OnClickTile() {
  // The step is reported for every tap on a free tile, not just for the first.
  services_.analytics->FunnelStep("_05IngameStart");
}

void GameManager_Normal::OnGameClear(int starCount) {
  const int level = LevelNumber();
  // The reward is read now and copied into the callback, which runs only when the counter's
  // animation has ended.
  const int reward = GetAchiveCoin();
  auto* popups = services_.popups;
  bank_->ClearAniPlay([popups, level, starCount, reward, skinCheck = services_.skinUnlockCheck] {
    // Without a popup manager the skin check is skipped as well, as it is meant to follow the
    // result popup.
    if (!popups) return;
    if (auto* clear = popups->Open<PopupInGameClear>(E_Popup::PopupInGameClear)) {
      clear->SetReward(level, starCount, reward);
    }
    if (skinCheck) skinCheck();
  });
  SendGameEnd(starCount, 1);
  // Progress is stored right away and saved once for all three changes, while the result popup
  // still waits for the animation. Leaving the screen during it does not lose the clear.
  auto& player = *services_.player;
  player.SetMaxStage(level);
  player.SetClearStar(level, starCount);
  player.AddStageClearCount();
  player.SaveData();
  services_.analytics->StageClear(level);
  services_.analytics->FunnelStep("_06IngameResult");
  // The counts and the reward are filled in before GameClear, which reports the parameter as it
  // stands.
  FillEndCounts();
  playParameter_.clearCoin = reward;
  services_.analytics->GameClear(level, starCount, CurrentBettingLevel(), playParameter_);
}

void GameManager_Normal::OnGameOver() {
  PlaySfx(E_SFX::kw_block_full_alert);
  // The snapshot includes the board, tray and row as they were when the tray filled up. No end
  // report is sent yet, since the player may still revive; GameExit sends it if the player leaves.
  FillNetParam(true);
  services_.server->SnapShot(LevelNumber(), playParameter_.net);
  services_.analytics->FunnelStep("_06IngameResult");
  if (!services_.popups) return;
  if (auto* msg = services_.popups->Open<shell::PopupFullBlockMsg>(E_Popup::PopupFullBlockMsg)) {
    msg->SetGainedCoins(GetAchiveCoin());
  }
}

}  // namespace croptangle::play
