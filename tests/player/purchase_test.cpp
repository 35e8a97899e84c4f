// Buying through the local store: prices and their texts, the purchase journal's grant-once rule against a
// store that hands a transaction back, and croptangle-cli player purchase-soak killed with SIGKILL at random
// moments (no paid purchase lost, none granted twice).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "design_data/spec_data.h"
#include "engine/base/memory_preference_store.h"
#include "engine/base/sqlite_preference_store.h"
#include "player/local_store.h"
#include "player/player_data_manager.h"
#include "player/purchase_manager.h"
#include "player/shared_player_design_data.h"
#include "player/user_data_json.h"

namespace croptangle::player {
namespace {

namespace fs = std::filesystem;

design_data::SpecShopProduct Product(std::string name, std::string price, int type1, int amount1, int buyCount = 0,
                                     int type2 = 0, int amount2 = 0) {
  design_data::SpecShopProduct p;
  p.product_name = std::move(name);
  p.aos_product_id = "id_" + p.product_name;
  p.price = std::move(price);
  p.rewardType1 = type1;
  p.rewardAmount1 = amount1;
  p.rewardType2 = type2;
  p.rewardAmount2 = amount2;
  p.buyCount = buyCount;
  return p;
}

TEST(StorePriceTest, PricesFollowTheLocaleAndTheTable) {
  std::string error;
  StorePriceTable table = StorePriceTable::Parse(
      R"({"tiers":{"0.99":{"KRW":1200,"JPY":160,"EUR":0.99},"1234.5":{"KRW":1500000}},
          "locales":{"ko_KR":"KRW","ja":"JPY","de":"EUR"}})",
      &error);
  ASSERT_EQ(error, "");
  struct Case {
    const char* locale;
    const char* dollars;
    const char* text;  // empty: no price
  };
  const Case cases[] = {
      {"ko_KR.UTF-8", "0.99", "\u20a91,200"}, {"ja_JP.UTF-8", "0.99", "\u00a5160"},
      {"de_AT", "0.99", "\u20ac0.99"},        {"en_US.UTF-8", "0.99", "$0.99"},
      {"C", "19.99", "$19.99"},               {"ko_KR", "1234.5", "\u20a91,500,000"},
      {"ko_KR", "4.99", ""},  // no tier for it in won: not on sale there
  };
  for (const Case& c : cases) {
    const std::string currency = table.CurrencyForLocale(c.locale);
    std::optional<double> price = table.PriceIn(c.dollars, currency);
    EXPECT_EQ(price ? FormatStorePrice(*price, currency) : "", c.text) << c.locale << " " << c.dollars;
  }
  StorePriceTable::Parse(R"({"tiers":{"0.99":{"KRW":"lots"}}})", &error);
  EXPECT_NE(error.find("0.99"), std::string::npos);
}

// A sheet that answers with the next scripted answer.
class ScriptedSheet final : public PurchaseSheet {
 public:
  void Show(const StoreProduct& product, std::function<void(bool)> answer) override {
    shown.push_back(product.localizedPrice);
    answer(buy);
  }
  void ShowFailure(std::string_view reason) override { failures.emplace_back(reason); }
  bool buy = true;
  std::vector<std::string> shown;
  std::vector<std::string> failures;
};

class PurchaseTest : public ::testing::Test {
 protected:
  PurchaseTest() {
    spec_.specShopProduct = {Product("Coins", "0.99", 1, 1200), Product("No Ads", "3.99", 2, 1, 1),
                             Product("Pack", "2.99", 1, 500, 1, 3, 2)};
    Rebuild();
  }
  void Rebuild() {
    design_ = std::make_unique<SharedPlayerDesignData>(spec_, CROPTANGLE_VERSION);
    PlayerDataManager::Services s;
    s.store = &prefs_;
    s.clock = &clock_;
    s.design = design_.get();
    player_ = std::make_unique<PlayerDataManager>(s);
    local_ = std::make_unique<LocalStore>(storeFile_, spec_.specShopProduct, StorePriceTable{}, "USD");
    local_->SetSheet(&sheet_);
    purchases_ = std::make_unique<PurchaseManager>(*player_, prefs_, *local_);
  }
  PurchaseOutcome Buy(const std::string& name) {
    PurchaseOutcome outcome = PurchaseOutcome::Failed;
    purchases_->Buy(name, [&](PurchaseOutcome o) { outcome = o; });
    return outcome;
  }

