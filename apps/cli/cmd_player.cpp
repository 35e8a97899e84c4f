// croptangle-cli player: show the player record after the first-load bookkeeping, set a record's level
// progress, and a save soak for crash tests.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/result.h"
#include "design_data/spec_data_json.h"
#include "engine/base/data_store.h"
#include "engine/base/logging.h"
#include "engine/base/sqlite_preference_store.h"
#include "player/local_store.h"
#include "player/player_data_manager.h"
#include "player/purchase_manager.h"
#include "player/shared_player_design_data.h"

namespace croptangle::cli {
namespace {

namespace fs = std::filesystem;
using design_data::Result;
using design_data::SpecOption;

struct PlayerArgs {
  std::string dataDir;
  std::string table;
  long long count = 0;
  int cleared = -1;
  int stars = 3;
  std::string product = "Coin Pack S";
};

fs::path DefaultTablePath() {
  fs::path assets = CROPTANGLE_ASSETS_DIR;
  if (fs::exists(assets / "spec_data.json")) return assets / "spec_data.json";
  return assets / "content" / "options.json";
}

// The option rows of a table file: the built-in table file (an object with "specOption") or a bare list
// of option rows.
Result<std::vector<SpecOption>> ReadOptionRows(const fs::path& path) {
  using R = Result<std::vector<SpecOption>>;
  std::ifstream in(path, std::ios::binary);
  if (!in) return R::Fail(path.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded()) return R::Fail(path.string() + ": not valid JSON");
  if (j.is_array()) {
    auto rows = design_data::RecordsFromJson<SpecOption>(j, "options");
    if (!rows) return R::Fail(path.string() + ": " + rows.error());
    return R::Ok(std::move(rows).value());
  }
  auto data = design_data::SpecDataFromJson(j);
  if (!data) return R::Fail(path.string() + ": " + data.error());
  return R::Ok(std::move(data.value().specOption));
}

// Opens the folder's store under its instance lock: 0, or the exit code (2 when another copy of the game or
// another player tool holds the folder or its database).
int OpenStore(const std::string& dataDir, engine::DataStore& out) {
  bool inUse = false;
  if (auto s = engine::OpenDataStore(fs::path(dataDir), out, inUse); !s) {
    std::cerr << "player: " << s.error() << "\n";
    return inUse ? 2 : 1;
  }
  return 0;
}

player::PlayerDataManager::Services MakeServices(engine::PreferenceStore& store,
                                                 const player::PlayerClock& clock,
                                                 const player::PlayerDesignData& design) {
  player::PlayerDataManager::Services s;
  s.store = &store;
  s.clock = &clock;
  s.design = &design;
  s.appVersionNumber = player::PlayerDataManager::AppVersionNumber();
  return s;
}

void ReportLoad(const player::PlayerDataManager& manager) {
  const auto& report = manager.GetLoadReport();
  if (!report.backupKey.empty()) {
    std::cerr << "player: the stored record could not be read (" << report.error << "); kept under "
              << report.backupKey << "\n";
  }
}

// The folder's player record as the game loads it: the store under its instance lock, and a manager over it
// with the system clock and the given tables (which must outlive it). A stored record that could not be read
// is reported on stderr.
struct LoadedPlayer {
  engine::DataStore opened;
  player::SystemPlayerClock clock;
  std::optional<player::SharedPlayerDesignData> design;
  std::optional<player::PlayerDataManager> manager;
};

// 0, or the exit code when the folder's store cannot be opened.
int LoadPlayer(const std::string& dataDir, const design_data::SpecData& spec, LoadedPlayer& out) {
  if (int code = OpenStore(dataDir, out.opened)) return code;
  out.design.emplace(spec, CROPTANGLE_VERSION);
  out.manager.emplace(MakeServices(*out.opened.store, out.clock, *out.design));
  ReportLoad(*out.manager);
  return 0;
}

// Saves the record and prints what was stored; 1 when the store refused it.
int SaveAndPrint(player::PlayerDataManager& manager, engine::SqlitePreferenceStore& store) {
  if (!manager.SaveData()) {
    std::cerr << "player: the record could not be saved: " << store.LastError() << "\n";
    return 1;
  }
  std::cout << store.GetString(player::PlayerDataManager::kUserDataKey, "") << "\n";
  return 0;
}

int RunShow(const PlayerArgs& args) {
  fs::path table = args.table.empty() ? DefaultTablePath() : fs::path(args.table);
  std::vector<SpecOption> rows;
  if (fs::exists(table) || !args.table.empty()) {
    auto read = ReadOptionRows(table);
    if (!read) {
      std::cerr << "player: " << read.error() << "\n";
      return 1;
    }
    rows = std::move(read).value();
  } else {
    std::cerr << "player: no built-in table file at " << table.string()
              << "; every option takes its default\n";
  }
  // The record's part of the first-load sequence: the manager loads with the login bookkeeping, the
  // option table is indexed, then the first-play grant runs.
  const design_data::SpecData spec;
  LoadedPlayer loaded;
  if (int code = LoadPlayer(args.dataDir, spec, loaded)) return code;
  design_data::OptionDataManager::InitOption(rows);
  loaded.manager->SetFirstOwnData();
  return SaveAndPrint(*loaded.manager, *loaded.opened.store);
}

// The record's progress set to "levels 1 to N cleared with S stars each": the stage record is rebuilt from
// scratch, the star totals follow it, and the shown area is the one holding the next level. The star-box star
// count holds the stars of the star box the next level belongs to, as if earlier boxes had been opened.
// Rewards already marked as collected stay so.
int RunSetProgress(const PlayerArgs& args) {
  fs::path table = args.table.empty() ? DefaultTablePath() : fs::path(args.table);
  design_data::SpecData spec;
  if (fs::exists(table) || !args.table.empty()) {
    auto read = ReadOptionRows(table);
    if (!read) {
      std::cerr << "player: " << read.error() << "\n";
      return 1;
    }
    spec.specOption = std::move(read).value();
    // A whole table file also brings the star boxes, whose stars are counted apart.
    if (auto whole = design_data::ReadSpecDataFile(table)) spec = std::move(whole).value();
  }
  design_data::OptionDataManager::InitOption(spec.specOption);
  const int maxLevel = design_data::OptionDataManager::GetMAXLEVEL();
  if (args.cleared < 0 || args.cleared > maxLevel) {
    std::cerr << "player: --cleared must lie between 0 and " << maxLevel << " (MAX_LEVEL)\n";
    return 2;
  }
  LoadedPlayer loaded;
  if (int code = LoadPlayer(args.dataDir, spec, loaded)) return code;
  player::PlayerDataManager& manager = *loaded.manager;
  const player::SharedPlayerDesignData& design = *loaded.design;
  manager.SetFirstOwnData();

  player::UserData& data = manager.MutableData();
  data.stageData = {};
  data.commonData.star = 0;
  data.commonData.starBoxStar = 0;
  std::optional<int> box;
  for (int level = 1; level <= args.cleared; ++level) {
    const std::optional<int> levelBox = design.FindStarBoxIdForLevel(level);
    if (levelBox != box) data.commonData.starBoxStar = 0;
    box = levelBox;
    manager.SetClearStar(level, args.stars);
  }
  if (design.FindStarBoxIdForLevel(args.cleared + 1) != box && args.cleared < maxLevel)
    data.commonData.starBoxStar = 0;
  manager.SetMaxStage(args.cleared);
  // What a player who got this far has collected on the way: the star pass steps the stars reach, and the
  // star boxes (with their pick games) of the areas behind.
  for (const auto& tier : spec.specStarPass) {
    if (tier.goalAmount <= manager.GetStarAmount()) manager.SaveGetStarPassReward(tier.id);
  }
  for (const auto& starBox : spec.SpecStarBoxes) {
    if (starBox.endLevel > args.cleared) continue;
    manager.SaveGetStarBoxHarvestdHistory(starBox.id);
    manager.SavePickGameRewardHistory(starBox.id);
  }
  // The area holding the next level (the last area once every level is cleared).
  constexpr int kAreaLevels = player::PlayerDataManager::kWorldAreaLevelCount;
  const int next = std::min(args.cleared + 1, std::max(1, maxLevel));
  manager.ChangeCurrentWorldMapID((next - 1) / kAreaLevels + 1);
  return SaveAndPrint(manager, *loaded.opened.store);
}

int RunSoak(const PlayerArgs& args) {
  const design_data::SpecData spec;
  LoadedPlayer loaded;
  if (int code = LoadPlayer(args.dataDir, spec, loaded)) return code;
  player::PlayerDataManager& manager = *loaded.manager;
  long long completed = 0;
  for (long long i = 0; i < args.count; ++i) {
    manager.GainCoin(1, player::EarnedBy::Test, true);
    if (!manager.SaveData()) {
      std::cerr << "player: save " << i + 1 << " failed: " << loaded.opened.store->LastError() << "\n";
      break;
    }
    ++completed;
    // One line per completed save, written through at once, so that a crash test knows the last one.
    std::printf("saved %lld coin %d\n", completed, manager.GetCoinAmount());
    std::fflush(stdout);
  }
  std::printf("completed %lld\n", completed);
  return completed == args.count ? 0 : 1;
}

// The local store's sheet, answered at once: every purchase is confirmed.
class ConfirmingSheet final : public player::PurchaseSheet {
 public:
  void Show(const player::StoreProduct&, std::function<void(bool)> answer) override { answer(true); }
  void ShowFailure(std::string_view) override {}
};

// Buys a product through the local store N times, granting each through the purchase journal, after
// handing out what an earlier run left paid but unfinished. One line per finished purchase.
int RunPurchaseSoak(const PlayerArgs& args) {
  auto spec = design_data::ReadSpecDataFile(DefaultTablePath());
  if (!spec) {
    std::cerr << "player: the built-in table cannot be read: " << spec.error() << "\n";
    return 1;
  }
  design_data::OptionDataManager::InitOption(spec.value().specOption);
  LoadedPlayer loaded;
  if (int code = LoadPlayer(args.dataDir, spec.value(), loaded)) return code;
  engine::Status status;
  auto storeFile = engine::SqlitePreferenceStore::Open(fs::path(args.dataDir) / player::LocalStore::kFileName, &status);
  if (!storeFile) {
    std::cerr << "player: cannot open the local store: " << status.error() << "\n";
    return 1;
  }
  player::PlayerDataManager& manager = *loaded.manager;
  manager.SetFirstOwnData();
  player::LocalStore local(*storeFile, spec.value().specShopProduct, {}, "USD");
  ConfirmingSheet sheet;
  local.SetSheet(&sheet);
  player::PurchaseManager purchases(manager, *loaded.opened.store, local);
  const int recovered = purchases.ProcessPending(false);
  std::printf("recovered %d coin %d\n", recovered, manager.GetCoinAmount());
  std::fflush(stdout);
  long long completed = 0;
  for (long long i = 0; i < args.count; ++i) {
    player::PurchaseOutcome outcome = player::PurchaseOutcome::Failed;
    purchases.Buy(args.product, [&outcome](player::PurchaseOutcome o) { outcome = o; });
    if (outcome != player::PurchaseOutcome::Purchased) {
      std::cerr << "player: purchase " << i + 1 << " of " << args.product << " failed\n";
      return 1;
    }
    ++completed;
    std::printf("bought %lld coin %d\n", completed, manager.GetCoinAmount());
    std::fflush(stdout);
  }
  return 0;
}

// Only warnings and errors, on stderr: stdout carries the command's output.
void QuietLogging() {
  engine::LogOptions options;
  options.level = engine::LogLevel::Warn;
  engine::InitLogging(options);
}

}  // namespace

void RegisterPlayerCommand(CLI::App& app) {
  auto args = std::make_shared<PlayerArgs>();
  CLI::App* player = app.add_subcommand("player", "Player record tools");
  player->require_subcommand(1);
  // A subcommand over a data folder: --data-dir, and `run` (with only warnings logged) as its exit code.
  auto command = [&](const char* name, const char* description, int (*run)(const PlayerArgs&)) {
    CLI::App* sub = player->add_subcommand(name, description);
    sub->add_option("--data-dir", args->dataDir, "Data folder holding the preference database")->required();
    sub->callback([args, run] {
      QuietLogging();
      SetExitCode(run(*args));
    });
    return sub;
  };
  constexpr const char* kTableHelp = "Table file whose option table is used (default: the built-in table file)";

  CLI::App* show = command(
      "show", "Load the record with the login bookkeeping and the first-play grant, save it, print its JSON",
      RunShow);
  show->add_option("--table", args->table, kTableHelp);

  CLI::App* progress = command(
      "set-progress", "Set the record to levels 1 to N cleared with S stars each, save it, print its JSON",
      RunSetProgress);
  progress->add_option("--cleared", args->cleared, "Highest cleared level (0: nothing cleared)")
      ->required()
      ->check(CLI::NonNegativeNumber);
  progress->add_option("--stars", args->stars, "Stars of each cleared level (default 3)")
      ->check(CLI::Range(1, 3));
  progress->add_option("--table", args->table, kTableHelp);

  CLI::App* soak = command("soak", "Gain one coin and save, N times, printing each completed save", RunSoak);
  soak->add_option("--count", args->count, "How many gain-and-save rounds")
      ->required()
      ->check(CLI::NonNegativeNumber);

  CLI::App* purchaseSoak = command(
      "purchase-soak", "Buy a product through the local store N times (after granting unfinished purchases)",
      RunPurchaseSoak);
  purchaseSoak->add_option("--count", args->count, "How many purchases")->required()->check(CLI::NonNegativeNumber);
  purchaseSoak->add_option("--product", args->product, "The shop table's product name (default Coin Pack S)");
}

}  // namespace croptangle::cli
