// The autoplay bot: tile choice, rescue items, popup buttons, the lobby hand-over, result lines and frames.
#include "play/autoplay_bot.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unordered_map>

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

// The look-ahead over a BotView: board tiles with the tiles each one covers, the tray as counts per group
// and the row. Takes are applied and taken back in place, so a search costs no copies.
class TakeSearch {
 public:
  explicit TakeSearch(const BotView& view) : capacity_(view.capacity), goldGroup_(view.goldGroup) {
    const int n = static_cast<int>(view.board.size());
    tiles_.resize(static_cast<std::size_t>(n));
    std::unordered_map<TilePos, int, puzzle::TilePosHash> at;
    for (int i = 0; i < n; ++i) {
      const auto& t = view.board[static_cast<std::size_t>(i)];
      Tile& s = tiles_[static_cast<std::size_t>(i)];
      s.pos = t.pos;
      s.known = t.faceShown || t.takeable;
      s.group = s.known ? GroupIndex(t.group) : -1;
      s.takeableNow = t.takeable;
      at.emplace(t.pos, i);
    }
    // The covering rule: the next tile up its pile, and any pile base of a higher floor within one
    // half-tile step in x and in y.
    std::vector<int> floors;
    for (const auto& t : tiles_) floors.push_back(t.pos.floor);
    std::sort(floors.begin(), floors.end());
    floors.erase(std::unique(floors.begin(), floors.end()), floors.end());
    for (int i = 0; i < n; ++i) {
      const TilePos p = tiles_[static_cast<std::size_t>(i)].pos;
      auto cover = [&](const TilePos& q) {
        if (auto it = at.find(q); it != at.end() && it->second != i) {
          tiles_[static_cast<std::size_t>(it->second)].covers.push_back(i);
          ++tiles_[static_cast<std::size_t>(i)].coveredBy;
        }
      };
      cover(TilePos(p.floor, p.x, p.y, p.stack + 1));
      for (auto f = std::upper_bound(floors.begin(), floors.end(), p.floor); f != floors.end(); ++f) {
        for (int dx = -1; dx <= 1; ++dx) {
          for (int dy = -1; dy <= 1; ++dy) cover(TilePos(*f, p.x + dx, p.y + dy));
        }
      }
    }
    // What the engine says is takeable wins over the rebuilt rule (forced takes can leave odd piles).
    for (auto& t : tiles_) {
      if (t.takeableNow) t.coveredBy = 0;
      if (!t.takeableNow && t.coveredBy == 0) t.coveredBy = 1;
    }
    for (int g : view.row) row_.push_back({GroupIndex(g), true});
    counts_.resize(groups_.size() + 1, 0);
    for (int g : view.tray) Add(GroupIndex(g));
  }

  std::optional<BotTake> Best() {
    std::vector<Move> moves = Moves();
    if (moves.empty()) return std::nullopt;
    Order(moves);
    // Deeper looks while the budget lasts; a depth that ran out of budget is not used.
    std::vector<Value> best(moves.size(), Value{kDead, 0});
    for (int depth = 1; depth <= kMaxDepth; ++depth) {
      std::vector<Value> values(moves.size());
      nodes_ = 0;
      bool complete = true;
      for (std::size_t m = 0; m < moves.size() && complete; ++m) {
        Undo undo = Apply(moves[m]);
        values[m] = Search(depth - 1, undo.set ? 1 : 0);
        Revert(moves[m], undo);
        complete = nodes_ <= kNodeBudget;
      }
      if (!complete) break;
      best = values;
    }
    std::size_t pick = 0;
    for (std::size_t m = 1; m < moves.size(); ++m) {
      if (best[m].v > best[pick].v) pick = m;
    }
    BotTake take;
    take.fromRow = moves[pick].row >= 0;
    take.rowIndex = moves[pick].row;
    if (!take.fromRow) take.pos = tiles_[static_cast<std::size_t>(moves[pick].tile)].pos;
    take.doomed = best[pick].v <= kDead / 2;
    take.completesSet = !take.doomed && best[pick].sets > 0;
    return take;
  }

 private:
  static constexpr int kMaxDepth = 5;
  static constexpr int kNodeBudget = 6000;
  static constexpr double kDead = -1e9;
  static constexpr double kSetValue = 1000;

