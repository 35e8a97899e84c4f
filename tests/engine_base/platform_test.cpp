// Tests of the data folder, configuration, device identity, file and JSON helpers, and log redaction.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "engine/base/config.h"
#include "engine/base/data_folder.h"
#include "engine/base/device_identity.h"
#include "engine/base/file_util.h"
#include "engine/base/instance_lock.h"
#include "engine/base/json_util.h"
#include "engine/base/logging.h"
#include "engine_base/log_capture.h"
#include "engine_base/temp_dir.h"

namespace croptangle::engine {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Runs the file, configuration, identity, logging and lock helpers against temporary folders and
// environments built from maps instead of the user's own. The usual path is to prepare files or
// variables, call a helper that reports through a Status and an output argument, and check both,
// including that a failed call leaves the output as it was. Logging is state of the whole process,
// so tests that read messages keep a LogCapture alive while they log. The lock test forks, because
// it needs a second process that can be killed.
TEST(DataFolderTest, LocationFollowsExplicitThenXdgThenHome) {
  struct Case {
    std::optional<fs::path> explicitDir;
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  // An explicit folder is taken as it stands, while the other two sources get a croptangle part
  // appended. A relative or empty XDG_DATA_HOME counts as unset, so "relative/dir" with
  // HOME=/home/u gives /home/u/.local/share/croptangle. With no source at all there is no
  // location.
  const Case cases[] = {
      {fs::path("/tmp/explicit"),
       {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
       fs::path("/tmp/explicit")},
      {std::nullopt, {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, fs::path("/xdg/croptangle")},
      {std::nullopt,
       {{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/home/u"}},
       fs::path("/home/u/.local/share/croptangle")},
      {std::nullopt,
       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
       fs::path("/home/u/.local/share/croptangle")},
      {std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataFolder::Locate(c.explicitDir, Environment::FromMap(c.env)), c.expected);
  }
}

TEST(DataFolderTest, OpenCreatesTheFolderAndRefusesWhatIsInTheWay) {
  TempDir dir;
  DataFolder folder;
  ASSERT_TRUE(
      DataFolder::Open(std::nullopt, Environment::FromMap({{"XDG_DATA_HOME", dir.path().string()}}), folder)
          .ok());
  EXPECT_TRUE(fs::is_directory(dir / "croptangle"));
  EXPECT_EQ(folder.File("device_id"), dir / "croptangle/device_id");
  fs::path cache;
  ASSERT_TRUE(folder.Subfolder("CrossPromotion", cache).ok());
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_FALSE(folder.Subfolder("../outside", cache).ok());

  std::ofstream(dir / "plainfile") << "x";
  // A regular file stands where the folder should be, and the error has to name it so that the
  // user can find it.
  Status s = DataFolder::Open(dir / "plainfile", Environment::FromMap({}), folder);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("plainfile"), std::string::npos);
  // Without an explicit folder, XDG_DATA_HOME or HOME, opening fails; it does not fall back to the
  // working directory.
  EXPECT_FALSE(DataFolder::Open(std::nullopt, Environment::FromMap({}), folder).ok());
}

TEST(FileUtilTest, SafeChildPathKeepsNamesInside) {
  const fs::path root = "/data";
  struct Case {
    const char* name;
    bool ok;
  };
  // What counts is where the path ends up: "a/../../x" goes down one level and up two, from
  // /data/a to /, and so lands outside the root.
  for (auto c : {Case{"a.png", true}, Case{"sub/b.png", true}, Case{"./c", true}, Case{"", false},
                 Case{"../x", false}, Case{"a/../../x", false}, Case{"/etc/passwd", false}}) {
    EXPECT_EQ(SafeChildPath(root, c.name).has_value(), c.ok) << c.name;
  }
  // The length of 3 keeps the zero byte and the b in the view. Without it the literal would end at
  // "a" and test an ordinary name.
  EXPECT_FALSE(SafeChildPath(root, std::string_view("a\0b", 3)).has_value());
  EXPECT_EQ(SafeChildPath(root, "sub/./b"), fs::path("/data/sub/b"));
}

TEST(FileUtilTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
  TempDir dir;
  // The folder deep does not exist yet, so the first write has to create it as well.
  const auto file = dir / "deep/state.json";
  ASSERT_TRUE(WriteFileAtomically(file, "first").ok());
  ASSERT_TRUE(WriteFileAtomically(file, "second").ok());
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text).ok());
  EXPECT_EQ(text, "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "deep")) ++entries;
  // A temporary file left by either write would raise this count above 1.
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(ReadWholeFile(dir / "missing", text).ok());
  // The failed read of the missing file did not clear the text from the earlier read.
  EXPECT_EQ(text, "second");
  std::ofstream(dir / "blocker") << "x";
  EXPECT_FALSE(WriteFileAtomically(dir / "blocker/inner", "x").ok());
}

TEST(JsonUtilTest, ParseErrorsNameTheInput) {
  nlohmann::json j = 5;
  // The text breaks off after the colon, so parsing fails, and j must keep the 5 it had before.
  Status s = ParseJson("{\"a\": ", "level table", j);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("level table"), std::string::npos);
  EXPECT_EQ(j, 5);  // left as it was
  TempDir dir;
  ASSERT_TRUE(WriteJsonFile(dir / "x.json", {{"k", {1, 2}}}).ok());
  ASSERT_TRUE(ReadJsonFile(dir / "x.json", j).ok());
  EXPECT_EQ(j["k"][1], 2);
}

// Gives each test its own configuration root; passing dir as XDG_CONFIG_HOME makes
// croptangle/config.json below it the default file.
class ConfigTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the text is flushed and the file closed when the statement ends,
  // before a later Load reads it.
  void Write(const std::string& text) { std::ofstream(dir / "croptangle/config.json") << text; }
  // An ofstream does not create folders, so without this step Write would fail silently.
  void SetUp() override { fs::create_directories(dir / "croptangle"); }
  TempDir dir;
};

TEST_F(ConfigTest, FileValuesWithEnvironmentOverridesAndTypedGetters) {
  Write(R"({"server": {"baseUrl": "http://127.0.0.1:8080", "timeout": 7}, "ads.enabled": true,
            "ratio": 0.5, "name": "file"})");
  // Variable names are in capitals with underscores, yet CROPTANGLE_SERVER_BASEURL must still
  // override the mixed-case key server.baseUrl. OTHER_NAME lacks the prefix and must not become a
  // key.
  auto env = Environment::FromMap({{"XDG_CONFIG_HOME", dir.path().string()},
                                   {"CROPTANGLE_SERVER_BASEURL", "http://127.0.0.1:9999"},
                                   {"CROPTANGLE_RETRIES", "3"},
                                   {"OTHER_NAME", "ignored"}});
  Config config;
  ASSERT_TRUE(Config::Load(std::nullopt, env, config).ok());
  EXPECT_EQ(config.FilePath(), dir / "croptangle/config.json");
  EXPECT_EQ(config.GetString("server.baseUrl"), "http://127.0.0.1:9999");  // the variable wins
  // The dotted name reaches into the nested server object, while ads.enabled below is a single key
  // with a dot in its name; both are read the same way.
  EXPECT_EQ(config.GetInt("server.timeout", 0), 7);
  // The variable holds the text "3", which is converted to a number. Text such as "file" cannot
  // be, and gives the fallback further down.
  EXPECT_EQ(config.GetInt("retries", 0), 3);
  EXPECT_TRUE(config.GetBool("ads.enabled", false));
  EXPECT_DOUBLE_EQ(config.GetDouble("ratio", 0), 0.5);
  EXPECT_EQ(config.GetString("absent", "default"), "default");
  // A value of the wrong kind gives the fallback.
  EXPECT_EQ(config.GetInt("name", 42), 42);
  EXPECT_FALSE(config.GetBool("name", false));
  EXPECT_DOUBLE_EQ(config.GetDouble("server.baseUrl", 1.5), 1.5);
  EXPECT_FALSE(config.Has("other.name"));
}

TEST_F(ConfigTest, MissingDefaultFileIsFineButBrokenOrMissingExplicitFilesAreNot) {
  auto env = Environment::FromMap({{"XDG_CONFIG_HOME", (dir / "nowhere").string()}});
  Config config;
  config.Set("kept", "yes");
  EXPECT_TRUE(Config::Load(std::nullopt, env, config).ok());
  // A successful load replaces the former contents even when there is no default file, so the key
  // set earlier is gone.
  EXPECT_FALSE(config.Has("kept"));

  config.Set("kept", "yes");
  // The second text is valid JSON but an array; the top level of a configuration has to be an
  // object.
  for (const char* text : {"{not json", "[1, 2]"}) {
    std::ofstream(dir / "bad.json") << text;
    Status s = Config::Load(dir / "bad.json", env, config);
    EXPECT_FALSE(s.ok()) << text;
    EXPECT_NE(s.error().find("bad.json"), std::string::npos) << s.error();
    EXPECT_TRUE(config.Has("kept"));  // left unchanged
  }
  EXPECT_FALSE(Config::Load(dir / "missing.json", env, config).ok());
}

TEST_F(ConfigTest, SecretValuesAreMaskedInTheLog) {
  testing::LogCapture capture;
  Write(R"({"collector": {"token": "tok-123456789"}, "plain": "visible-value"})");
  Config config;
  ASSERT_TRUE(
      Config::Load(std::nullopt, Environment::FromMap({{"XDG_CONFIG_HOME", dir.path().string()}}), config)
          .ok());
  // The token is passed as a plain string, so the caller does nothing to hide it and the log
  // itself has to recognise the value. Redacted on the next line is the other way, where the
  // caller marks the value, and it prints a different mark.
  LogWarn("posting with {} and {}", config.GetString("collector.token"), config.GetString("plain"));
  LogWarn("explicit {}", Redacted{"hunter22"});
  ClearLogSecrets();
  EXPECT_FALSE(capture.Contains("tok-123456789"));
  EXPECT_TRUE(capture.Contains("posting with *** and visible-value"));
  EXPECT_TRUE(capture.Contains("explicit <redacted>"));
}

TEST(LoggingTest, LevelFiltersMessages) {
  testing::LogCapture capture;
  // This has to come after the capture is made, because its constructor initialises logging at
  // Debug and would overwrite the level.
  SetLogLevel(LogLevel::Warn);
  LogInfo("quiet info");
  LogWarn("loud warning");
  LogError("loud error");
  EXPECT_FALSE(capture.Contains("quiet info"));
  EXPECT_TRUE(capture.Contains("loud warning"));
  EXPECT_TRUE(capture.Contains("loud error"));
  EXPECT_FALSE(LogEnabled(LogLevel::Debug));
}

TEST(DeviceIdentityTest, IdsAreMadeOnceAndKept) {
  TempDir dir;
  DataFolder folder(dir.path());
  auto env = Environment::FromMap({{"LANG", "ja_JP.UTF-8"}});
  DeviceInfo first, second;
  ASSERT_TRUE(LoadDeviceInfo(folder, env, first).ok());
  // The second load has to find what the first one stored in the folder, or the ids would differ.
  ASSERT_TRUE(LoadDeviceInfo(folder, env, second).ok());
  EXPECT_TRUE(IsUuid(first.deviceId));
  EXPECT_EQ(first.deviceId, second.deviceId);
  EXPECT_EQ(first.advertisingId, second.advertisingId);
  EXPECT_NE(first.deviceId, first.advertisingId);
  EXPECT_EQ(first.systemLanguage, "ja");
  EXPECT_EQ(first.appVersion, CROPTANGLE_VERSION);
  EXPECT_FALSE(first.osDescription.empty());
  EXPECT_FALSE(first.model.empty());

  // Contents that are not a UUID are replaced by a new id and do not make the load fail.
  std::ofstream(dir / "device_id") << "garbage";
  DeviceInfo third;
  ASSERT_TRUE(LoadDeviceInfo(folder, env, third).ok());
  EXPECT_TRUE(IsUuid(third.deviceId));
  EXPECT_NE(third.deviceId, first.deviceId);
}

TEST(DeviceIdentityTest, AFolderInPlaceOfTheIdFileGivesAClearMessageAndAnIdentityForThisRun) {
  TempDir dir;
  DataFolder folder(dir.path());
  // The inner folder keeps device_id from being empty, so a plain remove could not clear it out of
  // the way; the load has to succeed with it in place.
  std::filesystem::create_directories(dir / "device_id" / "inside");
  testing::LogCapture log;
  DeviceInfo info;
  ASSERT_TRUE(LoadDeviceInfo(folder, Environment::FromMap({}), info).ok());
  EXPECT_TRUE(IsUuid(info.deviceId));
  EXPECT_TRUE(log.Contains("device_id: it is a folder; this run uses a new identity that is not kept"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "device_id" / "inside"));
  std::string text;
  const Status read = ReadWholeFile(dir / "device_id", text);
  EXPECT_FALSE(read.ok());
  EXPECT_NE(read.error().find("it is a folder"), std::string::npos);
}

TEST(InstanceLockTest, OneHolderAtATimeAndAKilledHolderNeverBlocks) {
  TempDir dir;
  // The child sends one byte through this pipe after its attempt to lock, so the parent's read
  // waits for the outcome and the two processes cannot race.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    const char ok = InstanceLock::Acquire(dir.path(), lock) == InstanceLock::Outcome::Held ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
    // The child stays here holding the lock until it is killed. If it left this branch, it would
    // run the rest of the test as a second copy.
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  InstanceLock second;
  Status status;
  EXPECT_EQ(InstanceLock::Acquire(dir.path(), second, &status), InstanceLock::Outcome::InUse);
  EXPECT_FALSE(second.Held());
  EXPECT_NE(status.error().find("is in use by another copy of the game (process " + std::to_string(child) + ")"),
            std::string::npos)
      << status.error();

  kill(child, SIGKILL);
  // Waits until the child has really ended, since kill only sends the signal and the lock could
  // still be held when the next Acquire runs.
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(std::filesystem::exists(dir / kInstanceLockFileName));  // the killed holder's file stays
  // The file is still there, so it is not the file's existence that marks the folder as in use.
  InstanceLock mine;
  EXPECT_EQ(InstanceLock::Acquire(dir.path(), mine), InstanceLock::Outcome::Held);
  InstanceLock again;  // a second open in this process is refused too
  EXPECT_EQ(InstanceLock::Acquire(dir.path(), again), InstanceLock::Outcome::InUse);
  // Assigning an empty lock releases the one held; without this the next Acquire would again
  // report InUse.
  mine = InstanceLock();
  EXPECT_EQ(InstanceLock::Acquire(dir.path(), again), InstanceLock::Outcome::Held);
}

TEST(DeviceIdentityTest, UuidsAreWellFormedAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = NewUuid();
    ASSERT_TRUE(IsUuid(id)) << id;
    // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group, the version, and
    // index 19 the first of the fourth, whose top bits give the variant.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  // The length of 36 is right, but the hyphens are missing.
  EXPECT_FALSE(IsUuid("0123456789abcdef0123456789abcdef0123"));
}

TEST(DeviceIdentityTest, LanguageComesFromLcAllThenLcMessagesThenLang) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* language;
  };
  // The first variable with a value decides, and an empty LC_ALL is passed over as if unset. The
  // language is the part before the underscore, so "ko_KR.UTF-8" gives "ko"; the C and POSIX
  // locales name no language and give an empty string.
  const Case cases[] = {
      {{{"LC_ALL", "ko_KR.UTF-8"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "en_US"}}, "ko"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "en_US"}}, "ja"},
      {{{"LANG", "en_GB.UTF-8"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LC_ALL", "POSIX"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemLanguage(Environment::FromMap(c.env)), c.language);
}

}  // namespace
}  // namespace croptangle::engine
