// The sound manager's tables, music rules and the one-start-per-frame rule of effects.
#include "shell/services/sound_manager.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/base/logging.h"

namespace croptangle::shell {

// Holds one clip slot per sound key and turns play requests into calls on the sound output.
// LoadSoundList or SetClip fills the slots; a key with an empty slot plays nothing. Music is
// tracked by its current clip and a playing flag, which together decide whether a start, pause or
// resume reaches the output. Effects are filtered by the switch and by the ids started since the
// last EndFrame, so EndFrame has to run each frame or an effect stays silent after its first
// start.
SoundManager::SoundManager(SoundOutput& output, const SoundSwitches& switches)
    : output_(output), switches_(switches) {}

engine::Status SoundManager::LoadSoundList(const std::filesystem::path& soundsJson,
                                           std::vector<std::string>* problems) {
  std::ifstream in(soundsJson);
  if (!in) return engine::Status::Error("cannot open sound list " + soundsJson.string());
  // With exceptions off, a syntax error gives a discarded value instead of a throw, which the next
  // check turns into an error status.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    return engine::Status::Error("sound list " + soundsJson.string() + " is not JSON");
  }
  auto sounds = doc.find("sounds");
  if (sounds == doc.end() || !sounds->is_object()) {
    return engine::Status::Error("sound list " + soundsJson.string() + " has no \"sounds\" object");
  }
  const std::filesystem::path folder = soundsJson.parent_path();
  // Problems of single entries are logged and collected here but do not change the returned
  // status, which is still Ok.
  auto note = [&](std::string text) {
    engine::LogWarn("sound list: {}", text);
    if (problems) problems->push_back(std::move(text));
  };
  for (const auto& [name, entry] : sounds->items()) {
    if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
      note(name + ": no file");
      continue;
    }
    const std::string file = entry["file"].get<std::string>();
    // A file name from the list must stay inside the sound folder.
    const std::filesystem::path rel(file);
    // Both tests are needed: joining an absolute path to the folder would replace the folder, and
    // a ".." part could climb out of it. Even "a/../b" is refused.
    if (rel.is_absolute() || std::any_of(rel.begin(), rel.end(), [](const auto& p) { return p == ".."; })) {
      note(name + ": file outside the sound folder");
      continue;
    }
    // An entry without a kind counts as an effect.
    const bool music = entry.value("kind", std::string()) == "music";
    auto bgm = BgmFromName(name);
    auto sfx = SfxFromName(name);
    // The name must belong to the table of its own kind: kw_ui_click marked as music is skipped.
    // This is only a debug message, not a problem.
    if ((music && !bgm) || (!music && !sfx)) {
      engine::LogDebug("sound list: {} names no {} key", name, music ? "music" : "effect");
      continue;
    }
    auto clip = output_.LoadClip(name, folder / rel, music);
    if (!clip) {
      note(name + ": cannot load " + (folder / rel).string());
      continue;
    }
    if (music) {
      SetClip(*bgm, *clip);
    } else {
      SetClip(*sfx, *clip);
    }
  }
  return engine::Status::Ok();
}

// The key indexes the table directly, so it must be one of the enumerators.
void SoundManager::SetClip(E_BGM key, AudioClip clip) {
  BGMList[static_cast<std::size_t>(key)] = std::move(clip);
}
void SoundManager::SetClip(E_SFX key, AudioClip clip) {
  SFXList[static_cast<std::size_t>(key)] = std::move(clip);
}

std::optional<AudioClip> SoundManager::GetClip(E_BGM key) const {
  // A negative key becomes a huge unsigned number, so the single upper bound covers both ends.
  auto i = static_cast<std::size_t>(key);
  return i < BGMList.size() ? BGMList[i] : std::nullopt;
}
std::optional<AudioClip> SoundManager::GetClip(E_SFX key) const {
  auto i = static_cast<std::size_t>(key);
  return i < SFXList.size() ? SFXList[i] : std::nullopt;
}

void SoundManager::PlayBGM(E_BGM key) {
  if (auto clip = GetClip(key)) PlayBGM(*clip);
}

void SoundManager::PlayBGM(const AudioClip& clip) {
  // Clips compare by id. The same clip while paused does not stop here; it starts again from its
  // beginning, whereas ResumeBGM goes on where it was.
  if (music_ && *music_ == clip && musicPlaying_) return;
  music_ = clip;
  output_.PlayMusic(clip, /*loop=*/true);
  // Music starts even with the switch off, only muted, so that switching it on later needs no new
  // start.
  output_.SetMusicMuted(!switches_.IsBGMOn());
  musicPlaying_ = true;
}

void SoundManager::PauseBGM() {
  if (!music_ || !musicPlaying_) return;
  output_.PauseMusic();
  musicPlaying_ = false;
}

void SoundManager::ResumeBGM() {
  if (!music_ || musicPlaying_) return;
  output_.ResumeMusic();
  musicPlaying_ = true;
}

void SoundManager::RemoveBGM() {
  // The output is stopped even when no music is set; afterwards ResumeBGM has nothing to resume.
  output_.StopMusic();
  music_.reset();
  musicPlaying_ = false;
}

void SoundManager::SetBGMOn(bool isOn) {
  output_.SetMusicMuted(!isOn);
}

void SoundManager::PlaySFX(E_SFX key) {
  if (auto clip = GetClip(key)) PlaySFX(*clip);
}

void SoundManager::PlaySFX(const AudioClip& clip) {
  if (!switches_.IsSFXOn()) return;
  // The clip id is compared, not the key, so two keys sharing a clip also count as one. A repeated
  // start is dropped, not delayed to the next frame.
  if (std::find(startedThisFrame_.begin(), startedThisFrame_.end(), clip.id) != startedThisFrame_.end())
    return;
  startedThisFrame_.push_back(clip.id);
  output_.PlayEffect(clip);
}

}  // namespace croptangle::shell
