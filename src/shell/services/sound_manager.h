// The sound manager: background music and effects by key, honouring the player's music and effect
// switches, and never starting the same effect twice in one frame.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "engine/base/status.h"
#include "shell/services/sound_keys.h"
#include "shell/services/sound_output.h"

namespace croptangle::shell {

// Where the switches are read: the player record's settings in the game.
class SoundSwitches {
 public:
  virtual ~SoundSwitches() = default;
  virtual bool IsBGMOn() const = 0;
  virtual bool IsSFXOn() const = 0;
};

// Two plain flags; the default before the player record is there, and for tests.
class PlainSoundSwitches : public SoundSwitches {
 public:
  bool IsBGMOn() const override { return bgmOn; }
  bool IsSFXOn() const override { return sfxOn; }
  bool bgmOn = true;
  bool sfxOn = true;
};

class SoundManager {
 public:
  // Neither is owned; both must outlive the manager.
  SoundManager(SoundOutput& output, const SoundSwitches& switches);

  // Fills the music and effect tables from a sound list (assets/sounds/sounds.json): every key of the list
  // whose clip loads. Members naming no known key are skipped; a file that is missing or not a sound list
  // is an error and leaves the tables as they were. A clip that fails to load is left out and named in
  // the returned list of problems.
  engine::Status LoadSoundList(const std::filesystem::path& soundsJson,
                               std::vector<std::string>* problems = nullptr);
  void SetClip(E_BGM key, AudioClip clip);
  void SetClip(E_SFX key, AudioClip clip);
  std::optional<AudioClip> GetClip(E_BGM key) const;
  std::optional<AudioClip> GetClip(E_SFX key) const;

  void PlayBGM(E_BGM key);
  // Nothing when `clip` is already the music and playing; otherwise it becomes the music, looping, muted
  // when the music switch is off.
  void PlayBGM(const AudioClip& clip);
  void PauseBGM();
  void ResumeBGM();
  // Stops the music and forgets its clip.
  void RemoveBGM();
  // Mutes or unmutes the music without stopping it.
  void SetBGMOn(bool isOn);

  void PlaySFX(E_SFX key);
  // Plays once when the effect switch is on and the clip has not been started in this frame.
  void PlaySFX(const AudioClip& clip);

  // Runs after every frame's updates: the next frame may start each effect again.
  void EndFrame() { startedThisFrame_.clear(); }

  const std::optional<AudioClip>& CurrentBGM() const { return music_; }
  bool IsBGMPlaying() const { return music_.has_value() && musicPlaying_; }

 private:
  SoundOutput& output_;
  const SoundSwitches& switches_;
  std::array<std::optional<AudioClip>, kBgmCount> BGMList;
  std::array<std::optional<AudioClip>, kSfxCount> SFXList;
  std::optional<AudioClip> music_;
  bool musicPlaying_ = false;
  std::vector<int> startedThisFrame_;
};

}  // namespace croptangle::shell
