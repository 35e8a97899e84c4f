// Audio: effects by key play at most once per frame, and everything carries on without a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/audio_player.h"

namespace croptangle::engine {
namespace {

const std::filesystem::path kSounds = std::filesystem::path(CROPTANGLE_ASSETS_DIR) / "sounds";

TEST(AudioTest, SameEffectPlaysOncePerFrame) {
  for (bool device : {true, false}) {
    AudioPlayer audio;
    audio.Open(device);  // the dummy driver under CTest, or no device at all
    ASSERT_TRUE(audio.LoadEffect("pop", kSounds / "sk_crt_common_destroy.wav"));
    ASSERT_TRUE(audio.LoadEffect("coin", kSounds / "sfx_gold_tile_get.wav"));
    audio.PlayEffect("pop");
    audio.PlayEffect("pop");
    audio.PlayEffect("coin");
    EXPECT_EQ(audio.EffectsStarted(), 2) << "device " << device;
    audio.EndFrame();
    audio.PlayEffect("pop");
    EXPECT_EQ(audio.EffectsStarted(), 3) << "device " << device;
    audio.SetEffectsMuted(true);
    audio.EndFrame();
    EXPECT_FALSE(audio.PlayEffect("pop"));
    EXPECT_EQ(audio.EffectsStarted(), 3);
    EXPECT_FALSE(audio.PlayEffect("no_such_key"));
  }
}

TEST(AudioTest, WithoutADeviceMusicAndEffectsStayQuietButKnown) {
  AudioPlayer audio;
  EXPECT_FALSE(audio.Open(false));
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

}  // namespace
}  // namespace croptangle::engine
