// The first-load scene's controller: waits for the network check, builds the data indexes in their fixed
// order, reports the start, asks for newer tables, checks the version rules and then opens the lobby, or
// level 1 for a player who has cleared nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/scheduler.h"
#include "engine/base/task.h"
#include "shell/flow/update_check.h"
#include "shell/services/popup_manager.h"

namespace croptangle::shell {

// The reachability verifier's statuses.
enum class NetStatus { Offline = 0, PendingVerification = 1, Error = 2, Mismatch = 3, NetVerified = 4 };

// Everything the sequence calls outward, one call per step, so that the order is fixed in one place. The
// application serves it from its managers.
class FirstLoadSteps {
 public:
  virtual ~FirstLoadSteps() = default;
  virtual NetStatus CurrentNetStatus() const = 0;
  virtual void InitOption() = 0;
  virtual void InitMapDataList() = 0;
  virtual void InitGameData() = 0;
  virtual void InitLocalizing() = 0;
  virtual void InitAdOptionValue() = 0;
  virtual void SetFirstOwnData() = 0;
  virtual void InitFarms() = 0;
  virtual void InitStarBoxes() = 0;
  virtual void SendAppEventAppStart() = 0;
  virtual void ReportFunnelAppLaunched() = 0;
  virtual void SaveSpecData() = 0;
  // The "spec" request; its answer is applied whenever it arrives.
  virtual void RequestSpecData() = 0;
  // The version rules of the last "intro/check" answer; none when it has not arrived.
  virtual std::optional<std::vector<MobileVersionRule>> MobileVersions() const = 0;
  virtual std::string AppVersion() const = 0;
  virtual int NextLevel() const = 0;
  // Level 1 at betting level 1; loads the game scene.
  virtual void StartStage(int level, int bettingLevel) = 0;
  virtual void GoToLobbyScene() = 0;
  virtual void OpenStorePage() = 0;
  virtual void QuitApplication() = 0;
  // The key's text in the player's language once the texts are set up; none without a text table.
  virtual std::optional<std::string> LocalizedText(std::string_view key) const {
    (void)key;
    return std::nullopt;
  }
};

class SceneFirstLoad {
 public:
  static constexpr double kDotSeconds = 0.15;

  SceneFirstLoad(engine::Scheduler& scheduler, PopupManager& popups, FirstLoadSteps& steps);
  ~SceneFirstLoad();

  // Starts the sequence (when the scene starts).
  void Start();

  // Cycles the progress label through the text and the text with one, two and three dots.
  void SetLoadingText(std::string msg);
  const std::string& ProgressText() const { return textProgress; }

  enum class Stage { WaitingForNetwork, Initialising, UpdateQuestion, Leaving, Done };
  Stage CurrentStage() const { return stage_; }

 private:
  engine::Task Sequence();
  engine::Task ProgressDots(std::string msg);
  void GoToLobby();
  void AskUpdate(const UpdateRequirement& update);

  engine::Scheduler& scheduler_;
  PopupManager& popups_;
  FirstLoadSteps& steps_;
  std::string textProgress;
  engine::Scheduler::Id progressAnimation_ = 0;
  Stage stage_ = Stage::WaitingForNetwork;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
