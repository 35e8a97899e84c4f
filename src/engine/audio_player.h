// Music loops and one-shot effects by key over SDL2_mixer. When the audio device cannot be opened the player
// carries on silently: every call still works and does nothing audible. While paused (the application
// suspended) nothing plays: music waits where it was, effects are stopped and refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

typedef struct _Mix_Music Mix_Music;
struct Mix_Chunk;

namespace croptangle::engine {

class AudioPlayer {
 public:
  AudioPlayer() = default;
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the device; false (and silent from then on) when there is none. `enabled` false stays silent on
  // purpose (headless runs).
  bool Open(bool enabled = true);
  bool DeviceOpen() const { return open_; }

  // Loads every .wav and .ogg of `folder`, each under its file name without extension; the names in
  // `musicKeys` load as music, the rest as effects. Returns how many loaded.
  int LoadFolder(const std::filesystem::path& folder, const std::set<std::string>& musicKeys);
  bool LoadEffect(std::string key, const std::filesystem::path& file);
  bool LoadMusic(std::string key, const std::filesystem::path& file);
  bool HasEffect(std::string_view key) const { return effects_.contains(std::string(key)); }
  bool HasMusic(std::string_view key) const { return music_.contains(std::string(key)); }

  // Plays an effect once; the same key asked twice within one frame plays once. False when it did not
  // play (unknown key, muted, paused, already played this frame, no device).
  bool PlayEffect(std::string_view key);
  // Starts a music loop (a no-op when that key is already playing). While paused the music becomes the
  // current one and starts on Resume.
  bool PlayMusic(std::string_view key, bool loop = true, int fadeInMs = 0);
  void StopMusic(int fadeOutMs = 0);
  const std::string& CurrentMusic() const { return currentMusic_; }

  // Pauses the music where it is and stops every effect; effects asked for meanwhile do not play.
  void Pause();
  // The music goes on from where it paused (or starts, when it was asked for while paused).
  void Resume();
  bool Paused() const { return paused_; }

  void SetEffectVolume(float volume);  // 0..1
  void SetMusicVolume(float volume);
  float EffectVolume() const { return effectVolume_; }
  float MusicVolume() const { return musicVolume_; }
  void SetEffectsMuted(bool muted) { effectsMuted_ = muted; }
  void SetMusicMuted(bool muted);

  // Called once per frame by the engine: effects may play again.
  void EndFrame() { playedThisFrame_.clear(); }
  // Effects that actually started since construction (silent ones are counted when the device is closed too).
  std::int64_t EffectsStarted() const { return effectsStarted_; }

 private:
  bool StartMusic(Mix_Music* music, int loops, int fadeInMs);

  bool open_ = false;
  std::map<std::string, Mix_Chunk*, std::less<>> effects_;
  std::map<std::string, Mix_Music*, std::less<>> music_;
  std::set<std::string, std::less<>> playedThisFrame_;
  std::string currentMusic_;
  float effectVolume_ = 1;
  float musicVolume_ = 1;
  bool effectsMuted_ = false;
  bool musicMuted_ = false;
  bool paused_ = false;
  // Music asked for while paused, started on Resume.
  struct PendingMusic {
    Mix_Music* music = nullptr;
    int loops = -1;
    int fadeInMs = 0;
  } pending_;
  std::int64_t effectsStarted_ = 0;
};

}  // namespace croptangle::engine
