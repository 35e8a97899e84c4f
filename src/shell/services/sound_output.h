// The seam between the sound manager and the audio device: one music channel and one-shot effects, played
// from clips loaded once. The engine's mixer serves it in the game; tests use a recording fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace croptangle::shell {

// A loaded clip, compared by id. An output hands out ids of its own.
struct AudioClip {
  int id = -1;
  std::string name;
  bool operator==(const AudioClip& o) const { return id == o.id; }
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // Loads a sound file; none when it cannot be read. An output without a device still loads (and later
  // plays nothing), so that the game runs the same without sound.
  virtual std::optional<AudioClip> LoadClip(const std::string& name, const std::filesystem::path& file,
                                            bool music) = 0;

  // Replaces the music with `clip`, from its start.
  virtual void PlayMusic(const AudioClip& clip, bool loop) = 0;
  virtual void StopMusic() = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  // Muting keeps the music running, so unmuting goes on where it is.
  virtual void SetMusicMuted(bool muted) = 0;
  virtual void PlayEffect(const AudioClip& clip) = 0;
};

// Plays nothing; used when no audio device could be opened and as the default of tests.
class SilentSoundOutput : public SoundOutput {
 public:
  std::optional<AudioClip> LoadClip(const std::string& name, const std::filesystem::path&, bool) override {
    return AudioClip{nextId_++, name};
  }
  void PlayMusic(const AudioClip&, bool) override {}
  void StopMusic() override {}
  void PauseMusic() override {}
  void ResumeMusic() override {}
  void SetMusicMuted(bool) override {}
  void PlayEffect(const AudioClip&) override {}

 private:
  int nextId_ = 1;
};

}  // namespace croptangle::shell