  struct Tile {
    TilePos pos;
    int group = -1;  // dense index; -1 unknown
    bool known = false;
    bool takeableNow = false;
    bool taken = false;
    int coveredBy = 0;
    std::vector<int> covers;
  };
  struct RowTile {
    int group;
    bool present;
  };
  struct Move {
    int tile = -1;
    int row = -1;
    int group = 0;
    int score = 0;
  };
  struct Undo {
    bool set = false;
    bool dead = false;
  };
  // A line's value and the sets it empties from the tray.
  struct Value {
    double v = kDead;
    int sets = 0;
  };
  static Value Better(const Value& a, const Value& b) { return b.v > a.v ? b : a; }

  int GroupIndex(int group) {
    auto [it, added] = groupIndex_.emplace(group, static_cast<int>(groups_.size()));
    if (added) groups_.push_back(group);
    return it->second;
  }

  // A tile into the tray; true when it makes a set, which vanishes.
  bool Add(int g) {
    if (g < 0) return false;
    if (static_cast<std::size_t>(g) >= counts_.size()) counts_.resize(static_cast<std::size_t>(g) + 1, 0);
    ++counts_[static_cast<std::size_t>(g)];
    ++trayCount_;
    if (counts_[static_cast<std::size_t>(g)] >= 3) {
      counts_[static_cast<std::size_t>(g)] -= 3;
      trayCount_ -= 3;
      return true;
    }
    return false;
  }
  void Remove(int g, bool madeSet) {
    if (madeSet) {
      counts_[static_cast<std::size_t>(g)] += 3;
      trayCount_ += 3;
    }
    --counts_[static_cast<std::size_t>(g)];
    --trayCount_;
  }

  bool Open(const Tile& t) const { return !t.taken && t.coveredBy == 0; }

