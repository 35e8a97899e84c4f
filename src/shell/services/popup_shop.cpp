// The shop popup, the package popups and the starter-package button.
#include "shell/services/popup_shop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "design_data/reward_type.h"
#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/panel.h"
#include "player/player_data_manager.h"
#include "player/purchase_manager.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_notice.h"
#include "shell/services/reward_icons.h"

namespace croptangle::shell {

// Sells coins, ad removal and packages, filling its popups from the design rows and the store's
// products. OpenShop is the way in and leaves its reason in ShopFlags: an item that could not be
// paid sets isNeedCoin, the shop then opens the coin package over itself, and that package clears
// the flag. BuildContent makes the widgets once, and Refresh or Fill later writes prices and
// visibility into them. The starter button opens its package by itself, with offer state shared by
// the whole process. RegisterShopPopups must run before any of these popups can open.
player::Purchase_Need_Place ShopFlags::destination = player::Purchase_Need_Place::NONE;
bool ShopFlags::isNeedCoin = false;

namespace {

using design_data::RewardData;
using design_data::RewardType;
using design_data::SpecShopProduct;
using engine::Color;
using engine::Vec2;

// Both names are lookup keys for the store, the design rows and the purchase limit, not texts to
// show.
constexpr const char* kCoinPackageName = "Coin Package";
constexpr const char* kNoAdsName = "No Ads";
const Color kInk = Color::Rgb(110, 74, 44);
const Color kSlotFill = Color::Rgb(255, 244, 222);

// Alignment {0, 0} makes the position count from the parent's top left corner, which the layouts
// below rely on.
template <class T, class... Args>
T* PlaceNode(engine::Node& parent, Vec2 topLeft, Vec2 size, Args&&... args) {
  T* n = parent.AddChild<T>(std::forward<Args>(args)...);
  n->SetAlignment({0, 0});
  n->SetPosition(topLeft);
  n->SetSize(size);
  return n;
}

engine::Label* PlaceLabel(engine::Node& parent, std::string name, Vec2 topLeft, Vec2 size, float font,
                          engine::TextLanguage language, engine::TextAlign align = engine::TextAlign::Left) {
  auto* l = PlaceNode<engine::Label>(parent, topLeft, size, std::move(name), "", font);
  l->SetLanguage(language);
  l->SetAlign(align);
  l->SetColor(kInk);
  l->SetShrinkToFit(true);
  return l;
}

engine::Panel* SlotPanel(engine::Node& parent, std::string name, Vec2 topLeft, Vec2 size) {
  engine::PanelStyle style;
  style.fill = kSlotFill;
  style.radius = 28;
  style.border = Color::Rgb(232, 205, 160);
  style.borderWidth = 4;
  style.shadow = Color{0, 0, 0, 0.10f};
  style.shadowOffset = {0, 6};
  style.gloss = 0;
  return PlaceNode<engine::Panel>(parent, topLeft, size, std::move(name), style);
}

engine::Button* BuyButton(engine::Node& parent, std::string name, Vec2 topLeft, Vec2 size,
                          const std::shared_ptr<engine::ClickGuard>& guard) {
  auto* b = PlaceNode<engine::Button>(parent, topLeft, size, std::move(name), ButtonStyle(ButtonTone::Primary));
  b->SetClickGuard(guard);
  // Empty until the caller binds a text or Refresh writes the store's price.
  b->SetLabel("", 48)->SetBold(true);
  return b;
}

// An icon: the reward's picture in a soft disc.
engine::Node* RewardIcon(engine::Node& parent, RewardType type, Vec2 topLeft, float size) {
  engine::PanelStyle disc;
  disc.fill = Color::Rgb(255, 255, 255);
  // Half the size as radius turns the square panel into a disc.
  disc.radius = size / 2;
  disc.shadow = Color::Clear();
  disc.gloss = 0;
  // PopupPackage::Fill finds the picture by the path "Icon/Picture", so these two names must stay
  // as they are.
  auto* back = PlaceNode<engine::Panel>(parent, topLeft, {size, size}, "Icon", disc);
  auto* pic = back->AddChild<engine::Label>("Picture", RewardTypeEmoji(type), size * 0.62f);
  pic->SetSize({size, size});
  return back;
}

std::string GroupDigits(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 that is at i = 1
    // (six left) and i = 4 (three left), giving 1,234,567. The test on i keeps a comma from
    // leading 100.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string CurrencySymbol(std::string_view iso) {
  if (iso == "USD") return "$";
  if (iso == "KRW") return "\u20a9";
  if (iso == "JPY") return "\u00a5";
  if (iso == "EUR") return "\u20ac";
  if (iso == "GBP") return "\u00a3";
  // An unknown currency has no symbol, and the price is then a bare number.
  return {};
}

long long PlayerNow(const player::PlayerDataManager& player) {
  return player.Clock().UtcNow().ToSeconds();
}

void ShowNotice(PopupManager* popups, std::string_view key) {
  if (!popups) return;
  // The text is set after Open because the notice blanks its text on opening. Open gives null when
  // the kind has no template.
  if (auto* notice = popups->Open<PopupNotice>(E_Popup::PopupNotice)) notice->SetNoticeDescByKey(key);
}

// A node that calls `tick` every frame while active (the countdowns).
class Ticker final : public engine::Node {
 public:
  explicit Ticker(std::function<void()> tick) : Node("Ticker"), tick_(std::move(tick)) {}

