// The desktop store: price table, price texts, the catalogue, and the paid transactions in the store's file.
#include "player/local_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "design_data/reward_type.h"
#include "engine/base/logging.h"

namespace croptangle::player {
namespace {

using design_data::SpecShopProduct;
using Json = nlohmann::json;

// Sells shop rows on the desktop, with prices from a parsed table and the paid transactions kept
// as JSON text in the preference store. Purchase finds the product and asks the sheet, Pay records
// the transaction, and the caller's delivery callback runs after that. The transaction stays
// pending until FinishTransaction removes it, so an interrupted delivery can be picked up again.
// Pay and FinishTransaction each end in one Flush and put the earlier values back if it fails.
std::string GroupThousands(long long whole) {
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes in wherever a multiple of three digits remains. For 1234567 that is at i = 1
    // and i = 4, giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<std::size_t>(i)];
  }
  return whole < 0 ? "-" + out : out;
}

// Unreadable text counts as an empty list. Entries without an id are skipped, since
// FinishTransaction could not name them, and the next WritePending leaves them out of the store.
std::vector<StoreTransaction> ReadPending(const engine::PreferenceStore& storage) {
  std::vector<StoreTransaction> out;
  const Json list = Json::parse(storage.GetString(LocalStore::kPendingKey, "[]"), nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& t : list) {
    if (t.is_object() && t.value("id", "") != "") out.push_back({t.value("id", ""), t.value("productName", "")});
  }
  return out;
}

void WritePending(engine::PreferenceStore& storage, const std::vector<StoreTransaction>& pending) {
  Json list = Json::array();
  for (const auto& t : pending) list.push_back({{"id", t.id}, {"productName", t.productName}});
  storage.SetString(LocalStore::kPendingKey, list.dump());
}

std::vector<std::string> ReadOwned(const engine::PreferenceStore& storage) {
  const Json list = Json::parse(storage.GetString(LocalStore::kOwnedKey, "[]"), nullptr, false);
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& name : list) {
    if (name.is_string()) out.push_back(name.get<std::string>());
  }
  return out;
}

}  // namespace

bool IsNonConsumable(const SpecShopProduct& row) {
  const int types[] = {row.rewardType1, row.rewardType2, row.rewardType3, row.rewardType4, row.rewardType5};
  // One NoAds reward among the five is enough, whatever the other rewards are.
  return std::any_of(std::begin(types), std::end(types),
                     [](int t) { return t == static_cast<int>(design_data::RewardType::NoAds); });
}

StorePriceTable StorePriceTable::Parse(std::string_view json, std::string* error) {
  StorePriceTable table;
  const Json doc = Json::parse(json, nullptr, false);
  // Each failure returns a new empty table, so a caller never gets one filled up to the bad entry.
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return StorePriceTable{};
  };
  if (!doc.is_object()) return fail("the price table is not a JSON object");
  if (doc.contains("defaultCurrency") && doc["defaultCurrency"].is_string())
    table.defaultCurrency = doc["defaultCurrency"].get<std::string>();
  // A missing section is no error; it just leaves its part of the table empty.
  if (const auto it = doc.find("tiers"); it != doc.end() && it->is_object()) {
    for (const auto& [dollars, prices] : it->items()) {
      if (!prices.is_object()) return fail("price tier " + dollars + " is not an object");
      for (const auto& [currency, amount] : prices.items()) {
        // One bad amount fails the whole table, whereas a locale whose currency is not a string is
        // merely skipped below.
        if (!amount.is_number() || amount.get<double>() < 0)
          return fail("price tier " + dollars + ": " + currency + " is not a price");
        table.tiers[dollars][currency] = amount.get<double>();
      }
    }
  }
  if (const auto it = doc.find("locales"); it != doc.end() && it->is_object()) {
    for (const auto& [locale, currency] : it->items()) {
      if (currency.is_string()) table.localeCurrency[locale] = currency.get<std::string>();
    }
  }
  // Clearing the text lets a caller who reuses the string tell success from an earlier failure.
  if (error) error->clear();
  return table;
}

