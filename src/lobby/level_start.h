// The level-start popups: the normal one (price and best stars) and the bet one with its betting controller
// (six bet controls, three price views, backgrounds by betting level), the quick-play button and the play
// button of level lists, all ending in PlayerDataManager::StartStage.
//
// Sections: opening; price views; bet controls; betting controller; the two popups; buttons; registration.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/observable.h"
#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/lobby_art.h"
#include "lobby/lobby_services.h"
#include "puzzle/map_packet_data.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

class WorldMap;
class CoinMainUI;
class CoinSpendCoinTweenEffect;

// ---- opening ----
// Opens the start popup of `level` by the choice rule (the bet popup once betting level 2 is open) and fills
// it. With `unlessOnTop` nothing opens when a popup of that kind is already on top. Null when none opened.
shell::Popup* OpenLevelStartPopup(const LobbyServices& services, int level, bool isAutoShow,
                                  bool unlessOnTop);

// ---- price views ----
class UIBetCoinCost : public engine::Node {
 public:
  explicit UIBetCoinCost(const LobbyServices& services);
  void SetBettingCost(int cost);
  engine::Label* txtCost = nullptr;

 private:
  const LobbyServices& services_;
};

class UIBetFreeTicketCost : public engine::Node {
 public:
  explicit UIBetFreeTicketCost(const LobbyServices& services);
  void SetBettingCost(int cost);
  engine::Label* txtFreeTicketAmount = nullptr;

 private:
  const LobbyServices& services_;
};

class UIBetFreeTicketCoinCost : public engine::Node {
 public:
  explicit UIBetFreeTicketCoinCost(const LobbyServices& services);
  void SetBettingCost(int cost, int originPrice);
  engine::Label* txtFreeTicketAmount = nullptr;
  engine::Label* txtCost = nullptr;
  engine::Label* txtBeforeCost = nullptr;

 private:
  const LobbyServices& services_;
};

// The three price views side by side in one node; exactly one shows.
class PriceViews : public engine::Node {
 public:
  explicit PriceViews(const LobbyServices& services);
  void SetPrice(int cost, int originPrice);
  // The coin picture of the view that shows a price to pay (the views themselves when none does).
  engine::Node& SpendTarget();
  UIBetCoinCost* coin = nullptr;
  UIBetFreeTicketCost* ticket = nullptr;
  UIBetFreeTicketCoinCost* ticketCoin = nullptr;
};

// ---- bet controls ----
class UIBetControl : public engine::Node {
 public:
  explicit UIBetControl(int targetBettingLevel, std::string name = "UIBetControl");
  void SetBettingMaxLevelObserver(engine::Observable<int>& observable, engine::LifetimeRef owner);
  void SetBettingLevelObserver(engine::Observable<int>& observable, engine::LifetimeRef owner);
  void AddClickHandler(std::function<void(int)> handler) { _onClickHandler = std::move(handler); }
  int TargetBettingLevel() const { return targetBettingLevel; }
  engine::Button& SelectButton() { return *btnSelect; }

  virtual void OnSelectButtonClick();
  virtual void OnChangeBettingLevel(int) {}
  virtual void OnChangeBettingMaxLevel(int) {}
  virtual void SelectedState() { SetActive(true); }
  virtual void DeSelectedState() { SetActive(false); }
  virtual void UnLock();
  virtual void Lock();

 protected:
  int targetBettingLevel;
  engine::Button* btnSelect = nullptr;
  std::function<void(int)> _onClickHandler;
};

// One step of the betting gauge: locked below its opening level ("Lv.20"), selected at its betting level.
class UIBetGageItem : public UIBetControl {
 public:
  // `services` names the unlock level as every screen names a level; without it the bare number shows.
  UIBetGageItem(int canShowBettingLevel, int unlockBetMaxLevel, const LobbyServices* services = nullptr);
  void OnSelectButtonClick() override;
  void OnChangeBettingLevel(int level) override;
  void OnChangeBettingMaxLevel(int maxLevel) override;
  void SelectedState() override;
  void DeSelectedState() override;
  void UnLock() override;
  void Lock() override;
  bool IsUnlock() const { return _isUnlock; }

  engine::Node* goLock = nullptr;
  engine::Node* goSelected = nullptr;
  engine::Node* goDeselected = nullptr;
  engine::Label* txtUnlockLevel = nullptr;

 protected:
  void OnCreated() override;

 private:
  int canShowBettingLevel;
  int unlockBetMaxLevel;
  const LobbyServices* services_;
  bool _isUnlock = false;
};

// ---- betting controller ----
class BettingControllerInLevelStartPopUp : public engine::Node {
 public:
  explicit BettingControllerInLevelStartPopUp(const LobbyServices& services);
  void SetData(const puzzle::MapPacketData& map);
  int CurrentBetLevel() const { return currentBetLevel.Get(); }
  int CurrentMaxBetLevel() const { return currentMaxBetLevel.Get(); }
  int BetPrice() const { return betPrice; }
  int GetCalcBettingPriceWithFreeTicket(int bettingLevel) const;
  int GetCalcBettingPriceWithOutFreeTicket(int bettingLevel) const;
  bool CanUseBettingLevel2() const;
  bool CanUseBettingLevel3() const;
  void OnUIBetSelect(int bettingLevel);

