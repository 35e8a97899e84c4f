// Shared test fixtures of the shell tests: a frame loop on a fixed step, a recording sound output and a
// popup that records the hooks the manager calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/scheduler.h"
#include "engine/base/tween.h"
#include "shell/services/popup.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::shell::testing {

class RecordingSoundOutput : public SoundOutput {
 public:
  std::optional<AudioClip> LoadClip(const std::string& name, const std::filesystem::path& file,
                                    bool) override {
    if (failLoad || !std::filesystem::exists(file)) return std::nullopt;
    return AudioClip{nextId++, name};
  }
  void PlayMusic(const AudioClip& clip, bool loop) override {
    log.push_back("music " + clip.name + (loop ? " loop" : ""));
  }
  void StopMusic() override { log.push_back("stop"); }
  void PauseMusic() override { log.push_back("pause"); }
  void ResumeMusic() override { log.push_back("resume"); }
  void SetMusicMuted(bool muted) override {
    musicMuted = muted;
    log.push_back(muted ? "mute" : "unmute");
  }
  void PlayEffect(const AudioClip& clip) override { effects.push_back(clip.name); }

  std::vector<std::string> log;
  std::vector<std::string> effects;
  bool musicMuted = false;
  bool failLoad = false;
  int nextId = 1;
};

// A popup that writes each hook into a shared journal as "<name>:<hook>".
class JournalPopup : public Popup {
 public:
  JournalPopup(std::string name, std::vector<std::string>* journal)
      : name_(std::move(name)), journal_(journal) {}
  void OnCreate() override { Note("create"); }
  void OnPopupOpen() override { Note("open"); }
  void OnPopupShow() override {
    Note("show");
    Popup::OnPopupShow();
  }
  void OnOpenAnimationStart() override { Note("openAnimStart"); }
  void OnOpenAnimationEnd() override { Note("openAnimEnd"); }
  void OnCloseAnimationEnd() override { Note("closeAnimEnd"); }

 private:
  void Note(const char* hook) { journal_->push_back(name_ + ":" + hook); }
  std::string name_;
  std::vector<std::string>* journal_;
};

// Clock, scheduler, tweens and sound stepped together at 60 frames a second.
struct FrameLoop {
  engine::Clock clock{[] { return 0.0; }};
  engine::Scheduler scheduler{clock};
  engine::TweenManager tweens{clock};
  RecordingSoundOutput audio;
  PlainSoundSwitches switches;
  SoundManager sound{audio, switches};

  void Step(double dt = 1.0 / 60.0) {
    clock.Step(dt);
    scheduler.Update();
    tweens.Update();
    sound.EndFrame();
  }
  void Run(double seconds, double dt = 1.0 / 60.0) {
    for (double t = 0; t < seconds - 1e-9; t += dt) Step(dt);
  }
};

}  // namespace croptangle::shell::testing
