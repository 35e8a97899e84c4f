// The cloud save's slot steps over the local folder service: the description text, the conflict rule, a
// copy saved from one record and loaded into another, and the slot closing after each save or load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/cloud_save.h"
#include "player/player_fixture.h"

namespace croptangle::player {
namespace {

// The text, hex and conflict functions are checked directly, then GooglePlayManager is driven over
// a folder service on disk. Several managers sharing one service act as separate runs or devices
// competing for the same slot. Results are captured in local variables and read right after the
// call, so the tests rely on the callbacks running before SaveGame, OpenSave or LoadGame returns.
// Loading needs an open slot, while a save opens the slot itself if none is open.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // the path stays empty if no folder could be made.
    std::string pattern = (std::filesystem::temp_directory_path() / "croptangle-cloud-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

TEST(CloudSaveText, DescriptionHasDateLineThenCoinTabStar) {
  EXPECT_EQ(SaveDescription({2026, 3, 7, 9, 5, 2}, 1234, 56), "Date : 2026-03-07 09:05:02\nCoin : 1234\tStar : 56");
}

TEST(CloudSaveText, HexRoundTripAndRefusals) {
  const std::string bytes("{\"a\":\"\xed\x95\x9c\"}\0\xff", 12);
  EXPECT_EQ(HexDecode(HexEncode(bytes)), bytes);
  // One text for each way to fail: an odd number of digits, no hex digit at all, and a bad second
  // digit after a good first one.
  for (const char* bad : {"abc", "zz", "0g"}) EXPECT_FALSE(HexDecode(bad)) << bad;
}

// Equal play times, 150 against 150, go to the incoming copy. Under UseMostRecentlySaved the
// incoming copy wins even with 100 seconds against 200, so play time plays no part there.
TEST(CloudSaveConflict, RuleKeepsTheRightCopy) {
  struct Case {
    ConflictResolutionStrategy rule;
    double stored, incoming;
    bool incomingWins;
  } cases[] = {
      {ConflictResolutionStrategy::UseLongestPlaytime, 100, 200, true},
      {ConflictResolutionStrategy::UseLongestPlaytime, 200, 100, false},
      {ConflictResolutionStrategy::UseLongestPlaytime, 150, 150, true},
      {ConflictResolutionStrategy::UseMostRecentlySaved, 200, 100, true},
  };
  for (const Case& c : cases) {
    SavedGameMetadata stored{"UserData", "s", c.stored, 3}, incoming{"UserData", "i", c.incoming, 0};
    EXPECT_EQ(IncomingCopyWins(c.rule, stored, incoming), c.incomingWins) << c.stored << " vs " << c.incoming;
  }
  EXPECT_EQ(ParseConflictStrategy("UseLongestPlaytime"), ConflictResolutionStrategy::UseLongestPlaytime);
  // An unknown rule name gives an empty result instead of falling back to a default rule.
  EXPECT_FALSE(ParseConflictStrategy("UseWhatever"));
}

// A service whose sign-in answers as told, over the local folder's slots; it records the order of calls.
class SignInService final : public ISavedGamesService {
 public:
  explicit SignInService(std::filesystem::path folder) : slots_(std::move(folder)) {}
  bool IsSignedIn() const override { return signedIn; }
  // The state is set before done runs, so a callback that asks IsSignedIn already sees the answer.
  // A refusal also leaves the service signed out.
  void SignIn(std::function<void(bool)> done) override {
    calls += "signin ";
    signedIn = acceptSignIn;
    done(acceptSignIn);
  }
  void SignOut() override { signedIn = false; }
  void Open(const std::string& name, DataSource source, ConflictResolutionStrategy strategy,
            std::function<void(std::optional<SavedGameMetadata>)> done) override {
    calls += "open ";
    slots_.Open(name, source, strategy, std::move(done));
  }
  void Write(const SavedGameMetadata& opened, const std::string& description, double played, std::string data,
             std::function<void(std::optional<SavedGameMetadata>)> done) override {
    calls += "write ";
    slots_.Write(opened, description, played, std::move(data), std::move(done));
  }
  void Read(const SavedGameMetadata& opened, std::function<void(std::optional<std::string>)> done) override {
    calls += "read ";
    slots_.Read(opened, std::move(done));
  }
  bool signedIn = false;
  bool acceptSignIn = true;
  // Each logged name ends with a space, and so must the expected strings. IsSignedIn and SignOut
  // leave no entry.
  std::string calls;

 private:
  LocalFolderSavedGames slots_;
};

// The service starts signed out, so the save has to sign in first. When that is refused, the log
// stops at "signin ": the slot is neither opened nor written.
TEST(CloudSaveSteps, SaveSignsInAndOpensFirstAndARefusedSignInFails) {
  struct Case {
    bool accept;
    const char* calls;
    bool saved;
  } cases[] = {{true, "signin open write ", true}, {false, "signin ", false}};
  for (const Case& c : cases) {
    // The flag becomes part of the name, "-1" or "-0", so the two cases never share a slot file.
    const auto folder = std::filesystem::temp_directory_path() / ("croptangle-cloud-steps-" + std::to_string(c.accept));
    SignInService service(folder);
    service.acceptSignIn = c.accept;
    GooglePlayManager gp(service);
    bool saved = false, failed = false;
    // Success counts only if the description comes back unchanged in the written metadata.
    gp.SaveGame("{}", "Date : x", [&](const SavedGameMetadata& m) { saved = m.description == "Date : x"; },
                [&] { failed = true; });
    EXPECT_EQ(service.calls, c.calls);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(failed, !c.saved);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
}

class CloudSaveFolder : public testing::PlayerFixture {
 protected:
  // Saves `data` with `played` seconds through a fresh manager; the written metadata, none on failure.
  std::optional<SavedGameMetadata> Save(GooglePlayManager& gp, const std::string& data, double played) {
    // The value is captured by copy because the function stays in the manager after Save has
    // returned.
    gp.playedSeconds = [played] { return played; };
    std::optional<SavedGameMetadata> written;
    bool failed = false;
    gp.SaveGame(data, "desc", [&](const SavedGameMetadata& m) { written = m; }, [&] { failed = true; });
    // Exactly one of the two callbacks must have run; both or neither fails the check.
    EXPECT_NE(written.has_value(), failed);
    return written;
  }
  // Opens the slot anew each time, since a finished load closes it. Without a loaded text the
  // result is empty.
  std::optional<std::string> Load(GooglePlayManager& gp) {
    std::optional<std::string> text;
    gp.OpenSave([] {}, [] {});
    gp.LoadGame([&](const std::string& t) { text = t; }, [] {});
    return text;
  }

  // Must stay above the service, whose initializer reads the folder's path; it is also destroyed
  // after the service.
  TempFolder folder;
  LocalFolderSavedGames service{folder.path / "SavedGames"};
};

TEST_F(CloudSaveFolder, CopyFromOneRecordRestoresCoinsItemsAndProgressInAnother) {
  PlayerDataManager& source = Launch();
  source.MutableData().commonData.coin = 4321;
  source.MutableData().commonData.itemCount_hint = 9;
  source.SetClearStar(1, 3);
  source.SetClearStar(2, 2);
  GooglePlayManager gp(service);
  ASSERT_TRUE(Save(gp, source.GetUserDataString(), 60));
  EXPECT_FALSE(gp.loadedData());  // a completed save closes the slot

  // Another device: its own store and record.
  engine::MemoryPreferenceStore otherStore;
  PlayerDataManager::Services s;
  s.store = &otherStore;
  s.clock = &clock;
  s.design = &design;
  PlayerDataManager other(s);
  // Taken before the change, so that the backup can be compared with the exact text of the
  // replaced record.
  const std::string before = other.GetUserDataString();
  GooglePlayManager otherGp(service);
  auto text = Load(otherGp);
  ASSERT_TRUE(text);
  ASSERT_TRUE(other.ChageGameData(*text));
  EXPECT_EQ(other.GetCoinAmount(), 4321);
  EXPECT_EQ(other.Data().commonData.itemCount_hint, 9);
  EXPECT_EQ(other.GetClearStar(1), 3);
  EXPECT_EQ(other.GetClearStar(2), 2);
  // Kept on the device, the replaced record under the backup key.
  EXPECT_NE(otherStore.GetString(PlayerDataManager::kUserDataKey)->find("4321"), std::string::npos);
  EXPECT_EQ(otherStore.GetString(PlayerDataManager::kRestoreBackupKey), before);
  // A load closes the slot just as a save does.
  EXPECT_FALSE(otherGp.loadedData());
}

TEST_F(CloudSaveFolder, NeverWrittenSlotCannotBeLoadedAndLoadWaitsForReopening) {
  GooglePlayManager gp(service);
  bool opened = false, failed = false;
  // Opening a slot that was never written succeeds and gives an empty description; it is the load
  // that reports failure.
  gp.OpenSave([&] { opened = true; }, [] {});
  ASSERT_TRUE(opened);
  ASSERT_TRUE(gp.loadedData());
  EXPECT_EQ(gp.loadedData()->description, "");
  gp.LoadGame([](const std::string&) { FAIL() << "nothing was saved"; }, [&] { failed = true; });
  EXPECT_TRUE(failed);
  ASSERT_TRUE(Save(gp, "{}", 1));
  EXPECT_EQ(Load(gp), "{}");
}

// The second and third managers both hold v1's slot when v2 is written with 500 seconds. The
// third's write with 300 is then refused. After both reopen on v2, v3 is written with 600, and the
// second's stale write with 900 beats it.
TEST_F(CloudSaveFolder, StaleWriteKeepsTheLongerPlayTime) {
  GooglePlayManager first(service), second(service), third(service);
  ASSERT_TRUE(Save(first, "v1", 100));
  // Two runs open the same version; the first to write wins, the stale one only with more play time.
  int opened = 0;
  second.OpenSave([&] { ++opened; }, [] {});
  third.OpenSave([&] { ++opened; }, [] {});
  ASSERT_EQ(opened, 2);
  // SaveGame has to write through the slot opened above; opening it again here would remove the
  // staleness being tested.
  ASSERT_TRUE(Save(second, "v2", 500));
  EXPECT_FALSE(Save(third, "stale-short", 300));
  EXPECT_EQ(Load(first), "v2");
  third.OpenSave([] {}, [] {});
  second.OpenSave([] {}, [] {});
  ASSERT_TRUE(Save(third, "v3", 600));
  auto stale = Save(second, "stale-long", 900);
  ASSERT_TRUE(stale);
  // Four writes were accepted, v1, v2, v3 and this one; the refused write did not raise the
  // version.
  EXPECT_EQ(stale->version, 4);
  EXPECT_EQ(Load(first), "stale-long");
}

TEST_F(CloudSaveFolder, UnreadableSlotFileFailsTheOpening) {
  std::filesystem::create_directories(folder.path / "SavedGames");
  // The closing brace is missing, so the text is not valid JSON. The temporary stream closes at
  // the end of the statement, so the file is complete before the slot is opened.
  std::ofstream(folder.path / "SavedGames" / "UserData.json") << "{\"data\": \"xyz\"";
  GooglePlayManager gp(service);
  bool failed = false;
  gp.OpenSave([] { FAIL(); }, [&] { failed = true; });
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace croptangle::player
