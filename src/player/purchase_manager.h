// The game's side of buying: a journal of the store transactions already granted, kept in the player's
// preference store and written in the same flush as the record, so that a paid product is granted exactly
// once whatever moment the process dies at; the store's transaction is finished only after that save.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "design_data/reward_type.h"

#include "design_data/spec_shop_product.h"
#include "engine/base/preference_store.h"
#include "player/store_service.h"

namespace croptangle::player {

class PlayerDataManager;

// A product's rewards 1 to 5 whose type is not Null, in order.
std::vector<design_data::RewardData> ProductRewards(const design_data::SpecShopProduct& row);

class PurchaseManager {
 public:
  // The preference key of the journal: the ids of granted transactions the store may still hand back.
  static constexpr const char* kJournalKey = "PurchaseJournal";

  // All three must outlive the manager; `prefs` is the store the player record is saved to.
  PurchaseManager(PlayerDataManager& player, engine::PreferenceStore& prefs, IStoreService& store);

  // Grants what the store still holds as paid but unfinished (a purchase cut short), once each, and drops
  // journal entries the store no longer holds. Returns the number granted now.
  int ProcessPending(bool showRewards);
  // Buys a product that is still purchasable (`IsBuyPossibleCount`); `done` gets the outcome (Failed at once
  // for a product that is not purchasable or that the store does not know).
  void Buy(std::string_view productName, std::function<void(PurchaseOutcome)> done = {});
  // Applies the no-ads the player owns at the store again; the number of products restored.
  int RestorePurchases();

  IStoreService& Store() { return store_; }
  // After a product was granted and saved (the purchase report of analytics and attribution).
  std::function<void(const design_data::SpecShopProduct&, const StoreProduct&)> onPurchased;

 private:
  // False when the transaction is left pending for a later try.
  bool Deliver(const StoreTransaction& transaction, bool showRewards);
  std::set<std::string> ReadJournal() const;
  void WriteJournal(const std::set<std::string>& ids);

  PlayerDataManager& player_;
  engine::PreferenceStore& prefs_;
  IStoreService& store_;
};

}  // namespace croptangle::player
