// croptangle-cli player show and player soak, run as child processes on a fresh data folder; the soak is
// killed with SIGKILL at random moments and the record must still load with the coins of a completed save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/instance_lock.h"
#include "engine/base/sqlite_preference_store.h"
#include "player/user_data_json.h"

namespace croptangle::player {
namespace {

namespace fs = std::filesystem;

fs::path CliPath() {
  const char* dir = std::getenv("CROPTANGLE_BIN_DIR");
  return fs::path(dir ? dir : "") / "croptangle-cli";
}

class PlayerCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(CliPath())) GTEST_SKIP() << "croptangle-cli is not built at " << CliPath();
    dataDir = fs::temp_directory_path() / ("croptangle-player-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dataDir);
  }
  void TearDown() override { fs::remove_all(dataDir); }

  // Runs the CLI with `args`, returning its stdout; `status` gets the exit code.
  std::string Run(const std::string& args, int* status, bool withStderr = false) {
    std::string command = CliPath().string() + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
    int rc = pipe ? ::pclose(pipe) : -1;
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
  }

  UserData StoredRecord() {
    engine::Status status;
    auto store = engine::SqlitePreferenceStore::Open(dataDir / "preferences.db", &status);
    EXPECT_TRUE(store) << status.error();
    if (!store) return {};
    auto text = store->GetString("UserData");
    EXPECT_TRUE(text);
    auto record = ParseUserData(text.value_or(""));
    EXPECT_TRUE(record) << record.error();
    return record ? record.value() : UserData{};
  }

  fs::path dataDir;
};

TEST_F(PlayerCliTest, ShowOnAFreshFolderGrantsOnceAndPrintsTheStoredRecord) {
  int status = 0;
  std::string first = Run("player show --data-dir " + dataDir.string(), &status);
  ASSERT_EQ(status, 0) << first;
  auto shown = nlohmann::json::parse(first);
  EXPECT_EQ(shown["commonData"]["coin"], 1000);
  EXPECT_EQ(shown["commonData"]["itemCount_undo"], 3);
  EXPECT_EQ(shown["commonData"]["itemCount_hint"], 3);
  EXPECT_EQ(shown["commonData"]["itemCount_shuffle"], 3);
  EXPECT_EQ(shown["commonData"]["itemCount_stockover"], 3);
  EXPECT_EQ(shown["commonData"]["itemCount_free_ticket"], 2);
  EXPECT_EQ(shown["loginData"]["loginDayCount"], 1);
  EXPECT_EQ(UserDataToJson(StoredRecord()) + "\n", first);  // what is printed is what is stored

  std::string soak = Run("player soak --data-dir " + dataDir.string() + " --count 3", &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(soak.find("saved 3 coin 1003\ncompleted 3\n"), std::string::npos) << soak;

  // The same day again: no new login day, no second grant (the soaked coins stay). The soak was an access
  // too, so the previous access is the one it stored (a second after the first show, at times).
  const auto beforeSecond = nlohmann::json::parse(UserDataToJson(StoredRecord()));
  std::string second = Run("player show --data-dir " + dataDir.string(), &status);
  ASSERT_EQ(status, 0);
  auto again = nlohmann::json::parse(second);
  EXPECT_EQ(again["loginData"]["loginDayCount"], 1);
  EXPECT_EQ(again["commonData"]["coin"], 1003);
  EXPECT_EQ(again["loginData"]["prevAccessTime"], beforeSecond["loginData"]["lastAccessTime"]);
}

TEST_F(PlayerCliTest, ShowRefusesAnUnreadableTable) {
  fs::create_directories(dataDir);
  fs::path table = dataDir / "table.json";
  { std::ofstream(table) << "{ not json"; }
  int status = 0;
  Run("player show --data-dir " + dataDir.string() + " --table " + table.string(), &status);
  EXPECT_EQ(status, 1);
  { std::ofstream(table) << R"([{"id":1,"option_id":"OWN_COIN","value":"77"}])"; }
  std::string out = Run("player show --data-dir " + dataDir.string() + " --table " + table.string(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nlohmann::json::parse(out)["commonData"]["coin"], 77);
}

TEST_F(PlayerCliTest, AFolderInUseOrALockedDatabaseStopsWithExitTwoAndChangesNothing) {
  int status = 0;
  // A fresh folder: made, then locked, without a word about the lock.
  const std::string shown = Run("player show --data-dir " + dataDir.string(), &status, true);
  EXPECT_EQ(shown.find("lock file"), std::string::npos) << shown;
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(dataDir / "instance.lock"));
  Run("player soak --data-dir " + dataDir.string() + " --count 269", &status);
  ASSERT_EQ(status, 0);
  const std::string before = UserDataToJson(StoredRecord());
  auto filesInFolder = [this] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataDir)) names.insert(entry.path().filename().string());
    return names;
  };
  const auto files = filesInFolder();
  {
    engine::InstanceLock held;  // another copy of the game
    ASSERT_EQ(engine::InstanceLock::Acquire(dataDir, held), engine::InstanceLock::Outcome::Held);
    std::string out = Run("player show --data-dir " + dataDir.string(), &status, true);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("is in use by another copy of the game"), std::string::npos) << out;
  }
  {
    // Another program with the database open exclusively: waited for, then a clear stop.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "preferences.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET kind = kind; COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string out = Run("player show --data-dir " + dataDir.string(), &status, true);
    sqlite3_close(other);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("database is locked"), std::string::npos) << out;
  }
  EXPECT_EQ(filesInFolder(), files);
  EXPECT_EQ(UserDataToJson(StoredRecord()), before);
  EXPECT_EQ(StoredRecord().commonData.coin, 1269);
}

TEST_F(PlayerCliTest, SoakKilledAtAnyMomentLeavesACompletedSave) {
  std::mt19937 random(std::random_device{}());
  int expectedCoin = 50;  // a new record without the first-play grant
  for (int round = 0; round < 5; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::close(fds[0]);
      std::string cli = CliPath().string();
      std::string dir = dataDir.string();
      ::execl(cli.c_str(), cli.c_str(), "player", "soak", "--data-dir", dir.c_str(), "--count", "1000000",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);

    // Read the child's report of completed saves until a random moment, then kill it mid-run. The moment is
    // counted from the first report, so that a slow machine (a sanitizer build) still kills it while saving.
    std::string out;
    char buf[4096];
    auto readSome = [&] {
      pollfd p{fds[0], POLLIN, 0};
      ::poll(&p, 1, 5);
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    };
    const auto started = std::chrono::steady_clock::now();
    while (out.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
      readSome();
    auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 300);
    while (std::chrono::steady_clock::now() < killAt) {
      readSome();
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the soak ended before it was killed";

    // The last reported save, or the record as it was before this round when none was reported yet.
    int lastReported = expectedCoin;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      long long index = 0;
      int coin = 0;
      if (line.size() > 0 && std::sscanf(line.c_str(), "saved %lld coin %d", &index, &coin) == 2)
        lastReported = coin;
    }
    int stored = StoredRecord().commonData.coin;
    // The save in flight when the kill came may have completed without being reported.
    EXPECT_TRUE(stored == lastReported || stored == lastReported + 1)
        << "round " << round << ": stored " << stored << ", last reported " << lastReported;
    expectedCoin = stored;
  }
  EXPECT_GT(expectedCoin, 50) << "no save completed in any round";
}

}  // namespace
}  // namespace croptangle::player
