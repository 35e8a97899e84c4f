// The app store seam: a product catalogue with localized prices, buying with a confirmation sheet, and the
// store's pending transactions (paid, not yet finished by the game), which a store hands back until the game
// finishes them. LocalStore (local_store.h) is the desktop's own store behind it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace croptangle::player {

// What the store knows of a product (absent when the store does not know it).
struct StoreProduct {
  std::string productName;  // the shop table's `product_name`
  std::string productId;    // the store's identifier
  std::string localizedPrice;
  std::string localizedTitle;
  std::string localizedDescription;
  double price = 0;             // in the currency below
  std::string isoCurrencyCode;  // "USD", "KRW", ...
  bool consumable = true;       // a non-consumable (no-ads) is owned for good and can be restored
};

struct StoreTransaction {
  std::string id;
  std::string productName;
};

enum class PurchaseOutcome { Purchased, Cancelled, Failed };

// The store's part of a purchase the player is asked to confirm: the game draws the sheet and answers.
class PurchaseSheet {
 public:
  virtual ~PurchaseSheet() = default;
  // Shows the product and its price with Buy and Cancel; `answer(true)` buys, `answer(false)` cancels.
  virtual void Show(const StoreProduct& product, std::function<void(bool buy)> answer) = 0;
  // The payment was refused: the sheet says so before it goes.
  virtual void ShowFailure(std::string_view reason) = 0;
};

class IStoreService {
 public:
  virtual ~IStoreService() = default;
  virtual std::optional<StoreProduct> GetProduct(std::string_view productName) const = 0;
  // Starts a purchase. A paid one becomes a pending transaction (kept by the store across restarts) and is
  // handed to `delivered`; `done` gets the outcome once the sheet is gone.
  virtual void Purchase(std::string_view productName,
                        std::function<void(const StoreTransaction&)> delivered,
                        std::function<void(PurchaseOutcome)> done) = 0;
  // Paid transactions the game has not finished yet, oldest first.
  virtual std::vector<StoreTransaction> PendingTransactions() const = 0;
  // The game has granted the transaction and saved: the store forgets it. False when that could not be
  // stored (the transaction stays pending).
  virtual bool FinishTransaction(std::string_view transactionId) = 0;
  // The non-consumables the player owns (for "restore purchases").
  virtual std::vector<std::string> OwnedNonConsumables() const = 0;
};

}  // namespace croptangle::player
