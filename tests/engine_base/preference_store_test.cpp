// Tests of the preference stores: persistence, typed values, failed flushes, recovery and crash safety.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/base/memory_preference_store.h"
#include "engine/base/sqlite_preference_store.h"
#include "engine_base/temp_dir.h"

namespace croptangle::engine {
namespace {

using testing::TempDir;

// Shows what reaches the disk by closing a store and opening the same file again, since reads on
// an open store also return changes not yet flushed. Failures are provoked from outside the store:
// by a second SQLite connection that holds a lock, by a file that is no database, and by killing a
// writing process. The in-memory store is tested for the same split between pending and stored
// values. A failed open is recorded here without ending the test, so a caller has to check the
// pointer before using it.
std::unique_ptr<SqlitePreferenceStore> MustOpen(const std::filesystem::path& file) {
  Status status;
  auto store = SqlitePreferenceStore::Open(file, &status);
  EXPECT_TRUE(store) << status.error();
  return store;
}

TEST(SqlitePreferenceStoreTest, FlushedValuesSurviveReopeningAndUnflushedOnesDoNot) {
  TempDir dir;
  const auto file = dir / "nested/prefs.db";  // the folder is created on first use
  // The length of 5 keeps the zero byte and what follows it, and the last two bytes are not valid
  // UTF-8, so the value survives only if it is stored with its length and unconverted.
  const std::string binary("a\0b\xff\xfe", 5);
  {
    // This store goes away at the end of the block with one change unflushed, so the reopened
    // store shows whether closing alone writes anything.
    auto store = MustOpen(file);
    ASSERT_TRUE(store);
    store->SetString("UserData", R"({"coin": 12})");
    store->SetInt("LastHarvestDay", 20260101);
    store->SetString("blob", binary);
    store->SetString("gone", "x");
    EXPECT_TRUE(store->Flush());
    // By now both keys are in the file, so the second flush has to remove one row and overwrite
    // another, not just add new ones.
    store->DeleteKey("gone");
    store->SetInt("LastHarvestDay", -5);
    EXPECT_TRUE(store->Flush());
    store->SetString("UserData", "not flushed");
    EXPECT_EQ(store->GetString("UserData"), "not flushed");  // visible at once in memory
  }
  auto store = MustOpen(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("UserData"), R"({"coin": 12})");
  EXPECT_EQ(store->GetInt("LastHarvestDay"), -5);
  EXPECT_EQ(store->GetString("blob"), binary);
  EXPECT_FALSE(store->HasKey("gone"));
  // Values are typed: an integer is not a string and the other way round.
  EXPECT_FALSE(store->GetString("LastHarvestDay").has_value());
  EXPECT_FALSE(store->GetInt("UserData").has_value());
  EXPECT_EQ(store->GetInt("missing", 7), 7);
  EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
}

TEST(SqlitePreferenceStoreTest, FailedFlushKeepsChangesPendingUntilALaterFlush) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  auto store = MustOpen(file);
  ASSERT_TRUE(store);
  // Keeps the wait for the locked database short, so the flush that is meant to fail does so
  // quickly.
  store->SetBusyTimeout(50);
  store->SetInt("n", 1);
  ASSERT_TRUE(store->Flush());

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // The exclusive transaction keeps the store's connection from writing until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("n", 2);
  store->SetString("s", "two");
  EXPECT_FALSE(store->Flush());
  EXPECT_FALSE(store->LastError().empty());
  EXPECT_TRUE(store->HasPendingChanges());
  // The failed flush does not roll the memory back to the stored 1.
  EXPECT_EQ(store->GetInt("n"), 2);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  // Nothing is set again before this call, so the values can only come from the changes kept by
  // the failed flush.
  EXPECT_TRUE(store->Flush());
  EXPECT_FALSE(store->HasPendingChanges());
  store.reset();
  store = MustOpen(file);
  EXPECT_EQ(store->GetInt("n"), 2);
  EXPECT_EQ(store->GetString("s"), "two");
}

TEST(SqlitePreferenceStoreTest, UnreadableFileIsRefusedOrMovedAside) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  // The bytes lack the header of an SQLite database, so the file cannot be read as one.
  const std::string garbage(4096, 'G');
  std::ofstream(file, std::ios::binary) << garbage;
  Status status;
  // A plain Open only refuses the file and leaves it in place; moving it aside is left to
  // OpenOrRecover, which needs to find it there.
  EXPECT_FALSE(SqlitePreferenceStore::Open(file, &status));
  EXPECT_NE(status.error().find("prefs.db"), std::string::npos) << status.error();

  bool recovered = false;
  auto store = SqlitePreferenceStore::OpenOrRecover(file, &status, &recovered);
  ASSERT_TRUE(store) << status.error();
  EXPECT_TRUE(recovered);
  EXPECT_FALSE(store->HasKey("anything"));
  int asideFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Names with -wal are left out so that a journal moved along with the database is not counted
    // as a second copy.
    if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0 &&
        entry.path().string().find("-wal") == std::string::npos) {
      ++asideFiles;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The old file must be kept byte for byte, so that its contents can still be examined or
      // rescued.
      EXPECT_EQ(kept, garbage);
    }
  }
  EXPECT_EQ(asideFiles, 1);
  store->SetInt("n", 3);
  EXPECT_TRUE(store->Flush());
}

