// The shop: the shop popup with its coin slots, the ad-coin slot and the no-ads product, the package
// popups (starter package, coin package) with their product panels, the lobby's package buttons, and the
// process-wide flags of where the shop was opened from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design_data/spec_shop_product.h"
#include "engine/button.h"
#include "engine/label.h"
#include "player/player_types.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup_frame.h"

namespace croptangle::player {
class PlayerDataManager;
class PurchaseManager;
struct StoreProduct;
}  // namespace croptangle::player

namespace croptangle::shell {

class PopupManager;

struct ShopServices {
  player::PlayerDataManager* player = nullptr;
  player::PurchaseManager* purchases = nullptr;
  PopupManager* popups = nullptr;
  // The shop table (the coin slots); must outlive the popups.
  const std::vector<design_data::SpecShopProduct>* shopRows = nullptr;
  // The rewarded ad of the shop's ad coins (placement Daily_AD_Coin): true when it shows; `earned` runs once
  // when the reward is earned. Unset: the ad-coin slot is not shown.
  std::function<bool(std::function<void()> earned)> showDailyAdCoin;
  // The coins gained in the shop fly from the screen centre to the coin display (unset: none).
  std::function<void(int amount)> coinEffect;
  // The current UTC time in seconds (the countdowns); unset: the player record's clock.
  std::function<long long()> nowUtcSeconds;
  // Whether the screen is settled: no scene change under way, no popup open, nothing the screen is still
  // playing. An offer that opens by itself waits for it (unset: always settled).
  std::function<bool()> screenSettled;
};

// The place the shop was last opened from (the purchase report's) and whether it was opened for an item
// that could not be paid (the coin package then offers itself).
struct ShopFlags {
  static player::Purchase_Need_Place destination;
  static bool isNeedCoin;
};

// Opens the shop for `place`; false when no shop is registered. Item places (undo, hint, shuffle, stock-over)
// set ShopFlags::isNeedCoin.
bool OpenShop(PopupManager& popups, player::Purchase_Need_Place place, std::function<void()> onClose = {});

// The coin products of the shop table, in table order: no purchase limit, a coin first reward and nothing
// as rewards 2 to 4.
std::vector<const design_data::SpecShopProduct*> ShopCoinProducts(const std::vector<design_data::SpecShopProduct>& rows);
// The price before the discount: store price x 100 / (100 - discountRate), as the currency's symbol and the
// number with as many optional decimals as the store price has. None unless 0 < discountRate < 100 (a rate
// of 100 or more has no former price to show).
std::optional<std::string> FormerPriceText(double storePrice, std::string_view localizedPrice, int discountRate,
                                           std::string_view isoCurrencyCode);
// A store title without the parenthesized addition at its end ("Coins (Croptangle)" -> "Coins").
std::string CutStoreTitle(std::string_view title);
// "hh:mm:ss" of the hours, minutes and seconds parts (whole days are not shown); 0 for negative times.
std::string CountdownText(long long seconds);
// "x" and the amount with thousands separators.
std::string RewardCountText(int amount);

class PopupShop final : public FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{1000, 1720};
  explicit PopupShop(ShopServices services);
  static void SetShowPopUpDestination(player::Purchase_Need_Place place) { ShopFlags::destination = place; }

  void OnPopupOpen() override;
  void OnPopupShow() override;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  struct CoinSlot {
    std::string productName;
    engine::Node* row = nullptr;
    engine::Button* buy = nullptr;
  };
  void Refresh();
  void RefreshAdSlot();
  void Buy(const std::string& productName);
  void Tick();
  long long Now() const;

  ShopServices services_;
  engine::Label* coins_ = nullptr;
  std::vector<CoinSlot> slots_;
  engine::Node* adRow_ = nullptr;
  engine::Button* adButton_ = nullptr;
  engine::Label* adCounter_ = nullptr;
  engine::Label* adCountdown_ = nullptr;
  long long adCountdownEnd_ = 0;
  engine::Node* noAdsRow_ = nullptr;
  engine::Button* noAdsBuy_ = nullptr;
  engine::Label* noAdsName_ = nullptr;
  engine::Label* noAdsFormer_ = nullptr;
  engine::Button* coinPackage_ = nullptr;
  engine::Node* ticker_ = nullptr;
};

// The starter package (kind PopupStartPackage) and the coin package (PopupCoinPackage): the package's
// rewards, its product panel (store title, description, price, discount, former price) and a buy button.
class PopupPackage final : public FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{960, 1380};
  PopupPackage(ShopServices services, E_Popup kind, std::string productName);

  void OnPopupOpen() override;
  void OnPopupShow() override;
  void OnOpenAnimationEnd() override;
  const std::string& ProductName() const { return productName_; }

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void Fill();
  bool Purchasable() const;

  ShopServices services_;
  E_Popup kind_;
  std::string productName_;
  engine::Label* coinText_ = nullptr;
  std::vector<engine::Node*> itemPlaces_;
  engine::Label* name_ = nullptr;
  engine::Label* desc_ = nullptr;
  engine::Label* discount_ = nullptr;
  engine::Node* discountBadge_ = nullptr;
  engine::Label* former_ = nullptr;
  engine::Label* countdown_ = nullptr;
  engine::Button* buy_ = nullptr;
  engine::Node* ticker_ = nullptr;
};

// The lobby's starter-package button: shown to players past "START_PACK_STAGE" until the offer closes, with
// the countdown; it opens the offer by itself the first time in a process and every
// "START_PACK_SHOW_CLEAR_COUNT" cleared levels after.
class StartPackageBtn final : public engine::Button {
 public:
  static constexpr const char* kProductName = "Starter Package";
  // How long the screen must have been settled before the offer opens by itself.
  static constexpr double kSettledSeconds = 0.3;
  explicit StartPackageBtn(ShopServices services, std::string productName = kProductName);

  // The process-wide offer state (reset by tests).
  static void ResetOfferState();
  // Whether the button should be shown now.
  bool Offered() const;

 protected:
  void OnEnabled() override;
  void OnUpdate(double dt) override;

 private:
  void OpenOffer();

  ShopServices services_;
  std::string productName_;
  engine::Label* countdown_ = nullptr;
  double sinceTick_ = 0;
  // The offer is due to open by itself once the screen has settled for kSettledSeconds.
  bool offerDue_ = false;
  double settled_ = 0;
};

// Registers the shop, starter-package and coin-package popups.
void RegisterShopPopups(PopupManager& popups, ShopServices services);

}  // namespace croptangle::shell
