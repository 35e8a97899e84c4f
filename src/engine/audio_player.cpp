// AudioPlayer over SDL2_mixer.
#include "engine/audio_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/logging.h"

namespace croptangle::engine {

// Loads sounds by key and plays them through SDL2_mixer, or keeps the same bookkeeping silently
// when no device is open. Open comes before loading, because a sound loaded without a device is
// stored as a null pointer and stays inaudible until it is loaded again. Effects pass a mute,
// pause and once-per-frame gate on their way to a free channel. Music has one current key; a
// request made while paused is parked in pending_, and Resume starts it.
AudioPlayer::~AudioPlayer() {
  // Playback stops before the sounds are freed, and the sounds are freed before the mixer that
  // owns the device closes. Without a device the maps hold only null pointers.
  if (open_) {
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
  }
  for (auto& [k, c] : effects_) Mix_FreeChunk(c);
  for (auto& [k, m] : music_) Mix_FreeMusic(m);
  if (open_) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool AudioPlayer::Open(bool enabled) {
  if (open_ || !enabled) return open_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarn("no audio ({}); the game carries on without sound", SDL_GetError());
    return false;
  }
  // The steps from here on are undone in reverse order if the device does not open, so a later
  // Open starts afresh.
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    LogWarn("could not open the audio device ({}); the game carries on without sound", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(24);
  // Set before the two volume calls, which reach the mixer only when open_ is true. The channels
  // must exist by then too, as Mix_Volume(-1, ...) sets those already allocated. Volumes chosen
  // before Open take effect this way.
  open_ = true;
  SetEffectVolume(effectVolume_);
  SetMusicVolume(musicVolume_);
  return true;
}

int AudioPlayer::LoadFolder(const std::filesystem::path& folder, const std::set<std::string>& musicKeys) {
  std::error_code ec;
  int loaded = 0;
  // With the error code given, a folder that cannot be opened yields an empty loop and is reported
  // below.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // The comparison is case-sensitive: "a.WAV" is skipped.
    if (ext != ".wav" && ext != ".ogg") continue;
    std::string key = entry.path().stem().string();
    bool ok = musicKeys.contains(key) ? LoadMusic(key, entry.path()) : LoadEffect(key, entry.path());
    if (ok) ++loaded;
  }
  if (ec) LogWarn("could not read the sound folder {}: {}", folder.string(), ec.message());
  return loaded;
}

bool AudioPlayer::LoadEffect(std::string key, const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file)) {
    LogWarn("sound effect {} missing: {}", key, file.string());
    return false;
  }
  if (!open_) {
    // Without a device nothing is decoded, but the key is known so that callers behave the same.
    effects_.emplace(std::move(key), nullptr);
    return true;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
  if (!chunk) {
    LogWarn("could not load sound effect {}: {}", file.string(), Mix_GetError());
    return false;
  }
  // A key loaded again replaces its old chunk, which is freed here because the map owns it.
  if (auto it = effects_.find(key); it != effects_.end()) {
    if (it->second) Mix_FreeChunk(it->second);
    it->second = chunk;
  } else {
    effects_.emplace(std::move(key), chunk);
  }
  return true;
}

bool AudioPlayer::LoadMusic(std::string key, const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file)) {
    LogWarn("music {} missing: {}", key, file.string());
    return false;
  }
  if (!open_) {
    music_.emplace(std::move(key), nullptr);
    return true;
  }
  Mix_Music* m = Mix_LoadMUS(file.string().c_str());
  if (!m) {
    LogWarn("could not load music {}: {}", file.string(), Mix_GetError());
    return false;
  }
  if (auto it = music_.find(key); it != music_.end()) {
    // A parked request may point at the music about to be freed, so it is moved to the new one
    // first; otherwise Resume would start a dangling pointer.
    if (pending_.music && pending_.music == it->second) pending_.music = m;
    if (it->second) Mix_FreeMusic(it->second);
    it->second = m;
  } else {
    music_.emplace(std::move(key), m);
  }
  return true;
}

bool AudioPlayer::PlayEffect(std::string_view key) {
  auto it = effects_.find(key);
  if (it == effects_.end()) {
    LogDebug("no sound effect named {}", key);
    return false;
  }
  if (effectsMuted_ || paused_ || playedThisFrame_.contains(key)) return false;
  // The key is marked and counted before the device check, so a silent run gives the same
  // EffectsStarted figure as an audible one, although the call returns false.
  playedThisFrame_.emplace(key);
  ++effectsStarted_;
  if (!open_ || !it->second) return false;
  return Mix_PlayChannel(-1, it->second, 0) >= 0;
}

bool AudioPlayer::PlayMusic(std::string_view key, bool loop, int fadeInMs) {
  auto it = music_.find(key);
  if (it == music_.end()) {
    LogDebug("no music named {}", key);
    return false;
  }
  if (currentMusic_ == key) return true;
  // Recorded before the device check, so CurrentMusic follows the requests in silent runs too.
  currentMusic_ = std::string(key);
  if (!open_ || !it->second) return false;
  const int loops = loop ? -1 : 1;
  if (paused_) {
    // The music paused before goes; this one waits for Resume rather than being heard for a moment.
    Mix_HaltMusic();
    pending_ = {it->second, loops, fadeInMs};
    return true;
  }
  return StartMusic(it->second, loops, fadeInMs);
}

bool AudioPlayer::StartMusic(Mix_Music* music, int loops, int fadeInMs) {
  int rc = fadeInMs > 0 ? Mix_FadeInMusic(music, loops, fadeInMs) : Mix_PlayMusic(music, loops);
  // A mute set before Open never reached the mixer, since SetMusicMuted acts only on an open
  // device and Open skips the music volume while muted. Setting 0 at each start covers that case.
  if (musicMuted_) Mix_VolumeMusic(0);
  if (rc != 0) LogWarn("could not play music: {}", Mix_GetError());
  return rc == 0;
}

void AudioPlayer::StopMusic(int fadeOutMs) {
  currentMusic_.clear();
  // Without this, Resume would start music that was stopped during the pause.
  pending_ = {};
  if (!open_) return;
  // Paused music is not being mixed, so a fade would not progress; it is halted at once.
  if (fadeOutMs > 0 && !paused_) {
    Mix_FadeOutMusic(fadeOutMs);
  } else {
    Mix_HaltMusic();
  }
}

void AudioPlayer::Pause() {
  if (paused_) return;
  paused_ = true;
  if (!open_) return;
  Mix_PauseMusic();
  Mix_HaltChannel(-1);
}

void AudioPlayer::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (!open_) return;
  if (pending_.music) {
    // Emptied as it is taken, so the next Pause and Resume continue this music and do not restart
    // it. PlayMusic already halted the older music, so there is nothing else to resume.
    const PendingMusic start = std::exchange(pending_, {});
    StartMusic(start.music, start.loops, start.fadeInMs);
    return;
  }
  Mix_ResumeMusic();
}

void AudioPlayer::SetEffectVolume(float volume) {
  effectVolume_ = std::clamp(volume, 0.0f, 1.0f);
  // The mixer counts from 0 to 128: a volume of 0.5 becomes 64.
  if (open_) Mix_Volume(-1, static_cast<int>(std::lround(effectVolume_ * MIX_MAX_VOLUME)));
}

void AudioPlayer::SetMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
  // While muted only the stored value changes; SetMusicMuted(false) applies it later.
  if (open_ && !musicMuted_) Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

void AudioPlayer::SetMusicMuted(bool muted) {
  musicMuted_ = muted;
  if (open_) Mix_VolumeMusic(muted ? 0 : static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

}  // namespace croptangle::engine
