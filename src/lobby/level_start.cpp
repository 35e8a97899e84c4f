// The level-start popups, the betting controller with its controls and price views, quick play and the play
// button of level lists.
//
// Sections: opening; price views; bet controls; betting controller; the two popups; buttons; registration.
#include "lobby/level_start.h"

#include <stdexcept>

#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/engine.h"
#include "engine/panel.h"
#include "lobby/betting_rules.h"
#include "lobby/currency_ui.h"
#include "lobby/meta/meta_seams.h"
#include "lobby/reward_views.h"
#include "lobby/world_map.h"
#include "lobby/world_map_rules.h"

namespace croptangle::lobby {

using design_data::OptionDataManager;
using engine::Color;
using engine::Vec2;
using player::GameItemType;
using shell::E_Popup;

namespace {

int FreeTickets(const LobbyServices& s) {
  return s.player->GetItemCount(GameItemType::FREE_TICKET);
}

// The level row by number: the level index when it holds the level, else the player data's own view.
std::optional<puzzle::MapPacketData> MapDataFor(const LobbyServices& s, int level) {
  // The index row is preferred because it is complete. The substitute built below carries only the
  // level number and its coin amount and leaves the other fields at their defaults; a level
  // unknown to both sources gives no value, which callers must handle.
  if (auto row = design_data::MapDataManager::GetMapData(level)) return row;
  if (auto coin = s.player->Design().GetLevelRewardCoin(level)) {
    puzzle::MapPacketData row;
    row.gid = level;
    row.rewardCoin = *coin;
    return row;
  }
  return std::nullopt;
}

engine::Label* AddLabel(engine::Node& parent, const std::string& name, float size, Vec2 box, Vec2 pos) {
  auto* l = parent.AddChild<engine::Label>(name, "", size);
  l->SetSize(box);
  l->SetPosition(pos);
  return l;
}

// The count of free tickets as a round badge on the ticket's corner (a bare "x1" beside a bet of "x1" read
// as part of the bet).
engine::Label* AddTicketBadge(engine::Node& parent, Vec2 pos) {
  auto* badge = parent.AddChild<engine::Panel>("TicketBadge");
  badge->SetSize({56, 56});
  badge->SetPosition(pos);
  badge->Style().fill = Color::Rgb(229, 57, 53);
  badge->Style().radius = 28;
  badge->Style().border = Color::Rgb(255, 255, 255);
  badge->Style().borderWidth = 4;
  auto* count = AddLabel(*badge, "Amount", 34, {56, 50}, {0, 0});
  count->SetBold(true);
  return count;
}

}  // namespace

// ---- opening ----------------------------------------------------------------------------------------------

shell::Popup* OpenLevelStartPopup(const LobbyServices& s, int level, bool isAutoShow, bool unlessOnTop) {
  // Returns null in three cases: there is no popup manager, the same kind is already on top and
  // unlessOnTop was asked for, or the manager opened nothing. Callers must not take the result for
  // granted.
  if (!s.popups) return nullptr;
  const E_Popup kind = StartPopupFor(level) == StartPopupKind::Bet ? E_Popup::PopupLevelBetStart
                                                                   : E_Popup::PopupLevelnormalStart;
  // Only the kind is compared, not the level, so a start popup already on top keeps the level it
  // has.
  if (unlessOnTop && s.popups->IsSamePopUpWithCurrentPopUp(kind)) return nullptr;
  auto* popup = s.popups->Open<LevelStartPopupBase>(kind);
  // The level comes after the opening because OnPopupOpen resets state that SetLevel then adjusts,
  // such as whether a backdrop tap may close the popup.
  if (popup) popup->SetLevel(level, isAutoShow);
  return popup;
}

// ---- price views ------------------------------------------------------------------------------------------

UIBetCoinCost::UIBetCoinCost(const LobbyServices& services) : Node("UIBetCoinCost"), services_(services) {
  SetSize({500, 100});
  auto* icon = AddChild<CoinIcon>("Coin");
  icon->SetSize({80, 80});
  icon->SetPosition({-110, 0});
  txtCost = AddLabel(*this, "Cost", 64, {300, 90}, {60, 0});
  txtCost->SetBold(true);
  txtCost->SetColor(Color::Rgb(93, 64, 55));
}

void UIBetCoinCost::SetBettingCost(int cost) {
  // The three price views choose among themselves from the ticket count and the cost. No tickets
  // shows this one, even for a cost of 0; tickets with a cost of 0 show the ticket view; tickets
  // with a cost above 0 show ticket and coins. For a cost of zero or more exactly one is active.
  SetActive(FreeTickets(services_) <= 0);
  txtCost->SetText(FormatMoney(cost));
}

UIBetFreeTicketCost::UIBetFreeTicketCost(const LobbyServices& services)
    : Node("UIBetFreeTicketCost"), services_(services) {
  SetSize({500, 100});
  auto* ticket = AddLabel(*this, "Ticket", 70, {100, 90}, {-150, 0});
  ticket->SetText(RewardEmoji("reward_ItemFreeTicket"));
  auto* free = AddLabel(*this, "Free", 56, {300, 90}, {60, 0});
  free->SetBold(true);
  free->SetColor(Color::Rgb(46, 125, 50));
  free->SetLanguage(services_.Language());
  free->SetText(services_.Text(design_data::TextKey("UI_Common_Free")));
  txtFreeTicketAmount = AddTicketBadge(*this, {-110, -30});
}

void UIBetFreeTicketCost::SetBettingCost(int cost) {
  const int tickets = FreeTickets(services_);
  // A cost of 0 alone is not enough: without a ticket the coin view shows the zero, and "Free"
  // must not appear beside it.
  SetActive(tickets > 0 && cost == 0);
  txtFreeTicketAmount->SetText(std::to_string(tickets));
}

namespace {
// A struck-through price: a label with a line over it.
class StruckLabel : public engine::Label {
 public:
  using Label::Label;
  void DrawOver(engine::Renderer& r) override {
    const Vec2 t = TextSize();
    // Without text there is nothing to strike, and the line would otherwise remain as a short red
    // dash of 12 units.
    if (t.x <= 0) return;
    const float cx = Size().x / 2, cy = Size().y / 2;
    // The line follows the width of the text, not of the box, and overshoots it by 6 on each side:
    // a text 100 wide in the 160 box is struck from 24 to 136, rising slightly to the right.
    r.DrawLine({cx - t.x / 2 - 6, cy + 4}, {cx + t.x / 2 + 6, cy - 4}, 6, Color::Rgb(229, 57, 53));
  }
};
}  // namespace

UIBetFreeTicketCoinCost::UIBetFreeTicketCoinCost(const LobbyServices& services)
    : Node("UIBetFreeTicketCoinCost"), services_(services) {
  SetSize({600, 100});
  auto* ticket = AddLabel(*this, "Ticket", 60, {90, 90}, {-250, 0});
  ticket->SetText(RewardEmoji("reward_ItemFreeTicket"));
  txtFreeTicketAmount = AddTicketBadge(*this, {-215, -30});
  txtBeforeCost = AddChild<StruckLabel>("BeforeCost", "", 48);
  txtBeforeCost->SetSize({160, 80});
  txtBeforeCost->SetPosition({-50, 0});
  txtBeforeCost->SetColor(Color::Rgb(141, 110, 99));
  auto* icon = AddChild<CoinIcon>("Coin");
  icon->SetSize({70, 70});
  icon->SetPosition({70, 0});
  txtCost = AddLabel(*this, "Cost", 62, {180, 90}, {190, 0});
  txtCost->SetBold(true);
  txtCost->SetColor(Color::Rgb(93, 64, 55));
}

void UIBetFreeTicketCoinCost::SetBettingCost(int cost, int originPrice) {
  const int tickets = FreeTickets(services_);
  // originPrice is what the bet costs without a ticket; it is shown struck through beside the
  // reduced cost, so this view is the only one that needs both numbers.
  SetActive(tickets > 0 && cost > 0);
  txtFreeTicketAmount->SetText(std::to_string(tickets));
  txtCost->SetText(FormatMoney(cost));
  txtBeforeCost->SetText(FormatMoney(originPrice));
}

PriceViews::PriceViews(const LobbyServices& services) : Node("PriceViews") {
  SetSize({700, 110});
  coin = AddChild<UIBetCoinCost>(services);
  ticket = AddChild<UIBetFreeTicketCost>(services);
  ticketCoin = AddChild<UIBetFreeTicketCoinCost>(services);
}

// All three views get every price and each decides whether to show itself. They read the ticket
// count during this call, so a change in tickets shows only after the price is set again.
void PriceViews::SetPrice(int cost, int originPrice) {
  coin->SetBettingCost(cost);
  ticket->SetBettingCost(cost);
  ticketCoin->SetBettingCost(cost, originPrice);
}

// Finds where the flying coins should land. Only the two views with a coin icon are asked, and the
// icon is looked up by the name "Coin" given in their constructors, so renaming it there would
// send the coins to the fallback, the middle of the whole price area.
engine::Node& PriceViews::SpendTarget() {
  for (engine::Node* view : {static_cast<engine::Node*>(coin), static_cast<engine::Node*>(ticketCoin)}) {
    if (!view->ActiveSelf()) continue;
    if (engine::Node* icon = view->Find("Coin")) return *icon;
  }
  return *this;
}

// ---- bet controls -----------------------------------------------------------------------------------------

UIBetControl::UIBetControl(int target, std::string name) : Node(std::move(name)), targetBettingLevel(target) {
  // There are three betting levels, counted from 1; the controller also uses them as index + 1
  // into its lists.
  assert(target >= 1 && target <= 3);
  btnSelect = AddChild<engine::Button>("Select");
  btnSelect->SetOnClick([this] { OnSelectButtonClick(); });
}

void UIBetControl::SetBettingMaxLevelObserver(engine::Observable<int>& observable,
                                              engine::LifetimeRef owner) {
  // The owner's lifetime bounds the subscription. The callback holds a bare pointer to this
  // control, so the owner passed in must not outlive it.
  observable.Subscribe([this](const int& v) { OnChangeBettingMaxLevel(v); }, std::move(owner), true);
}

void UIBetControl::SetBettingLevelObserver(engine::Observable<int>& observable, engine::LifetimeRef owner) {
  observable.Subscribe([this](const int& v) { OnChangeBettingLevel(v); }, std::move(owner), true);
}

void UIBetControl::OnSelectButtonClick() {
  // A control does not change the bet itself; it reports its level to the handler, and the new bet
  // comes back through the observed value. A control without a handler ignores the tap.
  if (_onClickHandler) _onClickHandler(targetBettingLevel);
}

void UIBetControl::UnLock() {
  SetActive(true);
  btnSelect->SetInteractable(true);
}

// A plain control disappears when locked. UIBetGageItem has its own version that keeps the step in
// view under a lock panel, so the player can read which level opens it.
void UIBetControl::Lock() {
  SetActive(false);
  btnSelect->SetInteractable(false);
}

namespace {
engine::Panel* AddLook(engine::Node& parent, const char* name, Vec2 size, Color top, Color bottom) {
  auto* p = parent.AddChild<engine::Panel>(name);
  p->SetSize(size);
  p->Style().fill = top;
  p->Style().fillBottom = bottom;
  p->Style().radius = 30;
  p->Style().depth = 8;
  p->SetRaycastTarget(false);
  return p;
}
}  // namespace

// canShow is the multiplier the step stands for and selects, unlockMax the highest open betting
// level it needs before it unlocks. The controller passes the same number for both. The services
// may be null, in which case the unlock level appears as a bare number.
UIBetGageItem::UIBetGageItem(int canShow, int unlockMax, const LobbyServices* services)
    : UIBetControl(canShow, "UIBetGageItem"),
      canShowBettingLevel(canShow),
      unlockBetMaxLevel(unlockMax),
      services_(services) {
  const Vec2 size{230, 150};
  SetSize(size);
  btnSelect->SetSize(size);
  // The button itself is made invisible and serves only as the touch area; the two looks and the
  // lock panel are its children and draw the step.
  btnSelect->Style().fill = Color::Clear();
  btnSelect->Style().shadow = Color::Clear();
  btnSelect->Style().gloss = 0;
  goDeselected =
      AddLook(*btnSelect, "Deselected", size, Color::Rgb(255, 236, 179), Color::Rgb(255, 213, 128));
  auto* selected = AddLook(*btnSelect, "Selected", size, Color::Rgb(255, 138, 101), Color::Rgb(244, 81, 30));
  selected->Style().border = Color::Rgb(255, 255, 255);
  selected->Style().borderWidth = 8;
  goSelected = selected;
  auto* mult = btnSelect->AddChild<engine::Label>("Multiplier", "x" + std::to_string(canShow), 70);
  mult->SetSize({200, 100});
  mult->SetBold(true);
  mult->SetOutline(5, Color::Rgb(120, 60, 20, 220));
  goLock = btnSelect->AddChild<engine::Panel>("Lock");
  goLock->SetSize(size);
  static_cast<engine::Panel*>(goLock)->Style() =
      engine::PanelStyle{Color{0.2f, 0.2f, 0.25f, 0.78f}, Color::Clear(), 30};
  auto* lockIcon = goLock->AddChild<LockIcon>("Icon");
  lockIcon->SetSize({52, 60});
  lockIcon->SetPosition({0, -24});
  txtUnlockLevel = goLock->AddChild<engine::Label>("UnlockLevel", "", 38);
  txtUnlockLevel->SetSize({210, 50});
  txtUnlockLevel->SetPosition({0, 40});
  txtUnlockLevel->SetBold(true);
}

void UIBetGageItem::OnCreated() {
  // Only steps 2 and 3 have a configured opening level. Step 1 falls to 1, a text that stays
  // hidden, as the highest open betting level is never below 1.
  const int opensAt = unlockBetMaxLevel == 3   ? OptionDataManager::GetLevelBettingLevel3()
                      : unlockBetMaxLevel == 2 ? OptionDataManager::GetLevelBettingLevel2()
                                               : 1;
  if (services_) txtUnlockLevel->SetLanguage(services_->Language());
  txtUnlockLevel->SetText(services_ ? services_->LevelName(opensAt) : std::to_string(opensAt));
}

void UIBetGageItem::OnSelectButtonClick() {
  // The lock panel only covers the button, which stays interactable, so the tap on a locked step
  // has to be dropped here.
  if (_isUnlock) UIBetControl::OnSelectButtonClick();
}

void UIBetGageItem::OnChangeBettingMaxLevel(int maxLevel) {
  // With a highest open level of 2, steps 1 and 2 unlock and step 3 locks.
  if (maxLevel < unlockBetMaxLevel) {
    Lock();
  } else {
    UnLock();
  }
}

void UIBetGageItem::OnChangeBettingLevel(int level) {
  if (level == canShowBettingLevel) {
    SelectedState();
  } else {
    DeSelectedState();
  }
}

// Turns both looks on without choosing between them, because the step does not know the current
// bet here. The bet level has to arrive afterwards, and SelectedState or DeSelectedState then
// leaves one look visible.
void UIBetGageItem::UnLock() {
  _isUnlock = true;
  goLock->SetActive(false);
  goSelected->SetActive(true);
  goDeselected->SetActive(true);
}

void UIBetGageItem::Lock() {
  _isUnlock = false;
  goLock->SetActive(true);
  goSelected->SetActive(false);
}

void UIBetGageItem::SelectedState() {
  // While locked, a bet level is ignored, so the selected look cannot show through the lock. This
  // is also why the highest open level must reach a step before the bet level does.
  if (!_isUnlock) return;
  goSelected->SetActive(true);
  goDeselected->SetActive(false);
}

void UIBetGageItem::DeSelectedState() {
  if (!_isUnlock) return;
  goSelected->SetActive(false);
  goDeselected->SetActive(true);
}

// ---- betting controller -----------------------------------------------------------------------------------

namespace {
// A soft glow behind the gauge for the higher betting levels.
class BetGlow : public engine::Node {
 public:
  BetGlow(std::string name, Color color) : Node(std::move(name)), color_(color) {}
  void Draw(engine::Renderer& r) override { r.FillRoundedRect(LocalRect(), 44, color_); }

