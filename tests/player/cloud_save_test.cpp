// The cloud save's steps over a saved-games service: the description, sign-in first, the slot opened once
// and forgotten after each write or read, an empty slot that cannot be loaded, and the local folder's copy.
#include "player/cloud_save.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace croptangle::player {
namespace {

namespace fs = std::filesystem;

// The local folder, behind a sign-in the test decides.
class SignInService final : public ISavedGameService {
 public:
  explicit SignInService(fs::path folder) : folder_(std::move(folder)) {}
  bool IsSignedIn() const override { return signedIn; }
  void SignIn(std::function<void(bool)> done) override {
    ++signIns;
    signedIn = allowSignIn;
    done(signedIn);
  }
  void SignOut() override { signedIn = false; }
  void Open(const std::string& slot, DataSource s, ConflictResolution r,
            std::function<void(std::optional<SavedGameMetadata>)> done) override {
    ++opens;
    lastRule = r;
    folder_.Open(slot, s, r, std::move(done));
  }
  void Write(const SavedGameMetadata& slot, const std::string& d, const std::string& b, long long p,
             std::function<void(std::optional<SavedGameMetadata>)> done) override {
    folder_.Write(slot, d, b, p, std::move(done));
  }
  void Read(const SavedGameMetadata& slot, std::function<void(std::optional<std::string>)> done) override {
    folder_.Read(slot, std::move(done));
  }
  bool signedIn = false, allowSignIn = true;
  int signIns = 0, opens = 0;
  std::optional<ConflictResolution> lastRule;

 private:
  LocalFolderSavedGames folder_;
};

class CloudSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("croptangle-cloud-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(CloudSaveDescriptionTest, DateThenCoinsAndStarsSeparatedByATab) {
  EXPECT_EQ(CloudSaveDescription({2026, 12, 5, 9, 7, 3}, 1234, 56), "Date : 12/05/2026 09:07:03\nCoin : 1234\tStar : 56");
}

TEST_F(CloudSaveTest, SaveSignsInOpensWritesAndForgetsTheSlot) {
  SignInService service(dir);
  GooglePlayManager cloud(service);
  bool saved = false, loaded = false, failed = false;
  // Never written: opening works, loading fails (nothing was ever saved).
  cloud.OpenSave([] {}, [] {});
  EXPECT_EQ(service.signIns, 1);
  EXPECT_EQ(service.lastRule, ConflictResolution::UseLongestPlaytime);
  ASSERT_TRUE(cloud.loadedData);
  cloud.LoadGame([&](const std::string&) { loaded = true; }, [&] { failed = true; });
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(failed);
  cloud.SaveGame("{\"record\":1}", "Date : x", 7, [&](const SavedGameMetadata& m) { saved = m.description == "Date : x"; },
                 [] {});
  EXPECT_TRUE(saved);
  EXPECT_FALSE(cloud.loadedData);  // forgotten: the load button does nothing until the slot is opened again
  std::string text;
  cloud.LoadGame([&](const std::string& t) { text = t; }, [] {});
  EXPECT_EQ(text, "{\"record\":1}");  // LoadGame opens it again itself
  EXPECT_EQ(service.opens, 2);
  // Another manager (another device) on the same folder reads the same copy.
  SignInService other(dir);
  GooglePlayManager second(other);
  second.OpenSave([] {}, [] {});
  ASSERT_TRUE(second.loadedData);
  EXPECT_EQ(second.loadedData->description, "Date : x");
}

TEST_F(CloudSaveTest, RefusedSignInFailsWithoutOpening) {
  SignInService service(dir);
  service.allowSignIn = false;
  GooglePlayManager cloud(service);
  int fails = 0;
  cloud.OpenSave([] { FAIL(); }, [&] { ++fails; });
  cloud.SaveGame("x", "d", 0, [](const SavedGameMetadata&) { FAIL(); }, [&] { ++fails; });
  EXPECT_EQ(fails, 2);
  EXPECT_EQ(service.opens, 0);
}

}  // namespace
}  // namespace croptangle::player