  std::vector<Move> Moves() const {
    std::vector<Move> out;
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
      const Tile& t = tiles_[static_cast<std::size_t>(i)];
      if (Open(t) && t.group >= 0) out.push_back({i, -1, t.group, 0});
    }
    for (int r = 0; r < static_cast<int>(row_.size()); ++r) {
      if (row_[static_cast<std::size_t>(r)].present)
        out.push_back({-1, r, row_[static_cast<std::size_t>(r)].group, 0});
    }
    return out;
  }

  int Count(int g) const {
    return static_cast<std::size_t>(g) < counts_.size() ? counts_[static_cast<std::size_t>(g)] : 0;
  }

  // Promising takes first, so that a search cut short has seen them: a set's last tile, a tile joining
  // the tray's pictures, then the tile that opens most.
  void Order(std::vector<Move>& moves) const {
    for (Move& m : moves) {
      const int have = Count(m.group);
      m.score = have == 2 ? 1000 : have * 300;
      if (m.tile >= 0)
        m.score += static_cast<int>(tiles_[static_cast<std::size_t>(m.tile)].covers.size()) * 10;
      if (goldGroup_ > 0 && m.group >= 0 && groups_[static_cast<std::size_t>(m.group)] == goldGroup_)
        m.score += 5;
    }
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Move& a, const Move& b) { return a.score > b.score; });
  }

  Undo Apply(const Move& m) {
    ++nodes_;
    if (m.tile >= 0) {
      Tile& t = tiles_[static_cast<std::size_t>(m.tile)];
      t.taken = true;
      for (int c : t.covers) --tiles_[static_cast<std::size_t>(c)].coveredBy;
    } else {
      row_[static_cast<std::size_t>(m.row)].present = false;
    }
    Undo u;
    u.set = Add(m.group);
    u.dead = !u.set && trayCount_ >= capacity_;
    if (u.set) ++sets_;
    if (u.set && goldGroup_ > 0 && groups_[static_cast<std::size_t>(m.group)] == goldGroup_) ++goldSets_;
    return u;
  }

  void Revert(const Move& m, const Undo& u) {
    if (u.set) --sets_;
    if (u.set && goldGroup_ > 0 && groups_[static_cast<std::size_t>(m.group)] == goldGroup_) --goldSets_;
    Remove(m.group, u.set);
    if (m.tile >= 0) {
      Tile& t = tiles_[static_cast<std::size_t>(m.tile)];
      t.taken = false;
      for (int c : t.covers) ++tiles_[static_cast<std::size_t>(c)].coveredBy;
    } else {
      row_[static_cast<std::size_t>(m.row)].present = true;
    }
  }

  // The best value reachable from here within `depth` more takes (a take that makes a set is free); a
  // line may stop at any point.
  Value Search(int depth, int extension) {
    if (trayCount_ >= capacity_) return {kDead + depthReached_, sets_};
    const Value best{Evaluate(), sets_};
    if (depth <= 0 || nodes_ > kNodeBudget) return best;
    std::vector<Move> moves = Moves();
    // When a set can be finished now, finishing it is never worse than anything else: look at nothing more.
    for (const Move& m : moves) {
      if (Count(m.group) == 2) {
        Undo u = Apply(m);
        const Value v = Search(extension < 4 ? depth : depth - 1, extension + 1);
        Revert(m, u);
        return Better(best, v);
      }
    }
    Order(moves);
    bool anyAlive = false;
    Value bestChild{kDead, 0};
    for (const Move& m : moves) {
      Undo u = Apply(m);
      ++depthReached_;
      const Value v = u.dead ? Value{kDead + depthReached_, sets_} : Search(depth - 1, extension);
      --depthReached_;
      Revert(m, u);
      bestChild = Better(bestChild, v);
      anyAlive = anyAlive || v.v > kDead / 2;
      if (nodes_ > kNodeBudget) break;
    }
    // Stopping is only a real choice while some take keeps the play alive.
    if (!anyAlive && free() <= 1) return bestChild;
    return Better(best, bestChild);
  }

  int free() const { return capacity_ - trayCount_; }

  double Evaluate() const {
    double v = kSetValue * sets_ + 20.0 * goldSets_ - 60.0 * trayCount_;
    std::vector<int> open(counts_.size(), 0);
    int openKnown = 0, openHidden = 0;
    for (const Tile& t : tiles_) {
      if (!Open(t)) continue;
      if (t.group < 0) {
        ++openHidden;
        continue;
      }
      ++openKnown;
      ++open[static_cast<std::size_t>(t.group)];
    }
    for (const RowTile& r : row_) {
      if (r.present && r.group >= 0) ++open[static_cast<std::size_t>(r.group)];
    }
    int stranded = 0;
    for (std::size_t g = 0; g < counts_.size(); ++g) {
      const int have = counts_[g];
      if (have == 0) continue;
      if (open[g] >= 3 - have && free() >= 3 - have) {
        v += 25.0 * have;
      } else {
        ++stranded;
      }
    }
    v -= 30.0 * stranded;
    v += 4.0 * openKnown + 2.0 * openHidden;
    if (free() <= 1) v -= 400;
    if (free() == 2) v -= 150;
    return v;
  }

  int capacity_;
  int goldGroup_;
  std::vector<Tile> tiles_;
  std::vector<RowTile> row_;
  std::vector<int> counts_;
  std::vector<int> groups_;
  std::unordered_map<int, int> groupIndex_;
  int trayCount_ = 0;
  int sets_ = 0;
  int goldSets_ = 0;
  int nodes_ = 0;
  int depthReached_ = 0;
};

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
  auto take = PlanTake(ViewOf(game));
  if (!take || take->fromRow) return std::nullopt;
  return take->pos;
}

BotView AutoplayBot::ViewOf(const GameManager& game) {
  const auto& core = game.Core();
  BotView view;
  for (const auto& [pos, data] : core.GetMap()) {
    const bool takeable = core.IsRemoveAbleTile(pos);
    // As the board draws it: a covered pile tile shows its back.
    const bool face = takeable || data.direction == 0;
    view.board.push_back({pos, face ? data.group : 0, face, takeable});
  }
  for (const auto& e : core.GetStockedTiles()) view.tray.push_back(e.group());
  for (const auto& e : core.GetTableOverTileDatas()) view.row.push_back(e.group());
  view.goldGroup = core.GetGoldIndex();
  return view;
}