// Another connection that holds the database exclusively (as an open sqlite3 shell with a write in
// exclusive locking mode does) until Release.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    // In exclusive locking mode the lock outlasts the COMMIT and ends when the connection closes.
    // Setting kind to itself is a write that changes no data. The prefs table has to exist
    // already, so a store must have created the file first.
    sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET kind = kind; COMMIT",
                 nullptr, nullptr, nullptr);
  }
  ~ExclusiveHolder() { Release(); }
  void Release() {
    sqlite3_close(db_);
    // The destructor calls Release again; closing a null handle does nothing.
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(SqlitePreferenceStoreTest, LockedFileIsWaitedForAndNeverMovedAside) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  {
    // The block closes this store before the holder opens the file, as its connection could
    // otherwise stand in the way of the exclusive lock.
    auto store = MustOpen(file);
    store->SetString("UserData", R"({"coin": 1269})");
    ASSERT_TRUE(store->Flush());
  }
  ExclusiveHolder holder(file);

  Status status;
  // Starts as true so that the check below proves the call has set it to false.
  bool recovered = true;
  SqlitePreferenceStore::OpenFailure failure{};
  EXPECT_FALSE(SqlitePreferenceStore::OpenOrRecover(file, &status, &recovered, &failure, 300));
  // Busy has to be told apart from damage, because recovery would otherwise rename a good file
  // away and start with an empty store.
  EXPECT_EQ(failure, SqlitePreferenceStore::OpenFailure::Busy);
  EXPECT_FALSE(recovered);
  EXPECT_NE(status.error().find("database is locked"), std::string::npos) << status.error();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
  }

  // A lock let go while the open waits is waited out.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Release();
  });
  auto store = SqlitePreferenceStore::OpenOrRecover(file, &status, &recovered, &failure, 20000);
  // Joining comes before the assertion, which returns from the test on failure; destroying a
  // thread that is still joinable ends the program.
  release.join();
  ASSERT_TRUE(store) << status.error();
  EXPECT_FALSE(recovered);
  EXPECT_EQ(store->GetString("UserData"), R"({"coin": 1269})");
}

TEST(SqlitePreferenceStoreTest, OpenFailsWhereTheFolderCannotBeMade) {
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  Status status;
  EXPECT_FALSE(SqlitePreferenceStore::Open(dir / "file/sub/prefs.db", &status));
  EXPECT_FALSE(status.ok());
}

// A child process sets two keys and flushes in a loop until it is killed. Each flush writes one generation
// number and a large text naming the same generation; the store left behind must open and hold one flushed
// generation, whole.
TEST(SqlitePreferenceStoreTest, KilledWriterLeavesOneWholeFlush) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  // The fixed seed gives the same series of delays in each run, though the point at which a kill
  // lands still varies with the machine.
  std::mt19937 rng(12345);
  // The rounds share one file, so each child continues from the generation, and from any journal,
  // that the killed one before it left.
  for (int round = 0; round < 12; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      // The store is opened after the fork because an SQLite connection must not be carried into a
      // child; the parent's own store is already closed at the end of each round.
      auto store = SqlitePreferenceStore::Open(file);
      // _exit leaves without running the test framework's cleanup in the child, and the codes 3, 4
      // and 5 show in the parent's message which step failed.
      if (!store) _exit(3);
      std::int64_t generation = store->GetInt("generation", 0);
      for (bool signalled = false;;) {
        ++generation;
        store->SetInt("generation", generation);
        // Generation 27 gives 27 % 26 = 1, so 200000 times 'b' followed by "27". The letter
        // repeats after 26 generations, and the number at the end tells those apart.
        store->SetString("payload", std::string(200000, static_cast<char>('a' + generation % 26)) +
                                        std::to_string(generation));
        if (!store->Flush()) _exit(4);
        if (!signalled) {
          // Tell the parent that at least one flush is done, then keep writing until killed.
          if (write(ready[1], "1", 1) != 1) _exit(5);
          signalled = true;
        }
      }
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking for good.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer did not start";
    close(ready[0]);
    // Waits up to 30 ms so that the kill lands at a different point of the write loop in each
    // round.
    usleep(std::uniform_int_distribution<int>(0, 30000)(rng));
    kill(child, SIGKILL);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "writer ended on its own with " << WEXITSTATUS(wstatus);

    Status status;
    auto store = SqlitePreferenceStore::Open(file, &status);
    ASSERT_TRUE(store) << status.error();
    auto generation = store->GetInt("generation");
    auto payload = store->GetString("payload");
    ASSERT_TRUE(generation && payload);
    EXPECT_GE(*generation, 1);
    const std::string expected =
        std::string(200000, static_cast<char>('a' + *generation % 26)) + std::to_string(*generation);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 200000 characters.
    EXPECT_TRUE(*payload == expected) << "payload does not belong to generation " << *generation;
  }
}

TEST(MemoryPreferenceStoreTest, FlushMovesPendingChangesToStoredAllOrNothing) {
  MemoryPreferenceStore store;
  store.SetString("a", "1");
  store.SetInt("b", 2);
  store.FailNextFlushes(1);
  EXPECT_FALSE(store.Flush());
  // None of the changes may be stored after a failed flush, not even the first.
  EXPECT_TRUE(store.Stored().empty());
  EXPECT_TRUE(store.HasPendingChanges());
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(store.Stored().size(), 2u);
  store.DeleteKey("a");
  EXPECT_FALSE(store.HasKey("a"));
  // The deletion shows in the store at once but reaches the stored values only with the next
  // flush.
  EXPECT_EQ(store.Stored().count("a"), 1u);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(store.Stored().count("a"), 0u);
  EXPECT_EQ(store.GetInt("b"), 2);
  EXPECT_FALSE(store.GetString("b").has_value());
  // Flush was called three times, and the failed call is not counted.
  EXPECT_EQ(store.FlushCount(), 2);
}

}  // namespace
}  // namespace croptangle::engine