  design_data::SpecData spec_;
  engine::MemoryPreferenceStore prefs_, storeFile_;
  SystemPlayerClock clock_;
  ScriptedSheet sheet_;
  std::unique_ptr<SharedPlayerDesignData> design_;
  std::unique_ptr<PlayerDataManager> player_;
  std::unique_ptr<LocalStore> local_;
  std::unique_ptr<PurchaseManager> purchases_;
};

TEST_F(PurchaseTest, BuyCancelAndFailGrantOnlyWhatWasPaid) {
  const int start = player_->GetCoinAmount();
  EXPECT_EQ(Buy("Coins"), PurchaseOutcome::Purchased);
  EXPECT_EQ(player_->GetCoinAmount(), start + 1200);
  EXPECT_EQ(sheet_.shown, std::vector<std::string>{"$0.99"});
  EXPECT_TRUE(local_->PendingTransactions().empty());  // finished after the grant was saved
  sheet_.buy = false;
  EXPECT_EQ(Buy("Coins"), PurchaseOutcome::Cancelled);
  sheet_.buy = true;
  local_->SetFailPayments(true);
  EXPECT_EQ(Buy("Coins"), PurchaseOutcome::Failed);
  EXPECT_EQ(sheet_.failures.size(), 1u);
  local_->SetFailPayments(false);
  EXPECT_EQ(Buy("Unknown"), PurchaseOutcome::Failed);
  EXPECT_EQ(player_->GetCoinAmount(), start + 1200);
  EXPECT_EQ(local_->PaidCount(), 1);
  EXPECT_EQ(player_->GetPayCount(), 1);
}

TEST_F(PurchaseTest, LimitedProductsStopAtTheirCountAndNoAdsIsRestored) {
  EXPECT_EQ(Buy("Pack"), PurchaseOutcome::Purchased);
  EXPECT_EQ(player_->GetItemCount(GameItemType::UNDO), 3 + 2);
  EXPECT_EQ(Buy("Pack"), PurchaseOutcome::Failed);  // buyCount 1
  EXPECT_EQ(sheet_.shown.size(), 1u);                // the sheet was not shown again
  EXPECT_EQ(Buy("No Ads"), PurchaseOutcome::Purchased);
  EXPECT_TRUE(player_->IsNoAds());
  // A new device record (the store's ownership stays): restore gives no-ads back, and only that.
  prefs_.DeleteKey(PlayerDataManager::kUserDataKey);
  Rebuild();
  const int coins = player_->GetCoinAmount();
  EXPECT_FALSE(player_->IsNoAds());
  EXPECT_EQ(purchases_->RestorePurchases(), 1);
  EXPECT_TRUE(player_->IsNoAds());
  EXPECT_EQ(player_->GetCoinAmount(), coins);
  EXPECT_EQ(purchases_->RestorePurchases(), 0);
}

// The store hands a transaction back after the game granted it (the finish was lost): it is finished, not
// granted again; one never granted (the grant was lost) is granted.
TEST_F(PurchaseTest, HandedBackTransactionsAreGrantedOnce) {
  const int start = player_->GetCoinAmount();
  ASSERT_EQ(Buy("Coins"), PurchaseOutcome::Purchased);
  // As if the process had died between the save and the finish: the transaction is pending again and the
  // journal holds it.
  storeFile_.SetString(LocalStore::kPendingKey, R"([{"id":"local-1","productName":"Coins"}])");
  prefs_.SetString(PurchaseManager::kJournalKey, R"(["local-1"])");
  Rebuild();
  EXPECT_EQ(purchases_->ProcessPending(false), 0);
  EXPECT_EQ(player_->GetCoinAmount(), start + 1200);
  EXPECT_TRUE(local_->PendingTransactions().empty());
  // As if it had died after the payment, before the grant: granted now, once.
  storeFile_.SetString(LocalStore::kPendingKey, R"([{"id":"local-7","productName":"Coins"}])");
  Rebuild();
  EXPECT_EQ(purchases_->ProcessPending(false), 1);
  EXPECT_EQ(purchases_->ProcessPending(false), 0);
  EXPECT_EQ(player_->GetCoinAmount(), start + 2400);
  EXPECT_EQ(prefs_.GetString(PurchaseManager::kJournalKey, ""), "[]");
}