std::optional<BotTake> AutoplayBot::PlanTake(const BotView& view) {
  return TakeSearch(view).Best();
}

int AutoplayBot::EntryReserve(const player::PlayerDataManager& player) {
  const int next = std::max(1, player.GetNextLevel());
  const int units = player.CalBettingLevelWithFreeTicket(1);
  return std::max(player.CalBettingPrice(next, units), player.CalBettingPrice(next + 1, units));
}

bool AutoplayBot::MayBuy(const player::PlayerDataManager& player, GameItemType type, int price, int reserve) {
  if (player.GetItemCount(type) > 0) return false;
  return player.GetCoinAmount() - price >= reserve;
}

void AutoplayBot::ReportStopped(int level, int price, int coin, std::string_view reason) {
  if (running_) {
    running_->Stopped(level, price, coin, reason);
  } else {
    std::cout << StoppedLine(level, price, coin, reason, 0) << std::endl;
  }
}

std::string AutoplayBot::StoppedLine(int level, int price, int coin, std::string_view reason, int finished) {
  char line[512];
  std::snprintf(line, sizeof line,
                R"({"autoplay":"stopped","reason":"%.*s","level":%d,"price":%d,"coin":%d,"finished":%d})",
                static_cast<int>(std::min<std::size_t>(reason.size(), 300)), reason.data(), level, price,
                coin, finished);
  return line;
}

