// Audio: effects by key play at most once per frame, everything carries on without a device, and while
// paused the music waits where it was and no effect plays.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/audio_player.h"

namespace croptangle::engine {
namespace {

// Runs AudioPlayer on real sound files from the assets folder, with a new player for each case so
// that no state carries over. Counts and keys are read from the player itself, so those checks
// also work with no device open. The pause test asks SDL_mixer directly as well, to compare what
// is playing with what the player reports. EndFrame marks the frame boundary that lets a key play
// again.
const std::filesystem::path kSounds = std::filesystem::path(CROPTANGLE_ASSETS_DIR) / "sounds";

TEST(AudioTest, SameEffectPlaysOncePerFrame) {
  for (bool device : {true, false}) {
    AudioPlayer audio;
    // The result is not checked, because the counts below must hold whether or not a device
    // opened.
    audio.Open(device);  // the dummy driver under CTest, or no device at all
    ASSERT_TRUE(audio.LoadEffect("pop", kSounds / "sk_crt_common_destroy.wav"));
    ASSERT_TRUE(audio.LoadEffect("coin", kSounds / "sfx_gold_tile_get.wav"));
    audio.PlayEffect("pop");
    audio.PlayEffect("pop");
    audio.PlayEffect("coin");
    // Three requests give two starts: the second "pop" falls in the same frame as the first, while
    // "coin" is a different key.
    EXPECT_EQ(audio.EffectsStarted(), 2) << "device " << device;
    audio.EndFrame();
    audio.PlayEffect("pop");
    EXPECT_EQ(audio.EffectsStarted(), 3) << "device " << device;
    audio.SetEffectsMuted(true);
    // Ends the frame in which "pop" played, so the refusal below comes from muting and not from
    // the once-per-frame rule.
    audio.EndFrame();
    EXPECT_FALSE(audio.PlayEffect("pop"));
    EXPECT_EQ(audio.EffectsStarted(), 3);
    EXPECT_FALSE(audio.PlayEffect("no_such_key"));
  }
}

TEST(AudioTest, WithoutADeviceMusicAndEffectsStayQuietButKnown) {
  AudioPlayer audio;
  EXPECT_FALSE(audio.Open(false));
  // The keys in braces load as music, so "kw_bgm" is not also an effect.
  int loaded = audio.LoadFolder(kSounds, {"kw_bgm", "kw_in_amb"});
  EXPECT_GT(loaded, 10);
  EXPECT_TRUE(audio.HasMusic("kw_bgm"));
  EXPECT_FALSE(audio.HasEffect("kw_bgm"));
  EXPECT_TRUE(audio.HasEffect("kw_common_popup_open"));
  audio.PlayMusic("kw_bgm");
  EXPECT_EQ(audio.CurrentMusic(), "kw_bgm");
  audio.StopMusic();
  EXPECT_EQ(audio.CurrentMusic(), "");
  EXPECT_FALSE(audio.LoadEffect("missing", kSounds / "does_not_exist.wav"));
}

TEST(AudioTest, PausedMusicWaitsAndEffectsStopUntilResumed) {
  AudioPlayer audio;
  if (!audio.Open(true)) GTEST_SKIP() << "no audio device, not even the dummy driver";
  ASSERT_TRUE(audio.LoadMusic("bgm", kSounds / "kw_bgm.wav"));
  ASSERT_TRUE(audio.LoadMusic("amb", kSounds / "kw_in_amb.wav"));
  ASSERT_TRUE(audio.LoadEffect("pop", kSounds / "sk_crt_common_destroy.wav"));
  ASSERT_TRUE(audio.PlayMusic("bgm"));
  ASSERT_TRUE(audio.PlayEffect("pop"));
  ASSERT_EQ(Mix_PlayingMusic(), 1);
  ASSERT_GE(Mix_Playing(-1), 1);

  audio.Pause();
  EXPECT_TRUE(audio.Paused());
  EXPECT_EQ(Mix_PausedMusic(), 1) << "the music holds where it is";
  EXPECT_EQ(Mix_Playing(-1), 0) << "effects stop";
  // Without a new frame, the earlier "pop" alone could explain the refusal below.
  audio.EndFrame();
  EXPECT_FALSE(audio.PlayEffect("pop")) << "and none starts while paused";
  EXPECT_EQ(Mix_Playing(-1), 0);
  audio.Pause();  // a second pause changes nothing
  audio.Resume();
  EXPECT_FALSE(audio.Paused());
  EXPECT_EQ(Mix_PausedMusic(), 0);
  // SDL_mixer counts paused music as playing too, so this needs the paused check above to prove
  // the music is running.
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the same music goes on";
  EXPECT_EQ(audio.CurrentMusic(), "bgm");
  audio.EndFrame();
  EXPECT_TRUE(audio.PlayEffect("pop"));

  // Music asked for while paused is not heard before the resume.
  audio.Pause();
  EXPECT_TRUE(audio.PlayMusic("amb"));
  EXPECT_EQ(audio.CurrentMusic(), "amb");
  // Either outcome is silent: not started yet, or started and held.
  EXPECT_TRUE(Mix_PlayingMusic() == 0 || Mix_PausedMusic() == 1);
  audio.Resume();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_PausedMusic(), 0);

  // Music stopped while paused does not come back on resume.
  audio.Pause();
  audio.StopMusic(500);
  audio.Resume();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(audio.CurrentMusic(), "");
}

TEST(AudioTest, WithoutADevicePauseIsKeptAndRefusesEffects) {
  AudioPlayer audio;
  audio.Open(false);
  ASSERT_TRUE(audio.LoadEffect("pop", kSounds / "sk_crt_common_destroy.wav"));
  audio.Pause();
  EXPECT_FALSE(audio.PlayEffect("pop"));
  EXPECT_EQ(audio.EffectsStarted(), 0);
  audio.Resume();
  // No EndFrame since the refused request, so a refusal must not use up the key's one play for the
  // frame.
  audio.PlayEffect("pop");
  EXPECT_EQ(audio.EffectsStarted(), 1);
}

}  // namespace
}  // namespace croptangle::engine
