// The desktop's own store: a catalogue made from the shop table, prices in the player's currency from a
// small price table, a purchase sheet the game draws, and paid transactions kept in a store file of their
// own until the game finishes them (as a platform store keeps pending transactions).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design_data/spec_shop_product.h"
#include "engine/base/preference_store.h"
#include "player/store_service.h"

namespace croptangle::player {

// assets/store/prices.json: per dollar price of the shop table, the price in each currency; and which
// currency a locale pays in.
struct StorePriceTable {
  std::map<std::string, std::map<std::string, double>> tiers;  // "0.99" -> {"KRW": 1200, ...}
  std::map<std::string, std::string> localeCurrency;         // "ko_KR" or "ko" -> "KRW"
  std::string defaultCurrency = "USD";

  // Empty `error` on success.
  static StorePriceTable Parse(std::string_view json, std::string* error);
  // The currency of a locale name such as "ko_KR.UTF-8": the full name, then its language, then the default.
  std::string CurrencyForLocale(std::string_view locale) const;
  // The price of a dollar price text in `currency`; none when the table has no such tier or currency
  // (US dollars are the dollar price itself).
  std::optional<double> PriceIn(std::string_view dollarPrice, std::string_view currency) const;
};

// "$0.99", "₩1,200", "¥160", "€4.99", "£0.89"; other codes as "CHF 5.00".
std::string FormatStorePrice(double amount, std::string_view currency);

class LocalStore final : public IStoreService {
 public:
  // The store's own file in the data folder.
  static constexpr const char* kFileName = "local_store.db";
  // The keys in the store's own file.
  static constexpr const char* kPendingKey = "LocalStore.Pending";
  static constexpr const char* kOwnedKey = "LocalStore.Owned";
  static constexpr const char* kNextIdKey = "LocalStore.NextId";
  static constexpr const char* kPaidCountKey = "LocalStore.PaidCount";

  // `storage` (the store's own file) and `sheet` must outlive the store; `sheet` may be set later.
  LocalStore(engine::PreferenceStore& storage, std::vector<design_data::SpecShopProduct> rows,
             StorePriceTable prices, std::string currency);

  void SetSheet(PurchaseSheet* sheet) { sheet_ = sheet; }
  // Every payment is refused (CROPTANGLE_STORE=fail), to try the failure path.
  void SetFailPayments(bool fail) { failPayments_ = fail; }
  // The product names shown by the platform with the game's name after them, as store titles are.
  void SetTitleText(std::function<std::string(const design_data::SpecShopProduct&)> title) {
    title_ = std::move(title);
  }
  const std::string& Currency() const { return currency_; }
  bool PurchaseInProgress() const { return inProgress_; }

  std::optional<StoreProduct> GetProduct(std::string_view productName) const override;
  void Purchase(std::string_view productName, std::function<void(const StoreTransaction&)> delivered,
                std::function<void(PurchaseOutcome)> done) override;
  std::vector<StoreTransaction> PendingTransactions() const override;
  bool FinishTransaction(std::string_view transactionId) override;
  std::vector<std::string> OwnedNonConsumables() const override;
  // Every purchase paid so far (finished or not).
  std::int64_t PaidCount() const { return storage_.GetInt(kPaidCountKey, 0); }

 private:
  const design_data::SpecShopProduct* Row(std::string_view productName) const;
  // Records the payment in one flush; none when it could not be stored.
  std::optional<StoreTransaction> Pay(const StoreProduct& product);

  engine::PreferenceStore& storage_;
  std::vector<design_data::SpecShopProduct> rows_;
  StorePriceTable prices_;
  std::string currency_;
  PurchaseSheet* sheet_ = nullptr;
  std::function<std::string(const design_data::SpecShopProduct&)> title_;
  bool failPayments_ = false;
  bool inProgress_ = false;
};

// A product that grants no-ads is bought once and owned for good.
bool IsNonConsumable(const design_data::SpecShopProduct& row);

}  // namespace croptangle::player