std::string StorePriceTable::CurrencyForLocale(std::string_view locale) const {
  // Drops the encoding and modifier: "ko_KR.UTF-8" becomes "ko_KR". That name is tried first, then
  // the language "ko", then the default currency.
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  if (auto it = localeCurrency.find(name); it != localeCurrency.end()) return it->second;
  const std::string language = name.substr(0, name.find('_'));
  if (auto it = localeCurrency.find(language); it != localeCurrency.end()) return it->second;
  return defaultCurrency;
}

std::optional<double> StorePriceTable::PriceIn(std::string_view dollarPrice, std::string_view currency) const {
  // Tiers are found by the exact text of the dollar price, so "4.99" and "4.990" are different
  // keys.
  if (auto tier = tiers.find(std::string(dollarPrice)); tier != tiers.end()) {
    if (auto it = tier->second.find(std::string(currency)); it != tier->second.end()) return it->second;
  }
  // The row's price is itself in dollars, so USD works without a tier. Other currencies have no
  // such fallback.
  if (currency == "USD") {
    char* end = nullptr;
    const std::string text(dollarPrice);
    const double value = std::strtod(text.c_str(), &end);
    // The number must use up the whole text: "4.99x" stops at the x and gives no price.
    if (end && *end == 0 && !text.empty() && value >= 0) return value;
  }
  return std::nullopt;
}

std::string FormatStorePrice(double amount, std::string_view currency) {
  const bool whole = currency == "KRW" || currency == "JPY";
  // Rounds to whole cents before splitting, so a carry reaches the units: 4.999 becomes 500 cents
  // and prints as 5.00. In USD, 1234.5 becomes 123450 cents and then "$1,234.50".
  const long long cents = std::llround(amount * 100);
  std::string number = GroupThousands(whole ? std::llround(amount) : cents / 100);
  if (!whole) {
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02lld", cents % 100);
    number += std::string(".") + frac;
  }
  if (currency == "USD") return "$" + number;
  if (currency == "KRW") return "\u20a9" + number;
  if (currency == "JPY") return "\u00a5" + number;
  if (currency == "EUR") return "\u20ac" + number;
  if (currency == "GBP") return "\u00a3" + number;
  return std::string(currency) + " " + number;
}

LocalStore::LocalStore(engine::PreferenceStore& storage, std::vector<SpecShopProduct> rows, StorePriceTable prices,
                       std::string currency)
    : storage_(storage), rows_(std::move(rows)), prices_(std::move(prices)), currency_(std::move(currency)) {}

// The pointer refers into rows_ and is not owned by the caller. If two rows share a name, the
// first wins.
const SpecShopProduct* LocalStore::Row(std::string_view productName) const {
  for (const auto& row : rows_) {
    if (row.product_name == productName) return &row;
  }
  return nullptr;
}

std::optional<StoreProduct> LocalStore::GetProduct(std::string_view productName) const {
  const SpecShopProduct* row = Row(productName);
  if (!row) return std::nullopt;
  std::optional<double> price = prices_.PriceIn(row->price, currency_);
  if (!price) return std::nullopt;  // a product without a price in this currency is not on sale here
  StoreProduct p;
  p.productName = row->product_name;
  p.productId = row->aos_product_id;
  p.price = *price;
  p.isoCurrencyCode = currency_;
  p.localizedPrice = FormatStorePrice(*price, currency_);
  p.localizedTitle = (title_ ? title_(*row) : row->product_name) + " (Croptangle)";
  p.consumable = !IsNonConsumable(*row);
  return p;
}

