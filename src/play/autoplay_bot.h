// AutoplayBot: plays levels through the real game screen as a player would: it taps tiles at their screen
// positions, uses items when the tray runs full, and presses the popups' buttons; in the lobby it starts the
// next level. One JSON line per finished level:
//   {"level":..,"result":"clear"|"fail"|"giveup","stars":..,"reward":..,"coin":..}
// (`coin` is the player's purse after the level). Optionally writes a frame every few seconds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/base/lifetime.h"
#include "engine/engine.h"
#include "player/player_data_manager.h"
#include "puzzle/tile_pos.h"
#include "shell/services/popup_manager.h"

namespace croptangle::play {

class GameManager;

struct AutoplayConfig {
  int levels = 0;                  // levels to finish; 0: no autoplay
  std::filesystem::path shotsDir;  // empty: no frames
  double shotEverySeconds = 0;     // 0 with a folder: one frame per second
};

class AutoplayBot {
 public:
  // Seconds without a game screen after which the bot starts the next level itself, even while a lobby
  // starts the levels.
  static constexpr double kLobbyWatchdogSeconds = 30;
  struct Seams {
    // In the lobby: start this level (the level-start popup of the lobby replaces this; until then
    // PlayerDataManager.StartStage directly).
    std::function<bool(int level)> startLevel;
    // Whether the screens are between two scenes (the bot waits).
    std::function<bool()> busy;
    // One finished level's line; default: stdout.
    std::function<void(const std::string&)> output;
    // After the last level; default: the engine quits.
    std::function<void()> finished;
  };

  AutoplayBot(engine::Engine& engine, shell::PopupManager& popups, player::PlayerDataManager& player,
              AutoplayConfig config, Seams seams);
  ~AutoplayBot();

  int FinishedLevels() const { return finished_; }
  bool Done() const { return finished_ >= config_.levels; }

  // The process-wide request made on the command line; the first game screen starts the bot.
  static void Configure(AutoplayConfig config);
  static const AutoplayConfig& Configured() { return configured_; }
  // Called by each game screen: starts the configured bot once (null while none is configured).
  static AutoplayBot* StartConfigured(engine::Engine& engine, shell::PopupManager& popups,
                                      player::PlayerDataManager& player);

  // While a lobby starts the levels between two plays (its own autoplay taps the ball and the start button),
  // the bot's fallback start through PlayerDataManager.StartStage stays off, so that a level is never started
  // twice or in the middle of the lobby's result sequence.
  static void SetLobbyStartsLevels(bool on) { lobbyStartsLevels_ = on; }
  static bool LobbyStartsLevels() { return lobbyStartsLevels_; }

  // The tile the bot would take now, or none (exposed for tests of its choices).
  static std::optional<puzzle::TilePos> ChooseTile(const GameManager& game);

 private:
  void Frame(double dt);
  bool HandlePopup();
  bool PlayMove(GameManager& game);
  bool UseRescueItem(GameManager& game);
  void Tap(engine::Vec2 at);
  void StartNext(int level);
  void Report(int level, const char* result, int stars, int reward);
  void Shot();

  engine::Engine& engine_;
  shell::PopupManager& popups_;
  player::PlayerDataManager& player_;
  AutoplayConfig config_;
  Seams seams_;
  engine::Lifetime alive_;
  double cooldown_ = 1.0;
  double lobbyWait_ = 0;
  double lobbyTime_ = 0;  // since the last game screen ended
  double shotClock_ = 0;
  int shotIndex_ = 0;
  int finished_ = 0;
  int revivesThisLevel_ = 0;
  int reportedLevel_ = -1;
  const void* reportedPopup_ = nullptr;
  double popupAge_ = 0;
  const void* lastPopup_ = nullptr;

  static inline AutoplayConfig configured_;
  static inline std::unique_ptr<AutoplayBot> running_;
  static inline bool lobbyStartsLevels_ = false;
};

}  // namespace croptangle::play