  std::vector<UIBetControl*> uiBetControls;        // six
  std::vector<engine::Node*> bottomButtonObjects;  // three
  engine::Label* txtBetPrice = nullptr;
  engine::Node* goBottomBtnBetting = nullptr;
  PriceViews* priceViews = nullptr;
  engine::Node* bgFrontBet2 = nullptr;
  engine::Node* bgFrontBet3 = nullptr;
  engine::Node* bgBackBet3 = nullptr;

 private:
  void CheckMaxBettingLevel();
  void CheckCurrentBettingLevel();
  void InitUIBetControls();
  void ChangeCurrentBetLevel(int b);
  void ChangeBottomButtonState();
  void ChangeCostAndFreeTicketInfo(int b);
  void SetBG(int b);

  const LobbyServices& services_;
  puzzle::MapPacketData currentMapData;
  engine::Observable<int> currentBetLevel{1};
  engine::Observable<int> currentMaxBetLevel{1};
  int betPrice = 0;
  // Each chip's own price (coin and amount, or "Free"), betting level 1 first.
  std::vector<engine::Label*> chipPrices_;
  std::vector<engine::Node*> chipCoins_;
  // The subscriptions of one SetData; a pooled popup sets its data again at every opening.
  std::unique_ptr<engine::Lifetime> subscriptions_;
};

// ---- the two popups ----
class LevelStartPopupBase : public shell::FramedPopup {
 public:
  explicit LevelStartPopupBase(std::shared_ptr<const LobbyServices> services);
  virtual void SetLevel(int level, bool isAutoShow);
  void OnClickLevelStart();
  int Level() const { return level; }
  bool IsPlaying() const { return isPlaying; }
  engine::Button* StartButton() const { return btnStart; }
  void OnPopupOpen() override;
  // The coins the start would charge now (0 when it is free).
  virtual int StartPrice() const = 0;
  CoinSpendCoinTweenEffect& CoinSpendEffect() { return *coinSpendEffect; }
  // The lobby's coin counter, which the spent coins leave and which counts them down; null: none.
  std::function<CoinMainUI*()> coinCounter;

 protected:
  virtual bool LevelStart() = 0;
  // Where the price is shown: the spent coins fly there.
  virtual engine::Node& PriceTarget() = 0;
  void BuildCommon(shell::PopupFrame& frame);
  void ShowStars();
  void SpendCoinsThenStart(int cost);
  void RunLevelStart();

  std::shared_ptr<const LobbyServices> services_;
  engine::Label* txtLevel = nullptr;
  engine::Button* btnStart = nullptr;
  std::vector<StarIcon*> iconStars;
  CoinSpendCoinTweenEffect* coinSpendEffect = nullptr;
  int level = 0;
  bool isPlaying = false;
  std::optional<puzzle::MapPacketData> currentMapData;
};

class PopupLevelNormalStart : public LevelStartPopupBase {
 public:
  using LevelStartPopupBase::LevelStartPopupBase;
  void SetLevel(int level, bool isAutoShow) override;
  int Price() const { return price; }
  int StartPrice() const override { return price; }
  PriceViews& Prices() { return *priceViews_; }

 protected:
  void BuildContent(shell::PopupFrame& frame) override;
  bool LevelStart() override;
  engine::Node& PriceTarget() override;

 private:
  PriceViews* priceViews_ = nullptr;
  int price = 0;
};

class PopupLevelBetStart : public LevelStartPopupBase {
 public:
  using LevelStartPopupBase::LevelStartPopupBase;
  void SetLevel(int level, bool isAutoShow) override;
  BettingControllerInLevelStartPopUp& BettingController() { return *bettingController; }
  int StartPrice() const override;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;
  bool LevelStart() override;
  engine::Node& PriceTarget() override;

 private:
  BettingControllerInLevelStartPopUp* bettingController = nullptr;
};

// ---- buttons ----
// The lobby's big play button: the next level's start popup (or the next area, or a replay offer).
class UIQuickPlayButton : public engine::Button {
 public:
  UIQuickPlayButton(std::shared_ptr<const LobbyServices> services, WorldMap& map);
  void SetLevelStartPopUp(int level);
  void OnQuickPlay();
  // Relabels with the next level.
  void Refresh();

 protected:
  void OnCreated() override;

 private:
  std::shared_ptr<const LobbyServices> services_;
  WorldMap& map_;
  engine::Label* levelText_ = nullptr;
};

// The play button of a level row: always the bet popup.
class ButtonPlayGame : public engine::Button {
 public:
  ButtonPlayGame(std::shared_ptr<const LobbyServices> services, bool isQuickPlay = false);
  // Stores the level, shows it in `textLevel` as "000" and lets the button be pressed exactly when the level
  // can be played.
  void SetGID(int gid);
  int GID() const { return gid; }

  // The label that shows the level; the button's own label unless set before the first SetGID.
  engine::Label* textLevel = nullptr;
  // True while the world map UI is locked: a click then shows the toast "Toast_Star_Box_Reward" at the
  // button and opens nothing. Unset: never locked.
  std::function<bool()> isWorldMapUILocked;

 protected:
  void OnCreated() override;

 private:
  std::shared_ptr<const LobbyServices> services_;
  int gid = 1;
  bool isQuickPlay;
};

// ---- registration ----
// The popup templates of the two start popups; `coinCounter` gives the lobby's coin counter (none: the spent
// coins fly from above the popup and no counter counts down).
void RegisterLevelStartPopups(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                              std::function<CoinMainUI*()> coinCounter = {});

}  // namespace croptangle::lobby
