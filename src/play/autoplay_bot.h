// AutoplayBot: plays levels through the real game screen as a player would: it plans its takes from what
// the screen shows, uses owned items when the tray runs short, buys one only when the tray is about to fail
// and the purse keeps the next entry fee, and presses the popups' buttons; in the lobby it starts the next
// level. One JSON line per finished level:
//   {"level":..,"result":"clear"|"fail"|"giveup","stars":..,"reward":..,"coin":..,"gameSeconds":..}
// (`coin` is the player's purse after the level, `gameSeconds` the engine clock since the start; a level
// failed again and again gives a line each time), and one line when the run has to end early:
//   {"autoplay":"stopped","reason":"..","level":..,"price":..,"coin":..,"finished":..}
// Optionally writes a frame every few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/lifetime.h"
#include "engine/engine.h"
#include "player/player_data_manager.h"
#include "puzzle/game_item_type.h"
#include "puzzle/game_settings.h"
#include "puzzle/tile_pos.h"
#include "shell/services/popup_manager.h"

namespace croptangle::play {

class GameManager;

// What a player sees of a play: the board's tiles (a covered pile tile shows its back, so its picture is
// unknown), the tray (tiles still flying in included) and the stock-over row.
struct BotView {
  struct Tile {
    puzzle::TilePos pos;
    int group = 0;
    bool faceShown = true;
    bool takeable = false;
  };
  std::vector<Tile> board;
  std::vector<int> tray;
  std::vector<int> row;
  int capacity = puzzle::GameSettings::gameOverStockCount;
  int goldGroup = 0;  // 0 or less: none
};

// The take the bot plans next, with what its look-ahead found.
struct BotTake {
  bool fromRow = false;
  puzzle::TilePos pos;        // a board take
  int rowIndex = -1;          // a row take
  bool completesSet = false;  // the best line empties a set from the tray before the tray fills
  bool doomed = false;        // every line within the look-ahead fills the tray
};

struct AutoplayConfig {
  int levels = 0;                  // levels to finish; 0: no autoplay
  std::filesystem::path shotsDir;  // empty: no frames
  double shotEverySeconds = 0;     // 0 with a folder: one frame per second
  // Requests sent whose answers have not been handled yet (unset: none). After its last level the bot
  // quits only once none is left, so that the last reports reach the server however fast frames run.
  std::function<int()> pendingRequests;
};

class AutoplayBot {
 public:
  // Seconds without a game screen after which the bot starts the next level itself, even while a lobby
  // starts the levels.
  static constexpr double kLobbyWatchdogSeconds = 30;
  // Wall-clock seconds the bot waits, after its last level, for answers still on their way before it quits.
  static constexpr double kAnswerWaitSeconds = 15;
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
  // What the screen of `game` shows, and the take planned on it (none when nothing can be taken). The plan
  // looks a few takes ahead over the tiles whose pictures are shown; hidden pictures are never guessed.
  static BotView ViewOf(const GameManager& game);
  static std::optional<BotTake> PlanTake(const BotView& view);

  // The coins the purse keeps when the bot buys: the entry fee at betting level 1 (a free ticket counted) of
  // the next level to play and of the one after it, whichever is higher, so that a failed level can be
  // retried and a cleared one followed.
  static int EntryReserve(const player::PlayerDataManager& player);
  // Whether an item of `type` may be bought at `price` now: it is not owned and the purse keeps `reserve`.
  static bool MayBuy(const player::PlayerDataManager& player, puzzle::GameItemType type, int price,
                     int reserve);

  // Ends the run early with its one "stopped" line (the running bot's output, else standard output), e.g.
  // when the purse cannot pay the next entry fee. `price` is -1 when the level cannot be played at all.
  static void ReportStopped(int level, int price, int coin, std::string_view reason);

 private:
  void Frame(double dt);
  bool HandlePopup();
  bool PlayMove(GameManager& game);
  bool UseRescueItem(GameManager& game, bool mayBuy);
  void Tap(engine::Vec2 at);
  void StartNext(int level);
  void Report(int level, const char* result, int stars, int reward);
  void Stopped(int level, int price, int coin, std::string_view reason);
  static std::string StoppedLine(int level, int price, int coin, std::string_view reason, int finished);
  void Shot();

  engine::Engine& engine_;
  shell::PopupManager& popups_;
  player::PlayerDataManager& player_;
  AutoplayConfig config_;
  Seams seams_;
  engine::Lifetime alive_;
  double cooldown_ = 1.0;
  std::optional<std::chrono::steady_clock::time_point> answersDeadline_;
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
