// The sound manager's rules: switches, one start per effect per frame, music that is not restarted and is
// only muted by its switch, and the sound list of the assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shell_fixture.h"

namespace croptangle::shell {
namespace {

using testing::FrameLoop;

// Gives two effects and two music keys a clip. The recording output logs clip names, so the tests
// compare "click" or "lobby" and not the keys.
class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() {
    loop.sound.SetClip(E_SFX::kw_ui_click, {1, "click"});
    loop.sound.SetClip(E_SFX::sk_crt_common_pick, {2, "pick"});
    loop.sound.SetClip(E_BGM::kw_bgm, {10, "lobby"});
    loop.sound.SetClip(E_BGM::kw_in_amb, {11, "play"});
  }
  FrameLoop loop;
};

TEST_F(SoundManagerTest, SameEffectStartsOncePerFrame) {
  loop.sound.PlaySFX(E_SFX::kw_ui_click);
  loop.sound.PlaySFX(E_SFX::kw_ui_click);
  loop.sound.PlaySFX(E_SFX::sk_crt_common_pick);
  EXPECT_EQ(loop.audio.effects, (std::vector<std::string>{"click", "pick"}));
  // The step ends the sound manager's frame, which allows the click to start again. Within the
  // frame the limit is per key, so the pick was not held back by the click.
  loop.Step();
  loop.sound.PlaySFX(E_SFX::kw_ui_click);
  EXPECT_EQ(loop.audio.effects, (std::vector<std::string>{"click", "pick", "click"}));
}

TEST_F(SoundManagerTest, SwitchesOffMeanNothingPlaysAndKeysWithoutClipAreSilent) {
  // Set directly on the switches, without telling the manager, so the manager has to look at them
  // when a sound is asked for.
  loop.switches.sfxOn = false;
  loop.sound.PlaySFX(E_SFX::kw_ui_click);
  EXPECT_TRUE(loop.audio.effects.empty());
  loop.switches.sfxOn = true;
  loop.sound.PlaySFX(E_SFX::sk_crt_roulette_get_star);  // no clip loaded for it
  EXPECT_TRUE(loop.audio.effects.empty());

  loop.switches.bgmOn = false;
  loop.sound.PlayBGM(E_BGM::kw_bgm);
  EXPECT_TRUE(loop.audio.musicMuted) << "the music starts muted when its switch is off";
}

TEST_F(SoundManagerTest, MusicIsNotRestartedAndTheSwitchOnlyMutesIt) {
  loop.sound.PlayBGM(E_BGM::kw_bgm);
  loop.sound.PlayBGM(E_BGM::kw_bgm);
  loop.sound.SetBGMOn(false);
  loop.sound.SetBGMOn(true);
  // The second PlayBGM adds no entry. The first "unmute" belongs to the start of the music, which
  // also applies the switch; the last two come from switching off and on, with no stop or new
  // start between them.
  EXPECT_EQ(loop.audio.log, (std::vector<std::string>{"music lobby loop", "unmute", "mute", "unmute"}));

  loop.sound.PauseBGM();
  loop.sound.PlayBGM(E_BGM::kw_bgm);  // paused: asking again starts it
  loop.sound.PlayBGM(E_BGM::kw_in_amb);
  loop.sound.RemoveBGM();
  EXPECT_FALSE(loop.sound.CurrentBGM().has_value());
  // Skips the four entries checked above. Each new start is followed by its own "unmute".
  EXPECT_EQ(
      std::vector<std::string>(loop.audio.log.begin() + 4, loop.audio.log.end()),
      (std::vector<std::string>{"pause", "music lobby loop", "unmute", "music play loop", "unmute", "stop"}));
}

TEST(SoundList, LoadsEveryKeyOfTheShippedSounds) {
  // CTest sets the source folder; a run by hand finds it from this file's place.
  const char* env = std::getenv("CROPTANGLE_SOURCE_DIR");
  // Going up three times from this file removes the file name, then shell, then tests, which
  // leaves the source root.
  const std::filesystem::path src =
      env ? std::filesystem::path(env)
          : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  FrameLoop loop;
  std::vector<std::string> problems;
  ASSERT_TRUE(loop.sound.LoadSoundList(src / "assets/sounds/sounds.json", &problems).ok());
  EXPECT_TRUE(problems.empty());
  // Walks the numbers from 0 to the count, so a key added without an entry in the list is reported
  // by its number.
  for (int i = 0; i < kSfxCount; ++i) EXPECT_TRUE(loop.sound.GetClip(static_cast<E_SFX>(i))) << i;
  for (int i = 0; i < kBgmCount; ++i) EXPECT_TRUE(loop.sound.GetClip(static_cast<E_BGM>(i))) << i;
}

TEST(SoundList, RefusesBadListsAndFilesOutsideTheFolder) {
  const auto dir = std::filesystem::temp_directory_path() / "croptangle_sound_list_test";
  std::filesystem::create_directories(dir);
  // One byte is enough, as the recording output checks only that the file exists. Each temporary
  // stream closes at the end of its statement, so the files are complete before they are read.
  std::ofstream(dir / "ok.wav") << "x";
  std::ofstream(dir / "bad.json") << "{ not json";
  std::ofstream(dir / "list.json") << R"({"sounds": {
      "kw_ui_click": {"kind": "effect", "file": "ok.wav"},
      "kw_bgm": {"kind": "music", "file": "../outside.wav"},
      "sk_crt_common_pick": {"kind": "effect", "file": "missing.wav"},
      "not_a_key": {"kind": "effect", "file": "ok.wav"}}})";
  FrameLoop loop;
  EXPECT_FALSE(loop.sound.LoadSoundList(dir / "bad.json").ok());
  EXPECT_FALSE(loop.sound.LoadSoundList(dir / "absent.json").ok());
  std::vector<std::string> problems;
  // A list that cannot be read fails as a whole, while a bad entry only leaves its own key without
  // a clip and the good ones still load.
  ASSERT_TRUE(loop.sound.LoadSoundList(dir / "list.json", &problems).ok());
  EXPECT_TRUE(loop.sound.GetClip(E_SFX::kw_ui_click));
  EXPECT_FALSE(loop.sound.GetClip(E_BGM::kw_bgm));
  EXPECT_FALSE(loop.sound.GetClip(E_SFX::sk_crt_common_pick));
  EXPECT_EQ(problems.size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(SoundKeys, NamesRoundTripAndMatchTheNumbers) {
  for (int i = 0; i < kSfxCount; ++i) {
    auto key = static_cast<E_SFX>(i);
    // An unknown name gives an empty optional, which equals no key, so a missing name fails here
    // too.
    EXPECT_EQ(SfxFromName(SoundKeyName(key)), key) << i;
  }
  EXPECT_EQ(SoundKeyName(E_SFX::sk_crt_roulette_get_star), "sk_crt_roulette_get_star");
  EXPECT_EQ(static_cast<int>(*SfxFromName("kw_common_popup_close")), 17);
  // A music key is not found among the effects.
  EXPECT_FALSE(SfxFromName("kw_bgm"));
}

}  // namespace
}  // namespace croptangle::shell
