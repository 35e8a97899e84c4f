// The server store's behaviour, the same cases on SQLite and on a throwaway PostgreSQL cluster: players and
// their secrets (unique numbers under concurrent first logins), reports, snapshots, levels, collected
// events, saved-games accounts, sessions and slots (and the import of an earlier server's saved-games file),
// and versioned migrations that are safe to run again and from two processes at once.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "cloud_save_service.h"
#include "server/postgres_cluster.h"
#include "server/server_process.h"
#include "server_store.h"

namespace croptangle::server {
namespace {

// One cluster for the whole test binary, started on first use.
testing::PostgresCluster& Cluster() {
  // A function-local static is built by the first call that reaches it, and C++ does this once
  // even with several threads calling. The callers ask for it only when the parameter is
  // "postgresql", so a run filtered to the SQLite cases starts no cluster.
  static testing::PostgresCluster cluster;
  return cluster;
}

// SetUp turns the parameter into an address in `where`, and the cases then use the same
// ServerStore calls whatever back end is behind it. Members are destroyed in reverse order, so
// `store` closes before `scratch`, which holds the SQLite file.
class StoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, so the bodies can use `store`
  // without checking it for null.
  void SetUp() override {
    if (std::string(GetParam()) == "postgresql") {
      if (!Cluster().ok()) GTEST_SKIP() << Cluster().problem;
      // Shared by the tests of this process, so no two of them get the same database name. With
      // process id 4321 the names run store_4321_1, store_4321_2 and so on, and each test starts
      // with its own tables.
      static std::atomic<int> databases{0};
      where = Cluster().NewDatabase("store_" + std::to_string(getpid()) + "_" + std::to_string(++databases));
      ASSERT_FALSE(where.empty());
    } else {
      where = scratch.File("store.sqlite");
    }
    // Open fills `error` as it goes, and the assertion below prints it when no store comes back.
    store = Open();
    ASSERT_TRUE(store) << error;
  }
  // Gives another, independent store on the same address; the migration test uses it to come back
  // to data written earlier.
  std::unique_ptr<ServerStore> Open() { return OpenServerStore(where, 4, error); }

  testing::ScratchDir scratch;
  std::string where;
  std::string error;
  std::unique_ptr<ServerStore> store;
};

TEST_P(StoreTest, DevicesGetUniqueNumbersOnceAndKeepTheirSecretHash) {
  auto uid = store->AddDevice("device-a", "hash-a");
  ASSERT_TRUE(uid);
  EXPECT_GT(*uid, 0);
  // Comparing the optional with 0 also requires it to hold a value, because an empty optional is
  // not equal to 0. "Already known" is thus told apart from a call that gave no number.
  EXPECT_EQ(store->AddDevice("device-a", "hash-other"), 0) << "a device already known makes no second player";
  auto found = store->FindDevice("device-a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->uid, *uid);
  EXPECT_EQ(found->secretHash, "hash-a");
  // An unknown device is a record with uid 0, not an empty optional, which is why the arrow can be
  // used directly here.
  EXPECT_EQ(store->FindDevice("device-none")->uid, 0);
  EXPECT_EQ(store->FindPlayer(*uid, "device-a")->uid, *uid);
  // The number alone is not enough: device-b with device-a's number gets the same uid 0 as an
  // unknown player.
  EXPECT_EQ(store->FindPlayer(*uid, "device-b")->uid, 0);
  // AddDevice already stored hash-a for this player, so the call must refuse, and the next line
  // checks that the old hash is still there.
  EXPECT_FALSE(store->SetSecretIfNone(*uid, "hash-new")) << "a secret is never replaced";
  EXPECT_EQ(store->FindDevice("device-a")->secretHash, "hash-a");

  // First logins of many devices at once: every number is new and different.
  constexpr int kThreads = 8, kEach = 20;
  // Sized before the threads start, so the outer vector never moves, and each thread appends to
  // its own inner vector. That is why no lock is needed.
  std::vector<std::vector<int>> issued(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto got = store->AddDevice("device-" + std::to_string(t) + "-" + std::to_string(i), "h");
        // A call without a number is recorded as -1 and fails the check for positive numbers after
        // the join.
        issued[t].push_back(got.value_or(-1));
      }
    });
  }
  for (auto& t : threads) t.join();
  // Starts with the number issued before the threads ran, so handing that one out again would be
  // noticed too.
  std::set<int> all = {*uid};
  for (const auto& list : issued) {
    for (int n : list) {
      EXPECT_GT(n, 0);
      all.insert(n);
    }
  }
  // A set drops duplicates, so one repeated number makes it too small: 1 + 8 * 20 = 161 different
  // numbers are expected.
  EXPECT_EQ(all.size(), 1u + kThreads * kEach);
}

