// The autoplay bot: tile choice, rescue items, popup buttons, the lobby hand-over, result lines and frames.
#include "play/autoplay_bot.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "engine/base/logging.h"
#include "play/game_item_button.h"
#include "play/game_manager.h"
#include "play/play_popups.h"
#include "puzzle/game_item_factory.h"
#include "puzzle/game_settings.h"

namespace croptangle::play {

using puzzle::GameItemType;
using puzzle::TilePos;
using shell::E_Popup;

namespace {

struct Candidate {
  bool fromRow = false;
  TilePos pos;
  int rowIndex = -1;
  int score = 0;
  bool safe = false;
};

// Every takeable board tile and every row tile, scored: completing a set first, then a set in sight that
// the free slots can hold, then the tile that opens the most of the board.
std::vector<Candidate> Score(const GameManager& game) {
  const auto& core = game.Core();
  std::map<int, int> inTray, avail;
  for (const auto& e : core.GetStockedTiles()) ++inTray[e.group()];
  for (const auto& p : core.GetRemoveAblePosList()) ++avail[core.GetTileData(p).group];
  for (const auto& e : core.GetTableOverTileDatas()) ++avail[e.group()];
  const int free = puzzle::GameSettings::gameOverStockCount - core.GetStockedTileCount();
  std::vector<Candidate> out;
  auto rate = [&](Candidate c, int group, int opens) {
    const int after = inTray[group] + 1;
    const int need = 3 - after;
    if (need <= 0) {
      c.score = 10000;
      c.safe = true;
    } else if (avail[group] - 1 >= need && free - 1 >= need) {
      c.score = 5000 - need * 1000 + opens;
      c.safe = true;
    } else {
      c.score = 1000 + inTray[group] * 200 + opens;
    }
    out.push_back(c);
  };
  for (const auto& p : core.GetRemoveAblePosList()) {
    Candidate c;
    c.pos = p;
    rate(c, core.GetTileData(p).group, p.floor * 20 + p.stack * 30);
  }
  const auto& row = core.GetTableOverTileDatas();
  for (int i = 0; i < static_cast<int>(row.size()); ++i) {
    Candidate c;
    c.fromRow = true;
    c.rowIndex = i;
    rate(c, row[static_cast<std::size_t>(i)].group(), 50);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return out;
}

}  // namespace

void AutoplayBot::Configure(AutoplayConfig config) {
  configured_ = std::move(config);
}

AutoplayBot* AutoplayBot::StartConfigured(engine::Engine& engine, shell::PopupManager& popups,
                                          player::PlayerDataManager& player) {
  if (configured_.levels <= 0) return nullptr;
  if (!running_) {
    Seams seams;
    seams.startLevel = [&player](int level) { return player.StartStage(level, 1); };
    running_ = std::make_unique<AutoplayBot>(engine, popups, player, configured_, std::move(seams));
  }
  return running_.get();
}

AutoplayBot::AutoplayBot(engine::Engine& engine, shell::PopupManager& popups,
                         player::PlayerDataManager& player, AutoplayConfig config, Seams seams)
    : engine_(engine),
      popups_(popups),
      player_(player),
      config_(std::move(config)),
      seams_(std::move(seams)) {
  if (!config_.shotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config_.shotsDir, ec);
    if (ec) engine::LogWarn("autoplay: cannot make {}: {}", config_.shotsDir.string(), ec.message());
  }
  if (config_.shotEverySeconds <= 0) config_.shotEverySeconds = 1;
  engine_.GetScheduler().EveryFrame([this](double dt) { Frame(dt); }, alive_.Ref(),
                                    engine::TimeKind::Unscaled);
}

AutoplayBot::~AutoplayBot() {
  alive_.End();
}

std::optional<TilePos> AutoplayBot::ChooseTile(const GameManager& game) {
  for (const auto& c : Score(game)) {
    if (!c.fromRow) return c.pos;
  }
  return std::nullopt;
}

void AutoplayBot::Tap(engine::Vec2 at) {
  engine_.InjectTap(at);
}

void AutoplayBot::Shot() {
  if (config_.shotsDir.empty() || engine_.Frame() < 2) return;
  char name[32];
  std::snprintf(name, sizeof name, "shot_%05d.png", shotIndex_++);
  if (auto s = engine_.SaveScreenshot(config_.shotsDir / name); !s)
    engine::LogWarn("autoplay: {}", s.error());
}

void AutoplayBot::Report(int level, const char* result, int stars, int reward) {
  if (reportedLevel_ == level && reportedPopup_ == popups_.GetCurrentPopup()) return;
  reportedLevel_ = level;
  reportedPopup_ = popups_.GetCurrentPopup();
  char line[256];
  std::snprintf(line, sizeof line, R"({"level":%d,"result":"%s","stars":%d,"reward":%d,"coin":%d})", level,
                result, stars, reward, player_.GetCoinAmount());
  if (seams_.output) {
    seams_.output(line);
  } else {
    std::cout << line << std::endl;
  }
  ++finished_;
  revivesThisLevel_ = 0;
}

void AutoplayBot::Frame(double dt) {
  shotClock_ += dt;
  if (shotClock_ >= config_.shotEverySeconds) {
    shotClock_ = 0;
    Shot();
  }
  if (Done()) {
    if (cooldown_ > 0) {
      cooldown_ -= dt;
      return;
    }
    if (seams_.finished) {
      auto fn = std::move(seams_.finished);
      seams_.finished = {};
      fn();
    } else {
      engine_.Quit();
    }
    return;
  }
  const void* top = popups_.GetCurrentPopup();
  if (top != lastPopup_) {
    lastPopup_ = top;
    popupAge_ = 0;
  } else {
    popupAge_ += dt;
  }
  lobbyTime_ = GameManager::Instance() ? 0 : lobbyTime_ + dt;
  cooldown_ -= dt;
  if (cooldown_ > 0) return;
  if (seams_.busy && seams_.busy()) return;
  if (lobbyStartsLevels_ && lobbyTime_ > kLobbyWatchdogSeconds && seams_.startLevel) {
    // The lobby's own autoplay has started nothing for a long while: a stuck lobby must not stall the run.
    lobbyTime_ = 0;
    const int next = std::max(1, player_.GetNextLevel());
    engine::LogWarn("autoplay: the lobby started no level for {} s; starting level {} directly",
                    kLobbyWatchdogSeconds, next);
    StartNext(next);
    return;
  }
  if (popups_.GetOpendPopupCount() > 0) {
    lobbyWait_ = 0;
    if (HandlePopup()) cooldown_ = 0.25;
    return;
  }
  if (GameManager* game = GameManager::Instance()) {
    lobbyWait_ = 0;
    if (PlayMove(*game)) cooldown_ = 0.18;
    return;
  }
  lobbyWait_ += dt;
  if (lobbyWait_ > 1.0 && seams_.startLevel && !lobbyStartsLevels_) {
    lobbyWait_ = 0;
    StartNext(std::max(1, player_.GetNextLevel()));
  }
}

void AutoplayBot::StartNext(int next) {
  cooldown_ = 1.0;
  if (!seams_.startLevel(next)) {
    // Not playable or not affordable: trying again would loop for ever.
    engine::LogError("autoplay: level {} could not be started; stopping after {} levels", next, finished_);
    config_.levels = finished_;
    cooldown_ = 0;
  }
}

bool AutoplayBot::HandlePopup() {
  auto* popup = popups_.GetCurrentPopup();
  auto press = [this](PlayPopup* p, std::string_view name) {
    engine::Button* b = p ? p->FindButton(name) : nullptr;
    if (!b || !b->ActiveInHierarchy() || b->Scale().x < 0.99f) return false;
    Tap(b->LocalToWorld(b->Size() * 0.5f));
    return true;
  };
  switch (popups_.GetCurrentPopupType()) {
    case E_Popup::PopupInGameClear: {
      auto* clear = dynamic_cast<PopupInGameClear*>(popup);
      if (!clear || !clear->Paid() || popupAge_ < 2.2) return false;
      Report(clear->Level(), "clear", clear->Stars(), clear->Reward());
      return press(clear, clear->NextButtonShown() ? "Next" : "Lobby");
    }
    case E_Popup::PopupInGameFail: {
      auto* fail = dynamic_cast<PopupInGameFail*>(popup);
      GameManager* game = GameManager::Instance();
      if (!fail || !game || popupAge_ < 1.2) return false;
      const bool canRevive =
          player_.GetItemCount(GameItemType::STOCK_OVER) > 0 ||
          player_.HasEnoughCoin(game->GetItemCost(GameItemType::STOCK_OVER) + 2 * game->GetBattingCoin());
      if (canRevive && revivesThisLevel_ < 3) {
        ++revivesThisLevel_;
        return press(fail, "Revive");
      }
      const int level = game->LevelNumber();
      if (!press(fail, "Close")) return false;
      Report(level, "fail", 0, 0);
      return true;
    }
    case E_Popup::PopupGamePause:
    case E_Popup::PopupInGameGiveUp:
      return press(dynamic_cast<PlayPopup*>(popup), "Resume");
    case E_Popup::PopupTutorialMatch:
    case E_Popup::PopupTutorialGameOver:
    case E_Popup::PopupTutorialBonusSystem:
    case E_Popup::PopupResponsiveTutorial_item:
      if (popupAge_ < 1.4) return false;
      return press(dynamic_cast<PlayPopup*>(popup), "Close");
    case E_Popup::PopupResponsiveTutorial: {
      auto* guided = dynamic_cast<PopupResponsiveTutorial*>(popup);
      if (!guided || popupAge_ < 0.5) return false;
      const engine::Rect w = guided->Window();
      if (guided->WindowShown() && w.w > 0) {
        Tap({w.x + w.w / 2, w.y + w.h / 2});
      } else {
        Tap(engine_.DesignSize() * 0.5f);
      }
      popupAge_ = 0;
      return true;
    }
    case E_Popup::PopupFullBlockMsg:
      return false;
    default:
      // A dialog of another screen (a notice): the back key closes it, as a player would.
      if (popupAge_ < 0.8) return false;
      engine_.BackKeys().Dispatch();
      return true;
  }
}

bool AutoplayBot::UseRescueItem(GameManager& game) {
  for (GameItemType type : {GameItemType::STOCK_OVER, GameItemType::HINT, GameItemType::SHUFFLE}) {
    GameItemButton* button = game.GetItemBtn(type);
    if (!button || !button->IsUnlocked() || !button->ShowsItemLook()) continue;
    auto item = puzzle::GameItemFactory::CreateGameItem(type);
    if (!item || !item->CanUseItem(game.Core())) continue;
    // Buying keeps two stakes in the purse, so that the next level can still be entered.
    if (player_.GetItemCount(type) <= 0 &&
        !player_.HasEnoughCoin(game.GetItemCost(type) + 2 * game.GetBattingCoin())) {
      continue;
    }
    if (type == GameItemType::STOCK_OVER && game.Core().GetTableOverTileDatas().size() >= 6) continue;
    Tap(button->LocalToWorld(button->Size() * 0.5f));
    return true;
  }
  return false;
}

bool AutoplayBot::PlayMove(GameManager& game) {
  const auto& core = game.Core();
  if (!game.TouchEnabled() || core.IsGameEnd() || core.IsPause() || core.HasPendingMagicMatch()) return false;
  const int free = puzzle::GameSettings::gameOverStockCount - core.GetStockedTileCount();
  if (free <= 0) return false;
  std::vector<Candidate> candidates = Score(game);
  if (candidates.empty()) return false;
  const Candidate& best = candidates.front();
  if (!best.safe && free < 3 && UseRescueItem(game)) return true;
  if (best.fromRow) {
    const auto& views = game.TableOverTiles();
    if (best.rowIndex >= static_cast<int>(views.size())) return false;
    auto* v = views[static_cast<std::size_t>(best.rowIndex)];
    Tap(v->LocalToWorld(v->Size() * 0.5f));
    return true;
  }
  auto at = game.GetTileScreenPos(best.pos);
  if (!at) return false;
  Tap(*at);
  return true;
}

}  // namespace croptangle::play
