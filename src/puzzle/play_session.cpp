// PlaySession: the play's inputs, spending, flight delays, revive and clock, and the replay of a record.
#include "puzzle/play_session.h"

#include <algorithm>
#include <cmath>

#include "puzzle/game_item_factory.h"

namespace croptangle::puzzle {

namespace {
// Drives one play over the rules engine: takes, items, pauses and revives go in, and StepTicks
// moves the engine and the session clock by the same ticks. Accepted inputs are noted at their
// tick since Start, and ReplayRecord makes the same calls again at those ticks. Engine events come
// back through subscriptions: a stocked tile gets its match check scheduled, and a clear or game
// over sets the result text. Start comes before any input, as it seeds the random source and
// resets the state of the play.
int CostOf(int stake, int percent) {
  // Divided rather than multiplied by 0.01, so that an exact product is not cut one below (0.57 x 100).
  return static_cast<int>(static_cast<double>(stake) * static_cast<double>(percent) / 100.0);
}
}  // namespace

// Members are built in declaration order: random_ before core_, which takes it, and core_ before
// tuning_, which copies the engine's tuning.
PlaySession::PlaySession(TrayFlightRule flight)
    : flight_(flight), core_(random_), tuning_(std::make_shared<const PlayTuning>(core_.Tuning())) {
  // The controller's part of every take: the match check runs when the tile's flight has ended.
  tokens_.push_back(core_.stockTileEvent.Subscribe([this](int slot, const StockedTileData& entry) {
    const double seconds =
        flight_.FlightSeconds(core_, slot, core_.GetLastTouchPos(), entry.tileData.direction);
    flights_[entry.id] = seconds;
    // Rounded up, so the check is not scheduled before the flight ends; 0.8 s is 48000 ticks.
    core_.StockRemoveTicks(SecondsToTicks(seconds), entry.id);
  }));
  tokens_.push_back(core_.gameClearEvent.Subscribe([this](int) { result_ = "clear"; }));
  tokens_.push_back(core_.gameOverEvent.Subscribe([this] { result_ = "fail"; }));
}

PlaySession::~PlaySession() {
  gold_.reset();
  // The indices follow the order of the subscriptions in the constructor, so both places must
  // change together.
  core_.stockTileEvent.Unsubscribe(tokens_[0]);
  core_.gameClearEvent.Unsubscribe(tokens_[1]);
  core_.gameOverEvent.Unsubscribe(tokens_[2]);
}

void PlaySession::Start(const MapData& level, int rewardCoin, int bettingLevel, std::uint64_t seed,
                        std::shared_ptr<const PlayTuning> tuning) {
  tuning_ = tuning ? std::move(tuning) : std::make_shared<const PlayTuning>(PlayTuning::FromOptions());
  core_.SetTuning(*tuning_);
  random_.Seed(seed);
  seed_ = seed;
  rewardCoin_ = rewardCoin;
  bettingLevel_ = bettingLevel;
  reviveCount_ = 0;
  usedItems_.clear();
  flights_.clear();
  revive_.reset();
  result_.clear();
  // Made at the first start, after the owner's listeners: a gold award then follows the tile's
  // disappearance in every listener's order.
  if (!gold_) gold_ = std::make_unique<GoldTileCounter>(core_);
  // The level is left as the caller set it, and the end tick and final state stay old until
  // FinishRecord.
  if (record_) {
    record_->version = PlayRecord::kFormatVersion;
    record_->seed = seed;
    record_->bettingLevel = bettingLevel;
    record_->flight = flight_;
    record_->tuning = *tuning_;
    record_->inputs.clear();
    // Start does not reset now_, so this is the base for Note: a start at 90000 and a tap at 96000
    // record tick 6000.
    record_->startTick = now_;
  }
  core_.InitGame(level);
}

void PlaySession::Note(PlayInput::Kind kind, TilePos pos, int index, GameItemType item) {
  if (!record_) return;
  PlayInput input;
  input.kind = kind;
  input.pos = pos;
  input.index = index;
  input.item = item;
  input.tick = now_ - record_->startTick;
  record_->inputs.push_back(input);
}

void PlaySession::FinishRecord() {
  if (!record_) return;
  record_->endTick = now_ - record_->startTick;
  record_->final = FinalState();
}

PlayRecordFinal PlaySession::FinalState() const {
  PlayRecordFinal f;
  f.gameTicks = core_.GetGameTicks();
  f.phase = core_.GetNowPhase();
  f.coin = core_.GetAchiveCoin();
  f.exp = core_.GetAchiveStar();
  f.stars = core_.GetCurrentStar();
  f.reward = Reward();
  f.ended = core_.IsGameEnd();
  f.result = result_;
  for (const auto& e : core_.GetStockedTiles()) f.tray.push_back(e.group());
  for (const auto& e : core_.GetTableOverTileDatas()) f.row.push_back(e.group());
  f.boardTiles = static_cast<int>(core_.GetMap().size());
  return f;
}

// ---- inputs ----

bool PlaySession::Tap(const TilePos& pos) {
  if (!core_.TouchTile(pos)) return false;
  Note(PlayInput::Kind::Tap, pos);
  return true;
}

bool PlaySession::TapStockOver(int index) {
  const auto& row = core_.GetTableOverTileDatas();
  if (index < 0 || index >= static_cast<int>(row.size())) return false;
  // A copy, because the take may change the row it came from.
  const StockedTileData entry = row[static_cast<std::size_t>(index)];
  // Noted first: the take may end the play, and the record must show the take before its end.
  if (core_.IsBoardFilledFull()) return false;
  Note(PlayInput::Kind::Over, TilePos::EmptyPos(), index);
  return core_.ClickStockOverTile(entry);
}

bool PlaySession::CanAfford(GameItemType type, const PlayWallet& wallet) const {
  return wallet.ItemCount(type) > 0 || wallet.Coins() >= ItemCost(type);
}

SpendResult PlaySession::SpendOrBuyItem(GameItemType type, PlayWallet& wallet) {
  if (wallet.ItemCount(type) <= 0) {
    const int price = ItemCost(type);
    if (wallet.Coins() < price) return SpendResult::NotEnoughCoins;
    wallet.BuyItem(type, price);
  }
  wallet.SpendOwnedItem(type);
  // Counted only here: items used without a wallet do not show up in UsedItemCount.
  ++usedItems_[static_cast<int>(type)];
  return SpendResult::Spent;
}

ItemUse PlaySession::UseItem(GameItemType type, PlayWallet* wallet) {
  const std::unique_ptr<GameItem> item = GameItemFactory::CreateGameItem(type);
  if (!item || !item->CanUseItem(core_)) return ItemUse::NotUsable;
  if (wallet && SpendOrBuyItem(type, *wallet) == SpendResult::NotEnoughCoins) return ItemUse::NotEnoughCoins;
  // Noted whatever the effect returns, so a replay makes the same call.
  Note(PlayInput::Kind::Item, TilePos::EmptyPos(), -1, type);
  return item->UseItem(core_) ? ItemUse::Used : ItemUse::NoEffect;
}

bool PlaySession::RequestRevive(PlayWallet* wallet, std::function<void()> revived) {
  // A second request is answered with true, but its wallet and callback are dropped.
  if (revive_) return true;  // one revive at a time
  if (wallet && !CanAfford(GameItemType::STOCK_OVER, *wallet)) return false;
  // The wallet is not owned and must stay alive while the revive is pending.
  revive_ = PendingRevive{now_ + kReviveDelayTicks, wallet, std::move(revived)};
  return true;
}

void PlaySession::Revive() {
  Note(PlayInput::Kind::Revive);
  core_.ResumeAfterRevive();
  ++reviveCount_;
  result_.clear();
  // Applied directly and not noted as an item: a replayed Revive applies it too, so an extra entry
  // would apply it twice.
  GameItem_StockOver().UseItem(core_);
}

void PlaySession::SetPause(bool pause) {
  if (pause && !core_.IsGameStart()) return;
  if (pause == core_.IsPause()) return;
  Note(pause ? PlayInput::Kind::Pause : PlayInput::Kind::Resume);
  core_.SetPauseGame(pause);
}

// ---- time ----

void PlaySession::Step(double dt) {
  StepTicks(carry_.Take(dt));
}

void PlaySession::StepTicks(Ticks ticks) {
  if (ticks <= 0) return;
  if (revive_ && revive_->at <= now_ + ticks) {
    // The step is split at the revive: due at 118000, with now_ at 110000 and 20000 to go, 8000
    // run before it and 12000 after.
    const Ticks before = std::max<Ticks>(0, revive_->at - now_);
    core_.StepTicks(before);
    now_ += before;
    ticks -= before;
    PendingRevive pending = std::move(*revive_);
    // Cleared before the callback runs, so that a new request made there is not wiped out.
    revive_.reset();
    // Only a failed play is revived; the stock-over is spent now, when the revive really happens.
    const bool failed = core_.IsGameEnd() && result_ == "fail";
    // A null wallet pays nothing. If the coins no longer suffice, the revive lapses and the
    // callback is not called.
    if (failed && (!pending.wallet ||
                   SpendOrBuyItem(GameItemType::STOCK_OVER, *pending.wallet) == SpendResult::Spent)) {
      Revive();
      if (pending.revived) pending.revived();
    }
  }
  core_.StepTicks(ticks);
  now_ += ticks;
}

// ---- queries ----

double PlaySession::FlightSeconds(int stockId) const {
  auto it = flights_.find(stockId);
  return it == flights_.end() ? 0 : it->second;
}

int PlaySession::Stake() const {
  return rewardCoin_ * std::max(1, bettingLevel_);
}

int PlaySession::ItemCost(GameItemType type) const {
  return CostOf(Stake(), tuning_->ItemCostPercent(type));
}

int PlaySession::Reward() const {
  // The bonus is cut to whole coins: 12 gathered, a stake of 150 and 75 percent give 12 + 112 =
  // 124.
  return core_.GetAchiveCoin() + CostOf(Stake(), tuning_->StarBonusPercent(core_.GetGoldExpStar()));
}

int PlaySession::UsedItemCount(GameItemType type) const {
  auto it = usedItems_.find(static_cast<int>(type));
  return it == usedItems_.end() ? 0 : it->second;
}

// ---- replay ----

bool ReplayRecord(const PlayRecord& record, PlaySession& session, std::string& error) {
  auto level = MapData::FromPacket(&record.level);
  if (!level) {
    error = "the record's level cannot be read: " + level.error();
    return false;
  }
  MapData map = std::move(level).value();
  if (map.gid == 0) map.gid = record.level.gid;
  session.Start(map, record.level.rewardCoin, record.bettingLevel, record.seed,
                std::make_shared<const PlayTuning>(record.tuning));
  const Ticks origin = session.Now();
  for (const PlayInput& in : record.inputs) {
    // Recorded ticks count from the play's start, while the session clock may already have run.
    // Inputs at the same tick give a step of 0, which StepTicks ignores.
    session.StepTicks(origin + in.tick - session.Now());
    switch (in.kind) {
      case PlayInput::Kind::Tap:
        session.Tap(in.pos);
        break;
      case PlayInput::Kind::Over:
        session.TapStockOver(in.index);
        break;
      case PlayInput::Kind::Item:
        session.UseItem(in.item, nullptr);
        break;
      case PlayInput::Kind::Revive:
        // Called directly: the record holds the tick the revive ran at, so the wait is already
        // included.
        session.Revive();
        break;
      case PlayInput::Kind::Pause:
        session.SetPause(true);
        break;
      case PlayInput::Kind::Resume:
        session.SetPause(false);
        break;
    }
  }
  // Runs the time after the last input, so checks still pending then get the same ticks as in the
  // recording.
  session.StepTicks(origin + record.endTick - session.Now());
  return true;
}

}  // namespace croptangle::puzzle