 private:
  Color color_;
};
}  // namespace

BettingControllerInLevelStartPopUp::BettingControllerInLevelStartPopUp(const LobbyServices& services)
    : Node("BettingController"), services_(services) {
  SetSize({780, 560});
  bgBackBet3 = AddChild<BetGlow>("BgBackBet3", Color{1.0f, 0.55f, 0.1f, 0.35f});
  bgBackBet3->SetSize({790, 250});
  bgBackBet3->SetPosition({0, -130});
  bgFrontBet2 = AddChild<BetGlow>("BgFrontBet2", Color{1.0f, 0.85f, 0.3f, 0.45f});
  bgFrontBet2->SetSize({750, 200});
  bgFrontBet2->SetPosition({0, -130});
  bgFrontBet3 = AddChild<BetGlow>("BgFrontBet3", Color{1.0f, 0.4f, 0.2f, 0.45f});
  bgFrontBet3->SetSize({750, 200});
  bgFrontBet3->SetPosition({0, -130});

  // The gauge: three steps, then under each its price chip (plain controls that only select).
  for (int b = 1; b <= 3; ++b) {
    auto* item = AddChild<UIBetGageItem>(b, b, &services_);
    // b - 2 centres the three steps around the middle one: -245, 0 and 245. The chips below use
    // the same formula and so stand under their steps.
    item->SetPosition({static_cast<float>(b - 2) * 245.0f, -130});
    uiBetControls.push_back(item);
  }
  for (int b = 1; b <= 3; ++b) {
    auto* chip = AddChild<UIBetControl>(b, "UIBetChip");
    chip->SetSize({220, 90});
    chip->SetPosition({static_cast<float>(b - 2) * 245.0f, 10});
    engine::Button& btn = chip->SelectButton();
    btn.SetSize({220, 90});
    btn.Style().fill = Color::Rgb(255, 248, 225);
    btn.Style().fillBottom = Color::Rgb(255, 224, 178);
    btn.Style().radius = 40;
    auto* coin = btn.AddChild<CoinIcon>("Coin");
    coin->SetSize({54, 54});
    coin->SetPosition({-62, 0});
    chipCoins_.push_back(coin);
    auto* amount = btn.AddChild<engine::Label>("Price", "", 46);
    amount->SetSize({130, 70});
    amount->SetPosition({32, 0});
    amount->SetBold(true);
    amount->SetColor(Color::Rgb(93, 64, 55));
    amount->SetLanguage(services_.Language());
    chipPrices_.push_back(amount);
    // The order of this list matters: the three gauge steps first, then the three chips.
    // ChangeBottomButtonState finds a chip by its place after the steps, so a control added in
    // between would shift it.
    uiBetControls.push_back(chip);
  }

  // What the chosen bet costs: "Bet x2 · Entry Fee" over the price views. The price itself is shown once,
  // by the price views (coin, free ticket, or ticket and coin); txtBetPrice keeps it as a number.
  goBottomBtnBetting = AddChild<engine::Node>("BottomBetting");
  goBottomBtnBetting->SetSize({700, 90});
  goBottomBtnBetting->SetPosition({0, 130});
  for (int b = 1; b <= 3; ++b) {
    auto* caption = goBottomBtnBetting->AddChild<engine::Label>("BetCaption" + std::to_string(b), "", 48);
    caption->SetSize({700, 70});
    caption->SetBold(true);
    caption->SetColor(b == 1 ? Color::Rgb(93, 64, 55) : Color::Rgb(191, 54, 12));
    caption->SetLanguage(services_.Language());
    caption->SetText(services_.Text(design_data::TextKey("Popup_LevelStart_Bet_Title")) + " x" +
                     std::to_string(b) + " \u00b7 " +
                     services_.Text(design_data::TextKey("Popup_LevelStart_Entry_Fee")));
    bottomButtonObjects.push_back(caption);
  }
  txtBetPrice = goBottomBtnBetting->AddChild<engine::Label>("BetPrice", "", 56);
  txtBetPrice->SetActive(false);

  priceViews = AddChild<PriceViews>(services_);
  priceViews->SetPosition({0, 240});
}

// The ticket count is read at each call rather than kept, so the price reflects the tickets the
// player has now. The level's coin reward serves as the price of a single bet.
int BettingControllerInLevelStartPopUp::GetCalcBettingPriceWithFreeTicket(int bettingLevel) const {
  return PriceWithFreeTicket(currentMapData.rewardCoin, bettingLevel, FreeTickets(services_));
}

int BettingControllerInLevelStartPopUp::GetCalcBettingPriceWithOutFreeTicket(int bettingLevel) const {
  return PriceWithoutFreeTicket(currentMapData.rewardCoin, bettingLevel);
}

bool BettingControllerInLevelStartPopUp::CanUseBettingLevel2() const {
  // Whether a bet is open depends on the number of the level shown, so currentMapData must carry a
  // valid gid even when the level has no data row.
  return OptionDataManager::IsOpenedBettingLevel2(currentMapData.gid);
}

bool BettingControllerInLevelStartPopUp::CanUseBettingLevel3() const {
  return OptionDataManager::IsOpenedBettingLevel3(currentMapData.gid);
}

// Prepares the controller for one level, and its order counts. The map comes first because every
// price and unlock test reads it; the highest open bet comes before the current one, which is
// chosen within it; the controls are attached last, when both values are settled.
void BettingControllerInLevelStartPopUp::SetData(const puzzle::MapPacketData& map) {
  currentMapData = map;
  // Each opening of the pooled popup subscribes afresh; the last opening's subscriptions end here.
  subscriptions_ = std::make_unique<engine::Lifetime>();
  currentMaxBetLevel.Subscribe([this](const int&) { ChangeBottomButtonState(); }, subscriptions_->Ref(),
                               true);
  currentBetLevel.Subscribe([this](const int& b) { ChangeCurrentBetLevel(b); }, subscriptions_->Ref(), true);
  CheckMaxBettingLevel();
  CheckCurrentBettingLevel();
  InitUIBetControls();
}

void BettingControllerInLevelStartPopUp::CheckMaxBettingLevel() {
  // Level 3 is asked first, so an open level 3 gives 3 without looking at level 2.
  const int max = CanUseBettingLevel3() ? 3 : (CanUseBettingLevel2() ? 2 : 1);
  // The highest bet may be the same as for the last level shown, but the captions and chips must
  // still be brought up to date, so an unchanged value is announced explicitly.
  if (currentMaxBetLevel.Get() == max) {
    currentMaxBetLevel.Notify();
  } else {
    currentMaxBetLevel.Set(max);
  }
}

void BettingControllerInLevelStartPopUp::CheckCurrentBettingLevel() {
  // The bet from the previous opening is still in currentBetLevel and goes into the choice
  // together with the limit, the purse, the base price and the tickets.
  const int b =
      OpeningBettingLevel(currentMaxBetLevel.Get(), currentBetLevel.Get(), services_.player->GetCoinAmount(),
                          currentMapData.rewardCoin, FreeTickets(services_));
  // Even with the same bet the new level may have another coin reward; without this notification
  // the old level's price would stay on display.
  if (currentBetLevel.Get() == b) {
    currentBetLevel.Notify();
  } else {
    currentBetLevel.Set(b);
  }
}

void BettingControllerInLevelStartPopUp::InitUIBetControls() {
  for (UIBetControl* control : uiBetControls) {
    control->AddClickHandler([this](int b) { OnUIBetSelect(b); });
    // The limit is observed before the bet: a gauge step drops a bet level that reaches it while
    // it is still locked, and unlocking turns both of its looks on.
    control->SetBettingMaxLevelObserver(currentMaxBetLevel, subscriptions_->Ref());
    control->SetBettingLevelObserver(currentBetLevel, subscriptions_->Ref());
  }
}

// Brings everything below and behind the gauge in line with the bet. The gauge steps follow the
// same observable through their own subscriptions.
void BettingControllerInLevelStartPopUp::ChangeCurrentBetLevel(int b) {
  ChangeBottomButtonState();
  ChangeCostAndFreeTicketInfo(b);
  SetBG(b);
}

void BettingControllerInLevelStartPopUp::ChangeBottomButtonState() {
  for (std::size_t i = 0; i < bottomButtonObjects.size(); ++i)
    bottomButtonObjects[i]->SetActive(currentBetLevel.Get() == static_cast<int>(i) + 1);
  // With only a single bet open there is nothing to choose, so the caption goes away; the price
  // views are not its children and stay visible.
  goBottomBtnBetting->SetActive(currentMaxBetLevel.Get() != 1);
  // A chip selects its betting level, so the chip of a level not open here is not shown (its gauge step
  // shows the lock and the level that opens it).
  for (std::size_t i = 0; i < chipPrices_.size(); ++i) {
    // Chips follow the gauge steps in the list: the chip for bet 2 has i = 1 and is entry 3 + 1 =
    // 4.
    engine::Node* chip = uiBetControls[chipPrices_.size() + i];
    chip->SetActive(static_cast<int>(i) + 1 <= currentMaxBetLevel.Get());
  }
}

void BettingControllerInLevelStartPopUp::ChangeCostAndFreeTicketInfo(int b) {
  // betPrice is the number the popup later uses as the start price, so what is shown and what is
  // animated come from the same calculation.
  betPrice = GetCalcBettingPriceWithFreeTicket(currentBetLevel.Get());
  txtBetPrice->SetText(FormatMoney(betPrice));
  // The second value is the full price without a ticket: with a reward of 100 and a bet of 3 it is
  // 300.
  priceViews->SetPrice(betPrice, b * currentMapData.rewardCoin);
  for (std::size_t i = 0; i < chipPrices_.size(); ++i) {
    // Each chip shows the price of its own bet, not of the chosen one, and is recalculated because
    // tickets can make some bets free. A free chip loses its coin, so its text moves from 32 to
    // the centre and turns green.
    const int cost = GetCalcBettingPriceWithFreeTicket(static_cast<int>(i) + 1);
    chipCoins_[i]->SetActive(cost > 0);
    chipPrices_[i]->SetPosition({cost > 0 ? 32.0f : 0.0f, 0});
    chipPrices_[i]->SetColor(cost > 0 ? Color::Rgb(93, 64, 55) : Color::Rgb(46, 125, 50));
    chipPrices_[i]->SetText(cost > 0 ? FormatMoney(cost)
                                     : services_.Text(design_data::TextKey("UI_Common_Free")));
  }
}

void BettingControllerInLevelStartPopUp::SetBG(int b) {
  bgBackBet3->SetActive(b == 3);
  bgFrontBet3->SetActive(b == 3);
  bgFrontBet2->SetActive(b == 2);
}

void BettingControllerInLevelStartPopUp::OnUIBetSelect(int bettingLevel) {
  // Affordability is tested with the ticket taken into account, as in the price on the chip. A bet
  // that is too expensive leaves the current one untouched and opens the shop; otherwise setting
  // the value is enough, since the subscribers update the display.
  if (services_.player->HasEnoughCoin(GetCalcBettingPriceWithFreeTicket(bettingLevel))) {
    currentBetLevel.Set(bettingLevel);
  } else {
    services_.OpenShop(player::Purchase_Need_Place::BettingButton);
  }
}

// ---- the two popups ---------------------------------------------------------------------------------------

LevelStartPopupBase::LevelStartPopupBase(std::shared_ptr<const LobbyServices> services)
    : services_(std::move(services)) {
  titleKey = design_data::TextKey("UI_Common_Level_Format");
  showCloseButton = true;
}

// Clears what the last opening left behind, as the popup object is reused. A successful start
// leaves isPlaying true, and without the reset the start button would stay dead at the next
// opening.
void LevelStartPopupBase::OnPopupOpen() {
  isPlaying = false;
  useBackBlockClose = true;
  // A pooled popup closed while its coins flew: they go back to their places.
  if (coinSpendEffect) coinSpendEffect->Stop();
}

// Builds the parts both start popups share. It has to run in BuildContent before any SetLevel,
// which writes to the title, the stars and the effect's popup through the pointers set here.
void LevelStartPopupBase::BuildCommon(shell::PopupFrame& frame) {
  txtLevel = &frame.Title();
  engine::Node& body = frame.Body();
  auto* starRow = body.AddChild<engine::Node>("Stars");
  starRow->SetAnchor({0.5f, 0});
  starRow->SetPivot({0.5f, 0});
  starRow->SetSize({480, 150});
  starRow->SetPosition({0, 10});
  const Vec2 spots[3] = {{-150, 20}, {0, -5}, {150, 20}};
  for (int i = 0; i < 3; ++i) {
    auto* slot = starRow->AddChild<StarIcon>("Slot", false);
    slot->SetSize({130, 130});
    slot->SetPosition(spots[i]);
    auto* star = starRow->AddChild<StarIcon>("Star");
    star->SetSize({130, 130});
    star->SetPosition(spots[i]);
    iconStars.push_back(star);
  }
  coinSpendEffect = body.AddChild<CoinSpendCoinTweenEffect>();
  btnStart = frame.AddButton(design_data::TextKey("Popup_LevelStart_Play"), shell::ButtonTone::Primary,
                             [this] { OnClickLevelStart(); });
}

void LevelStartPopupBase::SetLevel(int newLevel, bool isAutoShow) {
  const LobbyServices& s = *services_;
  if (isAutoShow) {
    // A popup that opened by itself ignores taps on the backdrop for a second.
    useBackBlockClose = false;
    // The delay uses unscaled time, so a slowed or stopped game clock does not stretch it. It is
    // tied to this opening; a timer surviving into the next one could free the backdrop too early.
    Manager().Services().scheduler.After(
        1.0, [this] { useBackBlockClose = true; }, OpeningLifetime(), engine::TimeKind::Unscaled);
  }
  // The level is named as everywhere else (the play screen's header, the clear popup, the lobby).
  txtLevel->SetText(s.LevelName(newLevel));
  level = newLevel;
  // Stays empty for a level without any data row; the two popups each supply their own substitute.
  // The derived SetLevel methods call this one first because the stars and prices read level and
  // currentMapData.
  currentMapData = MapDataFor(s, newLevel);
}

void LevelStartPopupBase::ShowStars() {
  const int best = services_->player->GetClearStar(level);
  // Index i is compared directly with the best result: a best of 2 lights indices 0 and 1.
  for (std::size_t i = 0; i < iconStars.size(); ++i) iconStars[i]->SetActive(static_cast<int>(i) < best);
}

void LevelStartPopupBase::OnClickLevelStart() {
  // Ignores further taps from the first one until the start is refused, fails, or the popup is
  // opened again; the coin flight in between would otherwise allow a second start.
  if (isPlaying) return;
  isPlaying = true;
  const int cost = StartPrice();
  // A start that pays sends its coins from the counter to the price first; the price is charged only when
  // they have landed, by the start itself, so closing the popup meanwhile spends nothing.
  if (cost > 0 && services_->player->HasEnoughCoin(cost)) {
    SpendCoinsThenStart(cost);
    return;
  }
  // Reached for a free start and also when the purse is short. In the latter case no coins fly,
  // and the start itself deals with the missing amount.
  RunLevelStart();
}

// Only plays the payment; the record is not touched before RunLevelStart. The counter is therefore
// given a display value that falls as the coins land, while the real amount stays as it was.
void LevelStartPopupBase::SpendCoinsThenStart(int cost) {
  // Both the function and the counter it returns may be missing; the coins then still fly and the
  // start still follows.
  CoinMainUI* coins = coinCounter ? coinCounter() : nullptr;
  CoinSpendCoinTweenEffect& effect = *coinSpendEffect;
  // Moves the effect behind its siblings in order so that the coins are drawn over the price and
  // the button.
  effect.SetAsLastSibling();
  engine::Node& target = PriceTarget();
  // The icon and the effect have different parents, so the icon's centre goes through world
  // coordinates into the effect's own.
  const Vec2 to = effect.WorldToLocal(target.LocalToWorld(target.Size() * 0.5f));
  // Without a counter the coins drop in from above the price.
  const Vec2 from = coins ? effect.WorldToLocal(coins->GetCoinIconScreenPoint()) : to - Vec2{0, 420};
  effect.SetPlaces(from, to);
  // The starting amount is taken once, so each step subtracts from the same number instead of
  // adding up rounding errors.
  const long long before = services_->player->GetCoinAmount();
  if (coins) coins->ShowSpendDisplay(before, OpeningLifetime());
  effect.onCoinStart = [this] { services_->PlaySfx(shell::E_SFX::kw_coin_count_loop); };
  effect.onCoinArrive = [coins, before, cost, this](int arrived) {
    // The counter may have gone or been replaced during the flight. It is asked for again and only
    // compared with the old pointer, which is not used unless both still match.
    if (coins == nullptr || !coinCounter || coinCounter() != coins) return;
    // Multiplying in long long before dividing avoids overflow and loses less to rounding. If
    // kCoinCount were 10, a cost of 250 with 4 coins landed would give 100; with all coins landed
    // the result is exactly the cost.
    const long long spent = static_cast<long long>(cost) * arrived / CoinSpendCoinTweenEffect::kCoinCount;
    coins->ShowSpendDisplay(before - spent, OpeningLifetime());
  };
  effect.Play(
      true,
      [this](bool) {
        // The start goes first, so the charge is made while the counter still shows the reduced
        // amount; releasing the display before it could let the old amount reappear. The counter
        // is fetched again because the start may have changed what is on screen.
        RunLevelStart();
        CoinMainUI* counter = coinCounter ? coinCounter() : nullptr;
        if (counter) counter->EndSpendDisplay();
      },
      OpeningLifetime());
}

void LevelStartPopupBase::RunLevelStart() {
  bool started = false;
  try {
    started = LevelStart();
  } catch (const std::exception& e) {
    engine::LogError("level start of {} failed: {}", level, e.what());
  }
  // A refused start (the purse was short and the shop opened) may be tried again once coins were bought.
  if (!started) isPlaying = false;
}

void PopupLevelNormalStart::BuildContent(shell::PopupFrame& frame) {
  BuildCommon(frame);
  auto* fee = frame.Body().AddChild<engine::Label>("EntryFee", "", 48);
  fee->SetAnchor({0.5f, 0});
  fee->SetSize({600, 70});
  fee->SetPosition({0, 220});
  fee->SetColor(Color::Rgb(121, 85, 72));
  frame.BindText(*fee, std::string(design_data::TextKey("Popup_LevelStart_Entry_Fee")));
  priceViews_ = frame.Body().AddChild<PriceViews>(*services_);
  priceViews_->SetAnchor({0.5f, 0});
  priceViews_->SetPosition({0, 330});
}

void PopupLevelNormalStart::SetLevel(int newLevel, bool isAutoShow) {
  LevelStartPopupBase::SetLevel(newLevel, isAutoShow);
  ShowStars();
  const int rewardCoin = currentMapData ? currentMapData->rewardCoin : 0;
  // This popup has no bet choice, so the price is that of bet 1. A level without a data row counts
  // as a reward of 0.
  price = PriceWithFreeTicket(rewardCoin, 1, FreeTickets(*services_));
  priceViews_->SetPrice(price, rewardCoin);
  if (services_->tutorials) services_->tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
}

bool PopupLevelNormalStart::LevelStart() {
  // The bet is fixed at 1, matching the price computed in SetLevel.
  return services_->player->StartStage(level, 1);
}

engine::Node& PopupLevelNormalStart::PriceTarget() {
  return priceViews_->SpendTarget();
}

void PopupLevelBetStart::BuildContent(shell::PopupFrame& frame) {
  BuildCommon(frame);
  auto* desc = frame.Body().AddChild<engine::Label>("BetDesc", "", 42);
  desc->SetAnchor({0.5f, 0});
  desc->SetSize({760, 60});
  desc->SetPosition({0, 190});
  desc->SetColor(Color::Rgb(121, 85, 72));
  frame.BindText(*desc, std::string(design_data::TextKey("Popup_LevelStart_Bet_Desc")));
  bettingController = frame.Body().AddChild<BettingControllerInLevelStartPopUp>(*services_);
  bettingController->SetAnchor({0.5f, 0});
  bettingController->SetPivot({0.5f, 0});
  bettingController->SetPosition({0, 260});
}

void PopupLevelBetStart::SetLevel(int newLevel, bool isAutoShow) {
  LevelStartPopupBase::SetLevel(newLevel, isAutoShow);
  puzzle::MapPacketData map = currentMapData.value_or(puzzle::MapPacketData{});
  // The substitute still needs the level number, because the controller decides from the gid which
  // bets are open.
  if (!currentMapData) map.gid = newLevel;
  bettingController->SetData(map);
  ShowStars();
}

bool PopupLevelBetStart::LevelStart() {
  // The bet is read when the start runs, not when the button was tapped.
  return services_->player->StartStage(level, bettingController->CurrentBetLevel());
}

int PopupLevelBetStart::StartPrice() const {
  // Returns the price last calculated for the display, so the coin flight covers the same amount
  // the player sees.
  return bettingController->BetPrice();
}

engine::Node& PopupLevelBetStart::PriceTarget() {
  return bettingController->priceViews->SpendTarget();
}

// ---- buttons ----------------------------------------------------------------------------------------------

UIQuickPlayButton::UIQuickPlayButton(std::shared_ptr<const LobbyServices> services, WorldMap& map)
    : Button("UIQuickPlayButton"), services_(std::move(services)), map_(map) {
  SetSize({620, 190});
  Style().fill = Color::Rgb(124, 214, 79);
  Style().fillBottom = Color::Rgb(56, 162, 46);
  Style().radius = 70;
  Style().depth = 16;
  Style().border = Color::Rgb(255, 255, 255);
  Style().borderWidth = 6;
  auto* play = SetLabel(services_->Text(design_data::TextKey("UI_Lobby_Quick_Play")), 76);
  play->SetLanguage(services_->Language());
  play->SetBold(true);
  play->SetOutline(5, Color::Rgb(27, 94, 32, 230));
  play->SetPosition({0, -22});
  levelText_ = AddChild<engine::Label>("Level", "", 46);
  levelText_->SetSize({560, 60});
  levelText_->SetPosition({0, 46});
  levelText_->SetOutline(4, Color::Rgb(27, 94, 32, 230));
  SetOnClick([this] { OnQuickPlay(); });
}

void UIQuickPlayButton::OnCreated() {
  Refresh();
}

void UIQuickPlayButton::Refresh() {
  const int next = services_->player->GetNextLevel();
  levelText_->SetLanguage(services_->Language());
  levelText_->SetText(
      services_->LevelName(std::min(next, std::max(1, services_->player->Design().GetLastGID()))));
}

void UIQuickPlayButton::SetLevelStartPopUp(int level) {
  // Opened by a tap, so the backdrop closes it at once; the last argument keeps a second tap from
  // opening the same popup again over itself.
  OpenLevelStartPopup(*services_, level, false, true);
}

// Collects the state into plain values and leaves the decision to ChooseQuickPlay; only the
// carrying out happens here.
void UIQuickPlayButton::OnQuickPlay() {
  const LobbyServices& s = *services_;
  QuickPlayState state;
  state.uiLocked = map_.IsLockWorldMapUI();
  // Levels left out of the level index count as passed: quick play goes on to the next level it holds.
  state.highestCleared = s.player->GetNextLevel() - 1;
  state.shownArea = s.player->GetCurrentWorldAreaId();
  state.lastArea = map_.LastAreaId();
  state.shownAreaCleared = map_.IsThisAreaCleared();
  // Adding 1 gives the player's next level again: next 43 makes the highest cleared 42 and asks
  // about 43.
  state.canPlayNext = s.player->CanPlayStage(state.highestCleared + 1);
  const QuickPlayChoice choice = ChooseQuickPlay(state, s.player->GetClearStarInfo());
  const Vec2 here = LocalToWorld(Size() * 0.5f);
  switch (choice.kind) {
    case QuickPlayChoice::Kind::LockedToast:
      s.Toast(here, design_data::TextKey("Toast_Star_Box_Reward"));
      break;
    case QuickPlayChoice::Kind::NextArea:
      // Set before the map changes, so that the wish to open the next level is already recorded
      // for whatever runs during the change.
      s.player->NeedNextLevelAutoPopUp = true;
      map_.OnClickChangeWorldMap(state.shownArea + 1);
      break;
    case QuickPlayChoice::Kind::OpenLevel:
      SetLevelStartPopUp(choice.level);
      break;
    case QuickPlayChoice::Kind::AllCompleteToast: {
      s.Toast(here, design_data::TextKey("Toast_All_Level_Complete"));
      // The button names the last level: with everything done it replays it rather than doing nothing.
      const int last = s.player->Design().GetLastGID();
      // A last level of 0 means there is none to replay; then the toast is all that happens.
      if (last > 0 && s.player->CanPlayStage(last)) SetLevelStartPopUp(last);
      break;
    }
  }
}

ButtonPlayGame::ButtonPlayGame(std::shared_ptr<const LobbyServices> services, bool quickPlay)
    : Button("ButtonPlayGame"), services_(std::move(services)), isQuickPlay(quickPlay) {
  SetSize({220, 100});
  Style().fill = Color::Rgb(124, 214, 79);
  Style().fillBottom = Color::Rgb(56, 162, 46);
  Style().radius = 40;
  Style().depth = 10;
  Style().depthColor = Color::Rgb(33, 110, 38);
  // Only a quick-play button picks its level itself; the others keep their initial gid until the
  // owner calls SetGID.
  if (isQuickPlay) gid = services_->player->GetNextLevel();
  SetOnClick([this] {
    const LobbyServices& s = *services_;
    // The lock is asked at the moment of the tap, so the button follows a map that locks or
    // unlocks later. An empty function means there is no lock.
    if (isWorldMapUILocked && isWorldMapUILocked()) {
      s.Toast(LocalToWorld(Size() * 0.5f), design_data::TextKey("Toast_Star_Box_Reward"));
      return;
    }
    // A level number past the end is brought back to the last one: 125 with a last level of 120
    // opens 120.
    const int target = std::min(s.player->Design().GetLastGID(), gid);
    if (!s.popups) return;
    s.PlaySfx(shell::E_SFX::kw_ui_click);
    if (auto* popup = s.popups->Open<PopupLevelBetStart>(E_Popup::PopupLevelBetStart))
      popup->SetLevel(target, false);
  });
}

void ButtonPlayGame::OnCreated() {
  SetGID(gid);
}

void ButtonPlayGame::SetGID(int newGid) {
  gid = newGid;
  // Without a label from outside, the number becomes the button's own caption, created once and
  // reused afterwards. A list row supplies its ball's label instead, and the caption remains free
  // for "Play".
  if (!textLevel) {
    textLevel = SetLabel(FormatLevel3(gid), 50);
    textLevel->SetBold(true);
  } else {
    textLevel->SetText(FormatLevel3(gid));
  }
  // The record is consulted only here, so after a level has been unlocked SetGID must run again,
  // even with the same number, for the button to open up.
  SetInteractable(services_->player->CanPlayStage(gid));
}

// ---- registration -----------------------------------------------------------------------------------------

void RegisterLevelStartPopups(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                              std::function<CoinMainUI*()> coinCounter) {
  // Each popup gets a function that looks up the coin counter rather than a pointer to one, so it
  // can find whichever counter exists when the coins fly, or none.
  popups.SetTemplate(E_Popup::PopupLevelnormalStart, {[services, coinCounter] {
                                                        auto p = std::make_unique<PopupLevelNormalStart>(services);
                                                        p->coinCounter = coinCounter;
                                                        return p;
                                                      },
                                                      {900, 1000}});
  popups.SetTemplate(E_Popup::PopupLevelBetStart, {[services, coinCounter] {
                                                     auto p = std::make_unique<PopupLevelBetStart>(services);
                                                     p->coinCounter = coinCounter;
                                                     return p;
                                                   },
                                                   {900, 1420}});
}

}  // namespace croptangle::lobby
