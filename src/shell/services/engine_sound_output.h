// The sound manager's output on the engine's mixer: clips are the mixer's keys, decoded at their first use.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "engine/audio_player.h"
#include "shell/services/sound_output.h"

namespace croptangle::shell {

class EngineSoundOutput : public SoundOutput {
 public:
  explicit EngineSoundOutput(engine::AudioPlayer& audio) : audio_(audio) {}

  // Only notes the file: decoding every sound at start-up delayed the first frame, so each clip is decoded
  // when it first plays. A file that is missing is refused here already.
  std::optional<AudioClip> LoadClip(const std::string& name, const std::filesystem::path& file,
                                    bool music) override {
    std::error_code ec;
    // Without a device the mixer keeps nothing; the clip still stands so the rules run the same.
    if (!std::filesystem::is_regular_file(file, ec) && audio_.DeviceOpen()) return std::nullopt;
    pending_[name] = Pending{file, music};
    return AudioClip{nextId_++, name};
  }
  void PlayMusic(const AudioClip& clip, bool loop) override {
    Decode(clip.name);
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
  void PlayEffect(const AudioClip& clip) override {
    Decode(clip.name);
    audio_.PlayEffect(clip.name);
  }

 private:
  struct Pending {
    std::filesystem::path file;
    bool music = false;
  };
  // Decodes a clip noted by LoadClip once; a clip that fails to decode stays silent (the mixer logs why).
  void Decode(const std::string& name) {
    auto it = pending_.find(name);
    if (it == pending_.end()) return;
    if (it->second.music) {
      audio_.LoadMusic(name, it->second.file);
    } else {
      audio_.LoadEffect(name, it->second.file);
    }
    pending_.erase(it);
  }

  engine::AudioPlayer& audio_;
  std::string current_;
  std::map<std::string, Pending> pending_;
  int nextId_ = 1;
};

}  // namespace croptangle::shell