 protected:
  void OnUpdate(double) override { tick_(); }

 private:
  std::function<void()> tick_;
};

}  // namespace

// Returns false only when the shop has no template, and then leaves ShopFlags unchanged. The flags
// are set before Open because the shop's OnPopupOpen reads isNeedCoin during that call.
bool OpenShop(PopupManager& popups, player::Purchase_Need_Place place, std::function<void()> onClose) {
  if (!popups.HasTemplate(E_Popup::PopupShop)) return false;
  using P = player::Purchase_Need_Place;
  if (place == P::Undo || place == P::Hint || place == P::Shuffle || place == P::StockOver) ShopFlags::isNeedCoin = true;
  PopupShop::SetShowPopUpDestination(place);
  if (popups.IsSamePopUpWithCurrentPopUp(E_Popup::PopupShop)) {
    // No new opening will carry onClose when the shop is already on top, so it runs at once.
    if (onClose) onClose();
    return true;
  }
  popups.Open(E_Popup::PopupShop, std::move(onClose));
  return true;
}

// Picks the rows without a purchase limit count whose one reward is coins; coins together with an
// item do not qualify. The result points into `rows`, which must stay in place while it is used.
std::vector<const SpecShopProduct*> ShopCoinProducts(const std::vector<SpecShopProduct>& rows) {
  std::vector<const SpecShopProduct*> out;
  for (const auto& row : rows) {
    if (row.buyCount <= 0 && row.rewardType1 == static_cast<int>(RewardType::Coin) && row.rewardType2 == 0 &&
        row.rewardType3 == 0 && row.rewardType4 == 0)
      out.push_back(&row);
  }
  return out;
}

std::optional<std::string> FormerPriceText(double storePrice, std::string_view localizedPrice, int discountRate,
                                           std::string_view iso) {
  // A rate of 100 would divide by zero below, and one above it would give a negative price.
  if (discountRate <= 0 || discountRate >= 100) return std::nullopt;
  // The decimals the store's price text shows after its last separator.
  int decimals = 0;
  const std::size_t dot = localizedPrice.find_last_of(".,");
  if (dot != std::string_view::npos) {
    const std::size_t digits = localizedPrice.size() - dot - 1;
    // One or two characters after the last separator count as decimals; three are a thousands
    // group. "$4.99" gives 2, "$1,500" gives 0.
    if (digits > 0 && digits < 3) decimals = static_cast<int>(digits);
  }
  // Undoes the discount: 4.99 at 20 percent off was 4.99 * 100 / 80 = 6.2375. With two decimals
  // that rounds to 6.24, so whole is 6, frac is 24 and the text is "$6.24".
  const double former = storePrice * 100.0 / (100.0 - discountRate);
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(former * scale) / scale;
  long long whole = static_cast<long long>(std::floor(rounded));
  long long frac = std::llround((rounded - static_cast<double>(whole)) * scale);
  // Floating point can leave the value just under a whole number, so that the fraction rounds up
  // to a full unit; it is carried over here.
  if (frac >= static_cast<long long>(scale)) {
    ++whole;
    frac = 0;
  }
  std::string text = CurrencySymbol(iso) + GroupDigits(whole);
  if (decimals > 0 && frac > 0) {
    std::string f = std::to_string(frac);
    // Leading zeros are restored: a frac of 5 with two decimals becomes "05". The loop below drops
    // trailing zeros, so 7.50 reads 7.5.
    f.insert(0, static_cast<std::size_t>(decimals) - std::min<std::size_t>(f.size(), decimals), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();  // optional decimals
    text += "." + f;
  }
  return text;
}

// Cuts the last bracketed part and the spaces before it: "100 Coins (Game)" becomes "100 Coins". A
// title with no bracket, or with its last one at the very start, is kept whole.
std::string CutStoreTitle(std::string_view title) {
  const std::size_t open = title.rfind('(');
  if (open == std::string_view::npos || open == 0) return std::string(title);
  std::string_view kept = title.substr(0, open);
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  return std::string(kept);
}

// 3725 seconds give "01:02:05", and a negative time counts as zero. The remainders keep each field
// at two digits, so the text has eight characters and fits the buffer.
std::string CountdownText(long long seconds) {
  seconds = std::max(0LL, seconds);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
  return buf;
}

std::string RewardCountText(int amount) {
  return "x" + GroupDigits(amount);
}

// ---- the shop popup -----------------------------------------------------------------------------------

PopupShop::PopupShop(ShopServices services) : services_(std::move(services)) {
  titleKey = design_data::TextKey("Popup_Shop_Title");
  showCloseButton = true;
}

// A clock given in the services goes first, then the player's. With neither the time is 0.
long long PopupShop::Now() const {
  if (services_.nowUtcSeconds) return services_.nowUtcSeconds();
  return services_.player ? PlayerNow(*services_.player) : 0;
}

// Lays the rows out from the top, with y as the next free position, and keeps the widgets that
// Refresh changes later. Rows are made even for products that may not be on sale; Refresh decides
// what shows.
void PopupShop::BuildContent(PopupFrame& frame) {
  engine::Node& body = frame.Body();
  const float width = frame.BodySize().x;
  const engine::TextLanguage lang = frame.Language();
  auto guard = frame.Guard();
  float y = 0;

  // The purse, and the coin package's button when it is on sale.
  auto* purse = SlotPanel(body, "Purse", {0, y}, {width * 0.5f, 96});
  RewardIcon(*purse, RewardType::Coin, {12, 8}, 80);
  coins_ = PlaceLabel(*purse, "txtCoin", {104, 0}, {width * 0.5f - 120, 96}, 52, lang);
  coins_->SetBold(true);
  coinPackage_ = PlaceNode<engine::Button>(body, {width * 0.54f, y}, {width * 0.46f, 96}, "btnCoinPackage",
                                          ButtonStyle(ButtonTone::Secondary));
  coinPackage_->SetClickGuard(guard);
  frame.BindText(*coinPackage_->SetLabel("", 42), std::string(design_data::TextKey("Popup_CoinPackage_Title")));
  coinPackage_->GetLabel()->SetShrinkToFit(true);
  coinPackage_->SetOnClick([this] {
    if (Frame().playClickSound) Frame().playClickSound();
    // Asked again at the tap, because the button's visibility dates from the last Refresh.
    if (services_.player && services_.player->IsBuyPossibleCount(kCoinPackageName) && services_.popups)
      services_.popups->Open(E_Popup::PopupCoinPackage);
  });
  y += 120;

  // The ad coins: the amount, views left of the period, and the watch button or its countdown.
  adRow_ = SlotPanel(body, "AdCoinSlot", {0, y}, {width, 170});
  RewardIcon(*adRow_, RewardType::Coin, {20, 25}, 120);
  auto* adTitle = PlaceLabel(*adRow_, "txtAdCoinTitle", {160, 14}, {360, 70}, 46, lang);
  adTitle->SetBold(true);
  frame.BindText(*adTitle, std::string(design_data::TextKey("Popup_Shop_Ad_Coin_Title")));
  auto* adAmount = PlaceLabel(*adRow_, "txtAdCoinAmount", {160, 86}, {220, 64}, 48, lang);
  // The click handler below reads the same option with the same default, so the amount shown is
  // the amount paid.
  adAmount->SetText(RewardCountText(
      services_.player ? services_.player->Design().GetIntOption("AD_SHOP_REVIVE_COST", 700) : 700));
  adCounter_ = PlaceLabel(*adRow_, "txtAdCoinCount", {380, 86}, {150, 64}, 44, lang);
  adButton_ = BuyButton(*adRow_, "btnAdCoin", {width - 360, 28}, {330, 114}, guard);
  frame.BindText(*adButton_->GetLabel(), std::string(design_data::TextKey("Popup_Shop_Ad_Coin_Watch")));
  adCountdown_ = PlaceLabel(*adRow_, "txtAdCoinTime", {width - 360, 28}, {330, 114}, 50, lang,
                            engine::TextAlign::Center);
  adCountdown_->SetBold(true);
  adButton_->SetOnClick([this] {
    // The row is built even without an ad source; RefreshAdSlot hides it in that case.
    if (!services_.showDailyAdCoin || !services_.player) return;
    player::PlayerDataManager* player = services_.player;
    const int coin = player->Design().GetIntOption("AD_SHOP_REVIVE_COST", 700);
    auto coinEffect = services_.coinEffect;
    // Popups are pooled for the manager's life, so the slot is still there when the reward comes.
    services_.showDailyAdCoin([this, player, coin, coinEffect] {
      player->GetAdData().ViewAd();
      player->GainCoin(coin, player::EarnedBy::CoinAd, true);
      // One save after both changes, so that the counted view and its coins are stored together.
      player->SaveData();
      if (coinEffect) coinEffect(coin);
      Refresh();
    });
  });
  // Without an ad source the hidden row takes no space and the coin products move up.
  if (services_.showDailyAdCoin) y += 194;

  // The coin products.
  if (const std::vector<SpecShopProduct>* rows = services_.shopRows) {
    for (const SpecShopProduct* product : ShopCoinProducts(*rows)) {
      CoinSlot slot;
      slot.productName = product->product_name;
      slot.row = SlotPanel(body, "CoinSlot_" + product->aos_product_id, {0, y}, {width, 150});
      RewardIcon(*slot.row, RewardType::Coin, {20, 15}, 120);
      auto* amount = PlaceLabel(*slot.row, "txtCoinAmount", {160, 0}, {360, 150}, 58, lang);
      amount->SetBold(true);
      amount->SetText(RewardCountText(product->rewardAmount1));
      slot.buy = BuyButton(*slot.row, "btnBuy_" + product->aos_product_id, {width - 330, 20}, {300, 110}, guard);
      // The handler holds a copy of the name instead of the row pointer, so it does not depend on
      // shopRows later.
      const std::string name = product->product_name;
      slot.buy->SetOnClick([this, name] { Buy(name); });
      slots_.push_back(slot);
      y += 168;
    }
  }

  // No ads: a product panel of its own, offered while it can be bought.
  noAdsRow_ = SlotPanel(body, "NoAdsSlot", {0, y}, {width, 150});
  RewardIcon(*noAdsRow_, RewardType::NoAds, {20, 15}, 120);
  noAdsName_ = PlaceLabel(*noAdsRow_, "txtNoAdsName", {160, 10}, {360, 80}, 50, lang);
  noAdsName_->SetBold(true);
  noAdsFormer_ = PlaceLabel(*noAdsRow_, "txtNoAdsFormer", {160, 86}, {300, 54}, 40, lang);
  noAdsFormer_->SetColor(Color::Rgb(170, 140, 110));
  noAdsBuy_ = BuyButton(*noAdsRow_, "btnBuy_NoAds", {width - 330, 20}, {300, 110}, guard);
  noAdsBuy_->SetOnClick([this] { Buy(kNoAdsName); });

  // Restore gives back what the store says is owned (no-ads).
  frame.AddButton(design_data::TextKey("Popup_Shop_Restore"), ButtonTone::Neutral, [this] {
    if (!services_.purchases) return;
    // The number restored picks the notice. The Refresh after it hides the no-ads row if the
    // player now owns it.
    const int restored = services_.purchases->RestorePurchases();
    ShowNotice(services_.popups, restored > 0 ? design_data::TextKey("Popup_Shop_Restore_Done")
                                              : design_data::TextKey("Popup_Shop_Restore_None"));
    Refresh();
  })->SetName("btnRestore");

  ticker_ = body.AddChild<Ticker>([this] { Tick(); });
}

void PopupShop::OnPopupOpen() {
  Refresh();
  // Opened for an item that could not be paid: the coin package offers itself over the shop.
  if (ShopFlags::isNeedCoin && services_.player && services_.popups &&
      services_.player->IsBuyPossibleCount(kCoinPackageName) &&
      services_.popups->HasTemplate(E_Popup::PopupCoinPackage)) {
    services_.popups->Open(E_Popup::PopupCoinPackage);
  }
}

void PopupShop::OnPopupShow() {
  FramedPopup::OnPopupShow();
  // Comes after the base call, so that what Refresh writes is what stays. It also runs when a
  // popup above closes, which brings the purse up to date after a package was bought.
  Refresh();
}

// Brings all that can change up to date: the purse, the prices, which rows are on sale and the ad
// row. Without a player it leaves everything as it is.
void PopupShop::Refresh() {
  if (!services_.player) return;
  player::PlayerDataManager& player = *services_.player;
  coins_->SetText(GroupDigits(player.GetCoinAmount()));
  // Without a purchase manager there is no store, and each product row below is then hidden.
  player::IStoreService* store = services_.purchases ? &services_.purchases->Store() : nullptr;
  for (CoinSlot& slot : slots_) {
    std::optional<player::StoreProduct> product = store ? store->GetProduct(slot.productName) : std::nullopt;
    // A row shows only while the store knows its product; the price is the store's own text.
    slot.row->SetActive(product.has_value());
    if (product) slot.buy->GetLabel()->SetText(product->localizedPrice);
  }
  std::optional<player::StoreProduct> noAds = store ? store->GetProduct(kNoAdsName) : std::nullopt;
  const SpecShopProduct* noAdsRow = player.Design().FindShopProduct(kNoAdsName);
  // Needs the store's product, the design row, purchases left, and a player who still sees ads.
  noAdsRow_->SetActive(noAds && noAdsRow && player.IsBuyPossibleCount(kNoAdsName) && !player.IsNoAds());
  if (noAds && noAdsRow) {
    noAdsBuy_->GetLabel()->SetText(noAds->localizedPrice);
    noAdsName_->SetText(CutStoreTitle(noAds->localizedTitle));
    // With no valid discount the former price is an empty text, which also clears an earlier one.
    noAdsFormer_->SetText(
        FormerPriceText(noAds->price, noAds->localizedPrice, noAdsRow->discountRate, noAds->isoCurrencyCode)
            .value_or(""));
  }
  coinPackage_->SetActive(store && store->GetProduct(kCoinPackageName) && player.IsBuyPossibleCount(kCoinPackageName));
  RefreshAdSlot();
}

// Shows either the watch button or a countdown. With no views left the wait runs to the reset
// time; with views left it runs to the refresh time, if that is still ahead. At time 1000 with two
// views left and a refresh at 1060, the button is hidden and the text is "00:01:00".
void PopupShop::RefreshAdSlot() {
  adRow_->SetActive(static_cast<bool>(services_.showDailyAdCoin) && services_.player);
  if (!adRow_->ActiveSelf()) return;
  player::PlayerAdData& ads = services_.player->GetAdData();
  const int left = ads.GetRemainCount();
  const int total = services_.player->Design().GetIntOption("AD_SHOP_REVIVE_COUNT", 3);
  adCounter_->SetText(std::to_string(left) + "/" + std::to_string(total));
  const long long now = Now();
  // Zero means that nothing is being waited for; Tick returns early on it.
  adCountdownEnd_ = 0;
  if (left <= 0) {
    adCountdownEnd_ = ads.GetAdResetCountTime().ToSeconds();
  } else if (ads.GetAdRefreshTime().ToSeconds() > now) {
    adCountdownEnd_ = ads.GetAdRefreshTime().ToSeconds();
  }
  const bool waiting = adCountdownEnd_ > now;
  adButton_->SetActive(!waiting);
  // Matters when no views are left but the reset time has passed: the button shows, yet cannot be
  // pressed.
  adButton_->SetInteractable(left > 0);
  adCountdown_->SetActive(waiting);
  if (waiting) adCountdown_->SetText(CountdownText(adCountdownEnd_ - now));
}

void PopupShop::Tick() {
  if (adCountdownEnd_ <= 0 || !adCountdown_->ActiveSelf()) return;
  const long long now = Now();
  if (now >= adCountdownEnd_) {
    // Works out the row again from the ad data, which may bring back the button or start another
    // wait.
    RefreshAdSlot();
  } else {
    adCountdown_->SetText(CountdownText(adCountdownEnd_ - now));
  }
}

// Only a failure brings a notice; other outcomes just refresh the rows. The callback may use
// `this` because the instance stays in the pool after the popup closes.
void PopupShop::Buy(const std::string& productName) {
  if (!services_.purchases || !services_.player || !services_.player->IsBuyPossibleCount(productName)) return;
  services_.purchases->Buy(productName, [this](player::PurchaseOutcome outcome) {
    if (outcome == player::PurchaseOutcome::Failed) ShowNotice(services_.popups, design_data::TextKey("Popup_Shop_Purchase_Fail"));
    Refresh();
  });
}

// ---- package popups -----------------------------------------------------------------------------------

PopupPackage::PopupPackage(ShopServices services, E_Popup kind, std::string productName)
    : services_(std::move(services)), kind_(kind), productName_(std::move(productName)) {
  titleKey = kind == E_Popup::PopupStartPackage ? design_data::TextKey("Popup_StartPackage_Title")
                                                : design_data::TextKey("Popup_CoinPackage_Title");
  showCloseButton = true;
}

// Asked at the tap on the buy button and again when the open animation ends.
bool PopupPackage::Purchasable() const {
  return services_.player && services_.player->IsBuyPossibleCount(productName_);
}

// Builds the same widgets for both packages; apart from the description text, the differences come
// from Fill and the ticker. The four item places are made here once and are shown or hidden for
// each product.
void PopupPackage::BuildContent(PopupFrame& frame) {
  engine::Node& body = frame.Body();
  const float width = frame.BodySize().x;
  const engine::TextLanguage lang = frame.Language();
  auto* desc = PlaceLabel(body, "txtDesc", {0, 0}, {width, 90}, 46, lang, engine::TextAlign::Center);
  frame.BindText(*desc, std::string(kind_ == E_Popup::PopupStartPackage
                                        ? design_data::TextKey("Popup_StartPackage_Desc")
                                        : design_data::TextKey("Popup_CoinPackage_Desc")));
  // The product panel: name, description, discount badge and former price.
  auto* panel = SlotPanel(body, "ProductPanel", {0, 110}, {width, 720});
  name_ = PlaceLabel(*panel, "txtName", {30, 20}, {width - 260, 90}, 58, lang);
  name_->SetBold(true);
  desc_ = PlaceLabel(*panel, "txtStoreDesc", {30, 110}, {width - 260, 60}, 38, lang);
  engine::PanelStyle badge = ButtonStyle(ButtonTone::Danger);
  badge.radius = 40;
  discountBadge_ = PlaceNode<engine::Panel>(*panel, {width - 220, 24}, {190, 96}, "DiscountBadge", badge);
  // Inside the badge's rounded ends: a longer text ("70% 할인") shrinks rather than touching them.
  discount_ = PlaceLabel(*discountBadge_, "txtDiscount", {18, 8}, {154, 80}, 44, lang, engine::TextAlign::Center);
  discount_->SetColor(Color::White());
  discount_->SetBold(true);
  // The coins, then up to four item places.
  RewardIcon(*panel, RewardType::Coin, {40, 200}, 150);
  coinText_ = PlaceLabel(*panel, "txtCoin", {210, 200}, {width - 260, 150}, 84, lang);
  coinText_->SetBold(true);
  // With a body 880 wide each place gets 200, of which 180 is used: they start at 40, 240, 440 and
  // 640.
  const float placeWidth = (width - 80) / 4;
  for (int i = 0; i < 4; ++i) {
    auto* place = PlaceNode<engine::Node>(*panel, {40 + placeWidth * static_cast<float>(i), 400},
                                          {placeWidth - 20, 280}, "ItemPlace" + std::to_string(i + 1));
    const float w = place->Size().x;
    // The undo picture only fills the place until Fill puts in the reward's own.
    RewardIcon(*place, RewardType::ItemUndo, {(w - 170) / 2, 0}, 170);
    PlaceLabel(*place, "txtAmount", {0, 180}, {w, 90}, 56, lang, engine::TextAlign::Center)->SetBold(true);
    itemPlaces_.push_back(place);
  }
  former_ = PlaceLabel(body, "txtFormerPrice", {0, 850}, {width, 70}, 46, lang, engine::TextAlign::Center);
  former_->SetColor(Color::Rgb(170, 140, 110));
  countdown_ = PlaceLabel(body, "txtCloseTime", {0, 930}, {width, 70}, 50, lang, engine::TextAlign::Center);
  countdown_->SetBold(true);
  countdown_->SetColor(Color::Rgb(211, 47, 47));
  buy_ = frame.AddButton(design_data::TextKey("UI_Common_Buy"), ButtonTone::Primary, [this] {
    if (!Purchasable() || !services_.purchases) return;
    services_.purchases->Buy(productName_, [this](player::PurchaseOutcome outcome) {
      // A purchase closes the popup; a failure leaves it open under the notice, so the player can
      // try again.
      if (outcome == player::PurchaseOutcome::Purchased) {
        OnPopupClose();
      } else if (outcome == player::PurchaseOutcome::Failed) {
        ShowNotice(services_.popups, design_data::TextKey("Popup_Shop_Purchase_Fail"));
      }
    });
  });
  buy_->SetName("btnBuy");
  ticker_ = body.AddChild<Ticker>([this] {
    // Only the starter package has a closing time; the coin package has its countdown hidden by
    // Fill.
    if (kind_ != E_Popup::PopupStartPackage || !services_.player || !countdown_->ActiveSelf()) return;
    const long long left = services_.player->GetStartPackCloseTime().ToSeconds() - PlayerNow(*services_.player);
    if (left <= 0) {
      // The offer ran out while the popup was open.
      OnPopupClose();
      return;
    }
    countdown_->SetText(CountdownText(left));
  });
}

// Combines the design row (discount and rewards) with the store's product (texts and prices), and
// changes nothing if either is missing. It runs more than once for one opening, so it resets the
// coin text and the places before filling them.
void PopupPackage::Fill() {
  const SpecShopProduct* row = services_.player ? services_.player->Design().FindShopProduct(productName_) : nullptr;
  std::optional<player::StoreProduct> product =
      services_.purchases ? services_.purchases->Store().GetProduct(productName_) : std::nullopt;
  if (!row || !product) return;
  name_->SetText(CutStoreTitle(product->localizedTitle));
  desc_->SetText(product->localizedDescription);
  discountBadge_->SetActive(row->discountRate > 0 && row->discountRate < 100);
  std::string discount = Frame().Text(design_data::TextKey("Popup_Shop_Discount"));
  // A translation without the "{0}" mark is shown as it is; replacing at npos would throw.
  if (const std::size_t at = discount.find("{0}"); at != std::string::npos)
    discount.replace(at, 3, std::to_string(row->discountRate));
  discount_->SetText(discount);
  former_->SetText(
      FormerPriceText(product->price, product->localizedPrice, row->discountRate, product->isoCurrencyCode).value_or(""));
  buy_->GetLabel()->SetText(product->localizedPrice);
  coinText_->SetText("");
  for (engine::Node* place : itemPlaces_) place->SetActive(false);
  // Places are used in the order of the item rewards, from the left, whatever the kind of item.
  std::size_t next = 0;
  for (const RewardData& reward : player::ProductRewards(*row)) {
    switch (reward.type) {
      case RewardType::Coin:
        coinText_->SetText(GroupDigits(reward.amount));
        break;
      case RewardType::ItemUndo:
      case RewardType::ItemHint:
      case RewardType::ItemShuffle:
      case RewardType::ItemStockOver: {
        // Leaves only the switch: item rewards beyond the fourth are not shown, but a coin reward
        // after them still is.
        if (next >= itemPlaces_.size()) break;
        engine::Node* place = itemPlaces_[next++];
        place->SetActive(true);
        auto* pic = place->Find("Icon/Picture");
        if (auto* l = dynamic_cast<engine::Label*>(pic)) l->SetText(RewardTypeEmoji(reward.type));
        if (auto* l = dynamic_cast<engine::Label*>(place->Find("txtAmount"))) l->SetText(RewardCountText(reward.amount));
        break;
      }
      default:
        break;
    }
  }
  countdown_->SetActive(kind_ == E_Popup::PopupStartPackage);
}

void PopupPackage::OnPopupOpen() {
  // The need that opened the shop has been answered by this offer, bought or not.
  if (kind_ == E_Popup::PopupCoinPackage) ShopFlags::isNeedCoin = false;
  Fill();
}

void PopupPackage::OnPopupShow() {
  FramedPopup::OnPopupShow();
  Fill();  // after the frame's texts were filled: the buy button shows the price
}

void PopupPackage::OnOpenAnimationEnd() {
  // A package whose purchase limit is already reached closes again, but not before its opening has
  // finished.
  if (!Purchasable()) OnPopupClose();
}

// ---- the starter-package button -----------------------------------------------------------------------

namespace {
// Outlives the buttons, so a new button on a rebuilt screen does not count as the first offer
// again. ResetOfferState puts both values back.
struct StartPackOffer {
  bool offered = false;
  int lastClearCount = -1;
};
StartPackOffer& Offer() {
  static StartPackOffer offer;
  return offer;
}
}  // namespace

StartPackageBtn::StartPackageBtn(ShopServices services, std::string productName)
    : Button("btnStartPackage", ButtonStyle(ButtonTone::Danger)),
      services_(std::move(services)),
      productName_(std::move(productName)) {
  SetSize({220, 220});
  Style().radius = 50;
  auto* gift = AddChild<engine::Label>("Picture", "\U0001F381", 110);
  gift->SetSize({220, 150});
  gift->SetAlignment({0.5f, 0});
  countdown_ = AddChild<engine::Label>("txtCloseTime", "", 40);
  countdown_->SetAlignment({0.5f, 1});
  countdown_->SetSize({210, 60});
  countdown_->SetPosition({0, -16});
  countdown_->SetBold(true);
  countdown_->SetColor(Color::White());
  SetOnClick([this] {
    if (services_.player && services_.player->IsBuyPossibleCount(productName_)) OpenOffer();
  });
}

void StartPackageBtn::ResetOfferState() {
  Offer() = {};
}

// All conditions must hold: the design row exists, purchases are left, the stage is reached, the
// store knows the product and the closing time is ahead. With the default of 12, a player at stage
// 11 gets no offer and one at 12 does. The store is asked only when there is a purchase manager.
bool StartPackageBtn::Offered() const {
  if (!services_.player || productName_.empty()) return false;
  player::PlayerDataManager& player = *services_.player;
  if (!player.Design().FindShopProduct(productName_) || !player.IsBuyPossibleCount(productName_)) return false;
  if (player.GetMaxStage() < player.Design().GetIntOption("START_PACK_STAGE", 12)) return false;
  if (services_.purchases && !services_.purchases->Store().GetProduct(productName_)) return false;
  return player.GetStartPackCloseTime().ToSeconds() > PlayerNow(player);
}

void StartPackageBtn::OpenOffer() {
  if (!services_.popups) return;
  // The popup can outlive the button. Its close event therefore asks this reference before it
  // touches `this`, and then hides the button if the offer has ended, for instance by a purchase.
  engine::LifetimeRef alive = Owner();
  services_.popups->Open(E_Popup::PopupStartPackage, [this, alive] {
    if (alive.Alive() && !Offered()) SetActive(false);
  });
}

// Decides anew at each enabling whether the button stays, and whether its popup should open by
// itself. The opening is only noted here; OnUpdate carries it out.
void StartPackageBtn::OnEnabled() {
  Button::OnEnabled();
  if (!Offered()) {
    SetActive(false);
    return;
  }
  // Offered has just shown that the player exists and that the time left is above zero.
  countdown_->SetText(CountdownText(services_.player->GetStartPackCloseTime().ToSeconds() - PlayerNow(*services_.player)));
  // The offer opens by itself the first time in the process, then at the configured clear counts.
  StartPackOffer& offer = Offer();
  const int clears = services_.player->StageClearCount();
  const int every = services_.player->Design().GetIntOption("START_PACK_SHOW_CLEAR_COUNT", 5);
  bool open = false;
  if (!offer.offered) {
    open = true;
  } else if (clears != offer.lastClearCount) {
    // -1 opens at each new count, 0 only while nothing is cleared, and 5 at 5, 10, 15 clears but
    // not at 0.
    open = every == -1 || (every == 0 ? clears == 0 : clears > 0 && clears % every == 0);
  }
  if (open) {
    offer.offered = true;
    offer.lastClearCount = clears;
    // Not at once: the lobby may still be coming in under the dissolve of the screen before it, or be
    // playing a level's result; the offer would show through the old screen or over the result.
    offerDue_ = true;
    settled_ = 0;
  }
}

void StartPackageBtn::OnUpdate(double dt) {
  if (offerDue_) {
    // The screen must stay settled without a break: one unsettled frame starts the wait from zero.
    // With no screenSettled hook it counts as settled.
    settled_ = !services_.screenSettled || services_.screenSettled() ? settled_ + dt : 0;
    if (settled_ >= kSettledSeconds) {
      offerDue_ = false;
      // Asked again, since the offer may have ended during the wait.
      if (Offered()) OpenOffer();
    }
  }
  sinceTick_ += dt;
  // The countdown text is renewed about every 0.7 seconds rather than each frame; the step is
  // under a second so that the display keeps up.
  if (sinceTick_ < 0.7) return;
  sinceTick_ = 0;
  if (!services_.player) return;
  const long long left = services_.player->GetStartPackCloseTime().ToSeconds() - PlayerNow(*services_.player);
  if (left <= 0) {
    SetActive(false);
    return;
  }
  countdown_->SetText(CountdownText(left));
}

// Each template holds its own copy of the services, but the managers they point at must live as
// long as the templates. Registering again replaces the templates and drops idle instances, so the
// next opening uses the new services.
void RegisterShopPopups(PopupManager& popups, ShopServices services) {
  popups.SetTemplate(E_Popup::PopupShop, {[services] { return std::make_unique<PopupShop>(services); }, PopupShop::kSize});
  popups.SetTemplate(E_Popup::PopupStartPackage,
                     {[services] {
                        return std::make_unique<PopupPackage>(services, E_Popup::PopupStartPackage,
                                                              StartPackageBtn::kProductName);
                      },
                      PopupPackage::kSize});
  popups.SetTemplate(
      E_Popup::PopupCoinPackage,
      {[services] { return std::make_unique<PopupPackage>(services, E_Popup::PopupCoinPackage, kCoinPackageName); },
       PopupPackage::kSize});
}

}  // namespace croptangle::shell