TEST_P(StoreTest, ReportsSnapshotsLevelsAndEventsComeBackAsStored) {
  EXPECT_TRUE(store->AddReport("game/end", 7, 3, R"({"level":3})"));
  std::vector<int> ids;
  // A missing id becomes 0, which the ordering check below rejects.
  for (int i = 0; i < 3; ++i) ids.push_back(store->AddSnapShot(7, 12, 20261225, "{\"n\":" + std::to_string(i) + "}").value_or(0));
  // Differs from the three above in its third argument, so it must stay out of the page read for
  // 20261225.
  store->AddSnapShot(7, 12, 20261224, "{}");
  EXPECT_TRUE(ids[0] > 0 && ids[0] < ids[1] && ids[1] < ids[2]);
  // Three snapshots match; skipping 1 and taking at most 5 leaves the second and third, in the
  // order they were added.
  auto page = store->SnapShotPage(12, 20261225, 1, 5);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].id, ids[1]);
  EXPECT_EQ(page[1].body, "{\"n\":2}");
  EXPECT_EQ(store->SnapShotById(ids[0])->body, "{\"n\":0}");
  // The step of 100 keeps clear of the snapshot added after the loop, whose id may lie just above
  // ids[2].
  EXPECT_FALSE(store->SnapShotById(ids[2] + 100));

  EXPECT_TRUE(store->SaveLevel(31, "first", "{}"));
  // A second save under the same number replaces the first, so loading 31 gives "second".
  EXPECT_TRUE(store->SaveLevel(31, "second", "{\"total\":3}"));
  EXPECT_EQ(store->LoadLevel(31)->packet, "second");
  EXPECT_FALSE(store->LoadLevel(32));

  auto event = [](const std::string& id, const std::string& name, std::int64_t time) {
    return CollectedEvent{id, "device-e", name, time, "{\"event_name\":\"" + name + "\"}"};
  };
  EXPECT_EQ(store->AddEvents({event("e-1", "start", 100), event("e-2", "end", 200), event("", "start", 300)}), 3);
  // The result counts what was newly stored, not what was handed in: e-1 is a repeat and e-3 is
  // new, hence 1.
  EXPECT_EQ(store->AddEvents({event("e-1", "start", 100), event("e-3", "start", 400)}), 1)
      << "an id already stored is skipped";
  // The events named "start" lie at times 100, 300 and 400 and come back in that order; the "end"
  // event at 200 is left out.
  auto starts = store->Events("start", 0, 1000, 10);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].event.eventId, "e-1");
  EXPECT_EQ(starts[1].event.eventId, "");
  EXPECT_EQ(starts[2].event.time, 400);
  // Times 200 and 300 fall between 150 and 350, one "end" and one "start" event. The line below
  // has four events in range and is cut to two by the last argument.
  EXPECT_EQ(store->Events("", 150, 350, 10).size(), 2u);
  EXPECT_EQ(store->Events("", 0, 1000, 2).size(), 2u);
}

