// The sound manager's output on the engine's mixer: clips are the mixer's keys.
#pragma once

#include "engine/audio_player.h"
#include "shell/services/sound_output.h"

namespace croptangle::shell {

class EngineSoundOutput : public SoundOutput {
 public:
  explicit EngineSoundOutput(engine::AudioPlayer& audio) : audio_(audio) {}

  std::optional<AudioClip> LoadClip(const std::string& name, const std::filesystem::path& file,
                                    bool music) override {
    const bool ok = music ? audio_.LoadMusic(name, file) : audio_.LoadEffect(name, file);
    // Without a device the mixer keeps nothing; the clip still stands so the rules run the same.
    if (!ok && audio_.DeviceOpen()) return std::nullopt;
    return AudioClip{nextId_++, name};
  }
  void PlayMusic(const AudioClip& clip, bool loop) override {
    audio_.StopMusic();
    audio_.PlayMusic(clip.name, loop);
    current_ = clip.name;
  }
  void StopMusic() override {
    audio_.StopMusic();
    current_.clear();
  }
  // The mixer has no pause: pausing stops the loop and resuming starts it again from its beginning.
  void PauseMusic() override { audio_.StopMusic(); }
  void ResumeMusic() override {
    if (!current_.empty()) audio_.PlayMusic(current_, true);
  }
  void SetMusicMuted(bool muted) override { audio_.SetMusicMuted(muted); }
  void PlayEffect(const AudioClip& clip) override { audio_.PlayEffect(clip.name); }

 private:
  engine::AudioPlayer& audio_;
  std::string current_;
  int nextId_ = 1;
};

}  // namespace croptangle::shell