std::optional<StoreTransaction> LocalStore::Pay(const StoreProduct& product) {
  const std::int64_t id = storage_.GetInt(kNextIdKey, 1);
  StoreTransaction t{"local-" + std::to_string(id), product.productName};
  std::vector<StoreTransaction> pending = ReadPending(storage_);
  // The raw texts are saved before anything is written, so a failed Flush can restore them
  // exactly.
  const std::string pendingBefore = storage_.GetString(kPendingKey, "[]");
  const std::string ownedBefore = storage_.GetString(kOwnedKey, "[]");
  pending.push_back(t);
  WritePending(storage_, pending);
  if (!product.consumable) {
    std::vector<std::string> owned = ReadOwned(storage_);
    // Buying the same non-consumable again adds another pending transaction but lists the name
    // only once.
    if (std::find(owned.begin(), owned.end(), product.productName) == owned.end()) owned.push_back(product.productName);
    storage_.SetString(kOwnedKey, Json(owned).dump());
  }
  storage_.SetInt(kNextIdKey, id + 1);
  storage_.SetInt(kPaidCountKey, PaidCount() + 1);
  if (storage_.Flush()) return t;
  // Not stored: nothing was paid.
  storage_.SetString(kPendingKey, pendingBefore);
  storage_.SetString(kOwnedKey, ownedBefore);
  storage_.SetInt(kNextIdKey, id);
  storage_.SetInt(kPaidCountKey, PaidCount() - 1);
  return std::nullopt;
}

void LocalStore::Purchase(std::string_view productName, std::function<void(const StoreTransaction&)> delivered,
                          std::function<void(PurchaseOutcome)> done) {
  auto finish = [done](PurchaseOutcome outcome) {
    if (done) done(outcome);
  };
  std::optional<StoreProduct> product = GetProduct(productName);
  // One purchase runs at a time; a second one started while the sheet is open fails at once and
  // leaves the first untouched.
  if (!product || inProgress_) {
    finish(PurchaseOutcome::Failed);
    return;
  }
  auto pay = [this, product = *product, delivered, finish](bool buy) {
    // Cleared before the callbacks run, so delivered or done can start the next purchase.
    inProgress_ = false;
    if (!buy) {
      finish(PurchaseOutcome::Cancelled);
      return;
    }
    // A forced failure skips Pay, so the stored transactions and counters do not change.
    std::optional<StoreTransaction> t = failPayments_ ? std::nullopt : Pay(product);
    if (!t) {
      if (sheet_) sheet_->ShowFailure(failPayments_ ? "payment declined" : "the purchase could not be stored");
      finish(PurchaseOutcome::Failed);
      return;
    }
    // Runs only after the payment is stored. If the program stops during delivery, the transaction
    // is still in PendingTransactions at the next start.
    if (delivered) delivered(*t);
    finish(PurchaseOutcome::Purchased);
  };
  // Set before Show because the sheet may answer within the call. Set afterwards, it would stay
  // true and block later purchases.
  inProgress_ = true;
  if (sheet_) {
    sheet_->Show(*product, std::move(pay));
  } else {
    engine::LogWarn("store: no purchase sheet to confirm {}", product->productName);
    // With no sheet nobody can confirm, so the purchase ends as Cancelled and nothing is paid.
    pay(false);
  }
}

std::vector<StoreTransaction> LocalStore::PendingTransactions() const {
  return ReadPending(storage_);
}

bool LocalStore::FinishTransaction(std::string_view transactionId) {
  std::vector<StoreTransaction> pending = ReadPending(storage_);
  const auto before = pending.size();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const StoreTransaction& t) { return t.id == transactionId; }),
                pending.end());
  // An unknown or already finished id counts as success without a write, so finishing twice does
  // no harm.
  if (pending.size() == before) return true;
  const std::string old = storage_.GetString(kPendingKey, "[]");
  WritePending(storage_, pending);
  if (storage_.Flush()) return true;
  // Puts the transaction back as pending, so the caller can try to finish it again.
  storage_.SetString(kPendingKey, old);
  return false;
}

std::vector<std::string> LocalStore::OwnedNonConsumables() const {
  return ReadOwned(storage_);
}

}  // namespace croptangle::player