// The rows of `reports` for `uid`, read beside the store through a connection of the test's own.
long long CountReports(const std::string& where, int uid) {
  // Stays -1 when a step below fails, so a failed read cannot pass for a real count.
  long long count = -1;
  if (IsPostgresAddress(where)) {
    PGconn* connection = PQconnectdb(where.c_str());
    const std::string id = std::to_string(uid);
    const char* params[] = {id.c_str()};
    // The uid travels as text and the server infers its type, since no parameter types are given.
    // The final 0 asks for a text result, which is why it is read with atoll.
    PGresult* result = PQexecParams(connection, "SELECT count(*) FROM reports WHERE uid = $1", 1, nullptr,
                                    params, nullptr, nullptr, 0);
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) count = std::atoll(PQgetvalue(result, 0, 0));
    PQclear(result);
    PQfinish(connection);
    return count;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  // The chain stops at the first call that fails, leaving `stmt` null if preparing was never
  // reached.
  if (sqlite3_open_v2(where.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM reports WHERE uid = ?1", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_bind_int(stmt, 1, uid) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    count = sqlite3_column_int64(stmt, 0);
  }
  // Runs on failure as well: finalizing a null statement does nothing, and a failed open can still
  // leave a handle to release. The statement goes first because sqlite3_close refuses a connection
  // with unfinished statements.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

TEST_P(StoreTest, ConcurrentReportsAreEachStoredOnceWhilePlayersAreLookedUp) {
  auto uid = store->AddDevice("device-reporting", "h");
  ASSERT_TRUE(uid && *uid > 0);
  // Writers in bursts of different sizes (commits share reports, and wait for the ones just answered),
  // with lookups going on beside them.
  constexpr int kThreads = 8, kEach = 25;
  // Worker threads only count; the expectations are made on the main thread after the join.
  std::atomic<int> refused{0}, missed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Threads 0, 3 and 6 pause before reports 0, 5, 10, 15 and 20 while the others run
        // straight on, so the number of reports in flight keeps changing.
        if (t % 3 == 0 && i % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (!store->AddReport("game/end", *uid, i, "{\"t\":" + std::to_string(t) + "}")) ++refused;
        if (store->FindPlayer(*uid, "device-reporting").value_or(DeviceRecord{}).uid != *uid) ++missed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(missed, 0);
  // A separate connection sees committed rows only. Of the 8 * 25 = 200 reports answered with
  // true, a lower count means some were lost and a higher one that some were stored twice.
  EXPECT_EQ(CountReports(where, *uid), kThreads * kEach);
}

TEST_P(StoreTest, SavedGamesAccountsSessionsAndSlotsWithVersionCheckedWrites) {
  auto id = store->AddCloudAccount("alice", "hash-a");
  ASSERT_TRUE(id && *id > 0);
  EXPECT_EQ(store->AddCloudAccount("alice", "hash-b"), 0) << "a name is one account";
  EXPECT_EQ(store->FindCloudAccount("alice")->passwordHash, "hash-a");
  EXPECT_EQ(store->FindCloudAccount("bob")->id, 0);

  const std::int64_t now = std::time(nullptr);
  // Expired from the start. Adding token-live on the next line is what clears it away.
  ASSERT_TRUE(store->AddCloudSession("token-old", *id, now - 10));
  ASSERT_TRUE(store->AddCloudSession("token-live", *id, now + 100));
  EXPECT_EQ(store->CloudSessionAccount("token-live", now), *id);
  EXPECT_EQ(store->CloudSessionAccount("token-live", now + 101), 0) << "expired";
  // Asked as of a moment when token-old had not yet expired, so the 0 can only come from the row
  // being gone, not from the expiry comparison.
  EXPECT_EQ(store->CloudSessionAccount("token-old", now - 20), 0) << "expired sessions go as new ones come";
  EXPECT_EQ(store->CloudSessionAccount("token-none", now), 0);

  // Version 0 stands for "no such slot", and it is also what a first write passes to PutCloudSlot
  // as the version it expects.
  EXPECT_EQ(store->FindCloudSlot(*id, "UserData")->version, 0);
  const CloudSlot first{"first copy", 120.25, 1, "00ff"};
  EXPECT_EQ(store->PutCloudSlot(*id, "UserData", 0, first), true);
  EXPECT_EQ(store->PutCloudSlot(*id, "UserData", 0, first), false) << "a second first write loses";
  EXPECT_EQ(store->PutCloudSlot(*id, "UserData", 1, CloudSlot{"second", 300, 2, "01"}), true);
  // The longer play time of 900 does not help: the expected version decides, and it no longer
  // matches.
  EXPECT_EQ(store->PutCloudSlot(*id, "UserData", 1, CloudSlot{"stale", 900, 2, "02"}), false)
      << "a write decided on version 1 loses once version 2 stands";
  auto slot = store->FindCloudSlot(*id, "UserData");
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->description, "second");
  EXPECT_EQ(slot->playedSeconds, 300);
  EXPECT_EQ(slot->version, 2);
  EXPECT_EQ(slot->data, "01");
  EXPECT_EQ(store->FindCloudSlot(*id + 1, "UserData")->version, 0) << "slots are per account";
}

TEST_P(StoreTest, SavedGamesFileOfAnEarlierServerIsTakenIntoTheStoreOnce) {
  // The file as earlier servers kept it: accounts, sessions and slots of their own ids.
  const std::string file = scratch.File("old-cloud.sqlite");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // An hour ahead of the running clock, so this session is still live at import; the other one
  // expires at second 10 of 1970.
  const std::string farFuture = std::to_string(std::time(nullptr) + 3600);
  const std::string sql =
      "CREATE TABLE cloud_accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
      "password_hash TEXT NOT NULL, created_at INTEGER NOT NULL);"
      "CREATE TABLE cloud_sessions (token_hash TEXT PRIMARY KEY, account INTEGER NOT NULL, expires_at INTEGER NOT NULL);"
      "CREATE TABLE cloud_slots (account INTEGER NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL, "
      "played_seconds REAL NOT NULL, version INTEGER NOT NULL, data TEXT NOT NULL, updated_at INTEGER NOT NULL, "
      "PRIMARY KEY (account, name));"
      "INSERT INTO cloud_accounts VALUES (5, 'kept', 'hash-kept', 1), (6, 'clash', 'hash-file', 1);"
      "INSERT INTO cloud_sessions VALUES ('token-kept', 5, " + farFuture + "), ('token-gone', 5, 10);"
      "INSERT INTO cloud_slots VALUES (5, 'UserData', 'desc', 42.5, 3, 'abcd', 1), (6, 'UserData', 'x', 1, 1, 'ee', 1);";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed before the import, which opens the file by itself and then renames it.
  sqlite3_close(db);
  // An account of the same name with another password is already in the store: it is not merged.
  auto clash = store->AddCloudAccount("clash", "hash-store");
  ASSERT_TRUE(clash && *clash > 0);

  // Of the two accounts, "kept" is taken and "clash" is a conflict. One session counts because
  // token-gone has expired, and one slot because the other belongs to "clash".
  auto imported = ImportCloudFile(file, *store);
  EXPECT_EQ(imported.error, "");
  EXPECT_EQ(imported.accounts, 1);
  EXPECT_EQ(imported.conflicts, 1);
  EXPECT_EQ(imported.sessions, 1);
  EXPECT_EQ(imported.slots, 1);
  // Looked up by name, since the store hands out its own ids and need not keep the file's 5. The
  // session and the slot must point to the new id.
  auto kept = store->FindCloudAccount("kept");
  ASSERT_TRUE(kept && kept->id > 0);
  EXPECT_EQ(kept->passwordHash, "hash-kept");
  EXPECT_EQ(store->CloudSessionAccount("token-kept", std::time(nullptr)), kept->id);
  auto slot = store->FindCloudSlot(kept->id, "UserData");
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->version, 3) << "a client that opened version 3 can still write over it";
  // 42.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(slot->playedSeconds, 42.5);
  EXPECT_EQ(slot->data, "abcd");
  EXPECT_EQ(store->FindCloudSlot(*clash, "UserData")->version, 0) << "the clashing account's slot stays out";
  EXPECT_EQ(store->FindCloudAccount("clash")->passwordHash, "hash-store");

  // The file is set aside; taking the set-aside copy again changes nothing.
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(std::filesystem::exists(file + ".imported"));
  // The original path no longer exists, and importing from it brings in no accounts.
  EXPECT_EQ(ImportCloudFile(file, *store).accounts, 0);
  // The copy still has the same rows. "kept" is found again and counted, but its slot already
  // stands in the store, so no slot is written and the account keeps its id.
  auto again = ImportCloudFile(file + ".imported", *store);
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(again.accounts, 1) << "matched by name and password hash";
  EXPECT_EQ(again.slots, 0);
  EXPECT_EQ(store->FindCloudAccount("kept")->id, kept->id);
}

TEST_P(StoreTest, MigrationsReachThisBuildsVersionOnceFromAnyNumberOfOpeners) {
  const int version = store->SchemaVersion();
  EXPECT_GE(version, 1);
  ASSERT_TRUE(store->AddDevice("device-kept", "h").value_or(0) > 0);
  // Drops the first store before reopening, so the data must come from the database and not from a
  // live object.
  store.reset();
  auto again = Open();
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->SchemaVersion(), version);
  EXPECT_GT(again->FindDevice("device-kept")->uid, 0) << "opening again keeps the data";

  // Two servers starting at once on an empty database: one takes the steps, the other finds them taken.
  const std::string fresh = std::string(GetParam()) == "postgresql"
                                ? Cluster().NewDatabase("fresh_" + std::to_string(getpid()))
                                : scratch.File("fresh.sqlite");
  ASSERT_FALSE(fresh.empty());
  // Each thread writes its own store and error string, and they are read after both joins, so
  // nothing here is shared but the database.
  std::unique_ptr<ServerStore> a, b;
  std::string errorA, errorB;
  std::thread first([&] { a = OpenServerStore(fresh, 2, errorA); });
  std::thread second([&] { b = OpenServerStore(fresh, 2, errorB); });
  first.join();
  second.join();
  ASSERT_TRUE(a) << errorA;
  ASSERT_TRUE(b) << errorB;
  EXPECT_EQ(a->SchemaVersion(), version);
  EXPECT_EQ(b->SchemaVersion(), version);
}

// Runs each TEST_P once per value, with the value at the end of the test's name. SetUp compares
// against "postgresql" exactly and treats anything else as SQLite.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace croptangle::server
