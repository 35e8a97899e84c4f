// The purchase journal and the grant of a bought product.
#include "player/purchase_manager.h"

#include <nlohmann/json.hpp>

#include "design_data/reward_type.h"
#include "engine/base/logging.h"
#include "player/player_data_manager.h"

namespace croptangle::player {
// Carries a paid store transaction through to a saved grant and then closes it at the store. New
// purchases and transactions left over from an earlier run both go through Deliver, which looks in
// the journal to tell whether the grant was already made. ProductRewards turns a shop row into the
// reward list that is granted, and restoring reads the same list to find no-ads. Deliver reads the
// journal from the preferences each time, so a change to it must be written back before the next
// call.
std::vector<RewardData> ProductRewards(const design_data::SpecShopProduct& row) {
  const std::pair<int, int> pairs[] = {{row.rewardType1, row.rewardAmount1},
                                       {row.rewardType2, row.rewardAmount2},
                                       {row.rewardType3, row.rewardAmount3},
                                       {row.rewardType4, row.rewardAmount4},
                                       {row.rewardType5, row.rewardAmount5}};
  std::vector<RewardData> rewards;
  for (const auto& [type, amount] : pairs) {
    // A Null slot is skipped rather than ending the list, so a row that fills only slots 1 and 3
    // gives two rewards. The amount is not tested.
    if (type != static_cast<int>(design_data::RewardType::Null))
      rewards.push_back({static_cast<design_data::RewardType>(type), amount});
  }
  return rewards;
}

PurchaseManager::PurchaseManager(PlayerDataManager& player, engine::PreferenceStore& prefs, IStoreService& store)
    : player_(player), prefs_(prefs), store_(store) {}

std::set<std::string> PurchaseManager::ReadJournal() const {
  std::set<std::string> ids;
  // With exceptions turned off, malformed text gives a discarded value that is not an array, so it
  // reads as an empty journal, like a missing key.
  const auto doc = nlohmann::json::parse(prefs_.GetString(kJournalKey, "[]"), nullptr, false);
  if (!doc.is_array()) return ids;
  for (const auto& id : doc) {
    if (id.is_string()) ids.insert(id.get<std::string>());
  }
  return ids;
}

void PurchaseManager::WriteJournal(const std::set<std::string>& ids) {
  prefs_.SetString(kJournalKey, nlohmann::json(ids).dump());
}

bool PurchaseManager::Deliver(const StoreTransaction& t, bool showRewards) {
  std::set<std::string> journal = ReadJournal();
  if (journal.count(t.id) == 0) {
    const design_data::SpecShopProduct* row = player_.Design().FindShopProduct(t.productName);
    if (!row) {
      // Paid but unknown to this table: kept pending, so that a table that knows it grants it later.
      engine::LogError("store: transaction {} is for {}, which the shop table does not hold", t.id, t.productName);
      return false;
    }
    // The journal entry goes first, then the grant, then one save: the flush holds both or neither.
    journal.insert(t.id);
    WriteJournal(journal);
    player_.BuyProduct(row->product_name);
    player_.GetReward(ProductRewards(*row), EarnedBy::Shop, showRewards);
    player_.AddPayCount();
    const std::optional<StoreProduct> product = store_.GetProduct(row->product_name);
    // The local total needs the store's price and is left alone when the store does not know the
    // product; the dollar total comes from the shop row.
    if (product) player_.AddPayLocalTotalPrice(std::to_string(product->price));
    player_.AddPayDollarTotalPrice(row->price);
    if (!player_.SaveData()) {
      // The grant stays in memory and in the pending flush; the store keeps the transaction until then.
      return false;
    }
    if (onPurchased && product) onPurchased(*row, *product);
  }
  // A refusal here still counts as delivered: the journal entry stays, so the next attempt skips
  // the grant and only tries to finish again.
  if (!store_.FinishTransaction(t.id)) return true;
  // Finished at the store: it never comes back, so the journal entry can go with the next save.
  journal.erase(t.id);
  WriteJournal(journal);
  return true;
}

int PurchaseManager::ProcessPending(bool showRewards) {
  const std::vector<StoreTransaction> pending = store_.PendingTransactions();
  std::set<std::string> journal = ReadJournal();
  std::set<std::string> held;
  for (const auto& t : pending) held.insert(t.id);
  bool pruned = false;
  for (auto it = journal.begin(); it != journal.end();) {
    if (held.count(*it) == 0) {
      it = journal.erase(it);
      pruned = true;
    } else {
      ++it;
    }
  }
  // Written before the loop because Deliver updates the stored journal itself; writing this copy
  // afterwards would drop the ids added there.
  if (pruned) WriteJournal(journal);
  int granted = 0;
  for (const auto& t : pending) {
    const bool wasGranted = journal.count(t.id) != 0;
    // With A and C in the journal and A and B pending, C is pruned, A is only finished and B is
    // granted, so the result is 1.
    if (Deliver(t, showRewards) && !wasGranted) ++granted;
  }
  return granted;
}

void PurchaseManager::Buy(std::string_view productName, std::function<void(PurchaseOutcome)> done) {
  if (!player_.IsBuyPossibleCount(productName)) {
    if (done) done(PurchaseOutcome::Failed);
    return;
  }
  // The callback keeps `this`, so the manager must outlive the purchase. `done` gets the store's
  // outcome, not the result of Deliver.
  store_.Purchase(
      productName, [this](const StoreTransaction& t) { Deliver(t, true); },
      [done](PurchaseOutcome outcome) {
        if (done) done(outcome);
      });
}

int PurchaseManager::RestorePurchases() {
  int restored = 0;
  for (const std::string& name : store_.OwnedNonConsumables()) {
    const design_data::SpecShopProduct* row = player_.Design().FindShopProduct(name);
    if (!row) continue;
    for (const RewardData& reward : ProductRewards(*row)) {
      // Other rewards of an owned product are passed over, so restoring does not hand out its
      // coins or items again.
      if (reward.type == design_data::RewardType::NoAds && !player_.IsNoAds()) {
        player_.ActiveNoAds();
        ++restored;
      }
    }
  }
  if (restored > 0) player_.SaveData();
  return restored;
}

}  // namespace croptangle::player