// ---- the kill harness ------------------------------------------------------------------------------------

fs::path CliBinary() {
  const char* dir = std::getenv("CROPTANGLE_BIN_DIR");
  return fs::path(dir ? dir : "") / "croptangle-cli";
}

struct StoredState {
  int coin = 0;
  std::int64_t paid = 0;
  std::set<std::string> pending, journal;
};

StoredState ReadState(const fs::path& dir) {
  StoredState state;
  auto prefs = engine::SqlitePreferenceStore::Open(dir / "preferences.db");
  auto store = engine::SqlitePreferenceStore::Open(dir / LocalStore::kFileName);
  EXPECT_TRUE(prefs && store);
  if (!prefs || !store) return state;
  auto record = ParseUserData(prefs->GetString(PlayerDataManager::kUserDataKey, ""));
  EXPECT_TRUE(record) << record.error();
  if (record) state.coin = record.value().commonData.coin;
  for (const auto& id : nlohmann::json::parse(prefs->GetString(PurchaseManager::kJournalKey, "[]")))
    state.journal.insert(id.get<std::string>());
  for (const auto& t : nlohmann::json::parse(store->GetString(LocalStore::kPendingKey, "[]")))
    state.pending.insert(t["id"].get<std::string>());
  state.paid = store->GetInt(LocalStore::kPaidCountKey, 0);
  return state;
}

// Coin Pack S of the built-in table: 1200 coins; a new record holds the first-play 1000.
TEST(PurchaseKillTest, KilledAtAnyMomentEveryPaidPurchaseIsGrantedExactlyOnce) {
  if (!fs::exists(CliBinary())) GTEST_SKIP() << "croptangle-cli is not built at " << CliBinary();
  const fs::path dir = fs::temp_directory_path() / ("croptangle-purchase-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::mt19937 random(std::random_device{}());
  constexpr int kRounds = 200;
  int killedMidRun = 0;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::close(fds[0]);
      const std::string cli = CliBinary().string(), data = dir.string();
      ::execl(cli.c_str(), cli.c_str(), "player", "purchase-soak", "--data-dir", data.c_str(), "--count",
              "1000000", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Wait for the first finished purchase (the record exists from then on), then kill a moment later:
    // 0 to 6 ms, a few purchases at most, so the kill falls anywhere in one purchase's steps.
    std::string out;
    char buf[4096];
    const auto started = std::chrono::steady_clock::now();
    while (out.find("bought") == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
      pollfd p{fds[0], POLLIN, 0};
      ::poll(&p, 1, 5);
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
      if (n == 0) break;
    }
    ::usleep(std::uniform_int_distribution<int>(0, 6000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_NE(out.find("bought"), std::string::npos) << "round " << round << ": no purchase finished";
    if (WIFSIGNALED(status)) ++killedMidRun;

    // Every paid purchase is granted (the record holds it) or still pending at the store and not yet granted
    // (the next start grants it); none is granted twice.
    const StoredState s = ReadState(dir);
    ASSERT_LE(s.pending.size(), 1u) << "round " << round;
    int notGranted = 0;
    for (const auto& id : s.pending) notGranted += s.journal.count(id) ? 0 : 1;
    ASSERT_EQ(s.coin, 1000 + 1200 * (s.paid - notGranted))
        << "round " << round << ": paid " << s.paid << ", pending " << s.pending.size();
  }
  EXPECT_EQ(killedMidRun, kRounds);
  // A last start hands out what is left: the purse holds every paid purchase once.
  ASSERT_EQ(std::system((CliBinary().string() + " player purchase-soak --count 0 --data-dir " + dir.string() +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  const StoredState last = ReadState(dir);
  EXPECT_TRUE(last.pending.empty());
  EXPECT_EQ(last.coin, 1000 + 1200 * last.paid);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace croptangle::player