void AutoplayBot::Stopped(int level, int price, int coin, std::string_view reason) {
  const std::string line = StoppedLine(level, price, coin, reason, finished_);
  if (seams_.output) {
    seams_.output(line);
  } else {
    std::cout << line << std::endl;
  }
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
  std::snprintf(line, sizeof line,
                R"({"level":%d,"result":"%s","stars":%d,"reward":%d,"coin":%d,"gameSeconds":%.3f})", level,
                result, stars, reward, player_.GetCoinAmount(), engine_.GetClock().UnscaledTime());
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
  // A shot reads the frame drawn at the end of the step before it: that frame is asked for now (a little
  // early rather than late, as the next step's length is only known when it comes).
  if (!config_.shotsDir.empty() && shotClock_ + 1.5 * dt >= config_.shotEverySeconds) engine_.WantFrame();
  if (Done()) {
    if (cooldown_ > 0) {
      cooldown_ -= dt;
      return;
    }
    if (config_.pendingRequests && config_.pendingRequests() > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (!answersDeadline_) {
        answersDeadline_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(kAnswerWaitSeconds));
      }
      if (now < *answersDeadline_) {
        // Leaves the processor a moment to the server answering.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
      }
      engine::LogWarn("autoplay: {} requests still unanswered at the end of the run", config_.pendingRequests());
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
    // A popup opened again (a pooled one at the same address) is a new result: it gets its own line.
    reportedPopup_ = nullptr;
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
  const int coin = player_.GetCoinAmount();
  const int price = player_.CalBettingPrice(next, player_.CalBettingLevelWithFreeTicket(1));
  std::string why;
  if (!player_.CanPlayStage(next)) {
    why = "the level cannot be played";
  } else if (!player_.CheckLevelStartCondition(next, 1)) {
    why = "not enough coins for the entry fee";
  } else if (!seams_.startLevel(next)) {
    why = "the level could not be started";
  } else {
    return;
  }
  // Trying again would loop for ever: the run ends here, saying why.
  engine::LogError("autoplay: level {}: {}; stopping after {} levels", next, why, finished_);
  Stopped(next, why == "the level cannot be played" ? -1 : price, coin, why);
  config_.levels = finished_;
  cooldown_ = 0;
}

bool AutoplayBot::HandlePopup() {
  auto* popup = popups_.GetCurrentPopup();
  auto press = [this](PlayPopup* p, std::string_view name) {
    engine::Button* b = p ? p->FindButton(name) : nullptr;
    if (!b || !b->ActiveInHierarchy() || b->Scale().x < 0.99f) return false;
    Tap(b->LocalToWorld(b->Size() * 0.5f));
    return true;
  };
  const E_Popup type = popups_.GetCurrentPopupType();
  // The lobby's own autoplay answers its level-start popups; a paid start stays open while its coins fly.
  if (lobbyStartsLevels_ && (type == E_Popup::PopupLevelBetStart || type == E_Popup::PopupLevelnormalStart))
    return false;
  switch (type) {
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
      // A revive costs a stock-over: an owned one, or one bought while the purse keeps the next entry fee.
      const bool canRevive = player_.GetItemCount(GameItemType::STOCK_OVER) > 0 ||
                             MayBuy(player_, GameItemType::STOCK_OVER,
                                    game->GetItemCost(GameItemType::STOCK_OVER), EntryReserve(player_));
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

bool AutoplayBot::UseRescueItem(GameManager& game, bool mayBuy) {
  const auto& core = game.Core();
  const int free = puzzle::GameSettings::gameOverStockCount - core.GetStockedTileCount();
  // Whether the item would do something now: the hint finishes a tray picture only when the free slots hold
  // the rest of its set; the stock-over needs tray tiles and room in the row.
  auto helps = [&](GameItemType type) {
    switch (type) {
      case GameItemType::HINT:
        for (const auto& e : core.GetStockedTiles()) {
          const int have = core.GetStockedTileGroupCount(e.group());
          if (have <= 2 && free >= 3 - have) return true;
        }
        return false;
      case GameItemType::STOCK_OVER:
        return core.GetStockedTileCount() > 0 && core.GetTableOverTileDatas().size() <= 3;
      case GameItemType::SHUFFLE:
        return !core.GetMap().empty();
      default:
        return false;
    }
  };
  struct Option {
    GameItemType type;
    GameItemButton* button;
    int price;
  };
  std::vector<Option> owned, buyable;
  const int reserve = EntryReserve(player_);
  for (GameItemType type : {GameItemType::HINT, GameItemType::STOCK_OVER, GameItemType::SHUFFLE}) {
    GameItemButton* button = game.GetItemBtn(type);
    if (!button || !button->IsUnlocked() || !button->ShowsItemLook() || !button->ActiveInHierarchy())
      continue;
    auto item = puzzle::GameItemFactory::CreateGameItem(type);
    if (!item || !item->CanUseItem(core) || !helps(type)) continue;
    const int price = game.GetItemCost(type);
    if (player_.GetItemCount(type) > 0) {
      owned.push_back({type, button, price});
    } else if (mayBuy && MayBuy(player_, type, price, reserve)) {
      buyable.push_back({type, button, price});
    }
  }
  // Owned items first; a purchase only as the last resort, the cheapest one.
  std::stable_sort(buyable.begin(), buyable.end(),
                   [](const Option& a, const Option& b) { return a.price < b.price; });
  const Option* use = !owned.empty() ? &owned.front() : (!buyable.empty() ? &buyable.front() : nullptr);
  if (!use) return false;
  engine::LogDebug("autoplay: item {} ({}, price {})", static_cast<int>(use->type),
                   owned.empty() ? "bought" : "owned", use->price);
  Tap(use->button->LocalToWorld(use->button->Size() * 0.5f));
  return true;
}

bool AutoplayBot::PlayMove(GameManager& game) {
  const auto& core = game.Core();
  if (!game.TouchEnabled() || core.IsGameEnd() || core.IsPause() || core.HasPendingMagicMatch()) return false;
  const int free = puzzle::GameSettings::gameOverStockCount - core.GetStockedTileCount();
  if (free <= 0) return false;
  const std::optional<BotTake> take = PlanTake(ViewOf(game));
  if (!take) return false;
  // Short of room with no set in sight: an owned item; about to fail: a bought one, if the purse allows.
  if (free <= 2 && !take->completesSet) {
    const bool aboutToFail = take->doomed || free <= 1;
    if (UseRescueItem(game, aboutToFail)) return true;
  }
  if (take->fromRow) {
    const auto& views = game.TableOverTiles();
    if (take->rowIndex < 0 || take->rowIndex >= static_cast<int>(views.size())) return false;
    auto* v = views[static_cast<std::size_t>(take->rowIndex)];
    Tap(v->LocalToWorld(v->Size() * 0.5f));
    return true;
  }
  auto at = game.GetTileScreenPos(take->pos);
  if (!at) return false;
  Tap(*at);
  return true;
}

}  // namespace croptangle::play
