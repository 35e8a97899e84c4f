// PlaySession: one play as the game screen, croptangle-cli and the bots drive it. It owns the rules engine
// with its random source, the gold counts of the board's gold tiles, the item rules with their spending,
// the match-check delay of every take (from its TrayFlightRule), the revive with its short wait, the
// session clock in ticks, and the play's record.
//
// The views only draw what the session says: the flight they animate is FlightSeconds(entry id), the gold
// count a tile shows is GoldCount(pos), the stars the gauge lights come from Tuning().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "puzzle/game_core.h"
#include "puzzle/game_item.h"
#include "puzzle/game_item_type.h"
#include "puzzle/gold_tile_counter.h"
#include "puzzle/play_clock.h"
#include "puzzle/play_record.h"
#include "puzzle/play_tuning.h"
#include "puzzle/random_source.h"
#include "puzzle/tray_flight.h"

namespace croptangle::puzzle {

// The player's purse and items as a play spends them.
class PlayWallet {
 public:
  virtual ~PlayWallet() = default;
  virtual int ItemCount(GameItemType type) const = 0;
  virtual int Coins() const = 0;
  // One item bought for `price` coins: the item added, then the coins spent.
  virtual void BuyItem(GameItemType type, int price) = 0;
  // One owned item spent on this play.
  virtual void SpendOwnedItem(GameItemType type) = 0;
};

enum class SpendResult { Spent, NotEnoughCoins };

enum class ItemUse {
  Used,            // spent (when a wallet was given) and applied
  NoEffect,        // spent, but the item found nothing to do (no refund)
  NotUsable,       // its condition does not hold: nothing spent
  NotEnoughCoins,  // none owned and too few coins: nothing spent
};

class PlaySession {
 public:
  static constexpr Ticks kReviveDelayTicks = kTicksPerSecond * 3 / 10;  // 0.3 s after the fail popup

  explicit PlaySession(TrayFlightRule flight);
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Starts a play (again) of `level` with a new random source seeded with `seed` and the tuning snapshot.
  // Anything the previous play left pending (checks, hint takes, a revive not yet run) is dropped.
  void Start(const MapData& level, int rewardCoin, int bettingLevel, std::uint64_t seed,
             std::shared_ptr<const PlayTuning> tuning);

  // Records this play's inputs (null: none). The session fills the header at Start and appends the inputs;
  // `Finish` writes the end tick and the final state. The record must outlive the session or be reset.
  void SetRecord(PlayRecord* record) { record_ = record; }
  void FinishRecord();

  // ---- inputs ----
  bool Tap(const TilePos& pos);
  // The stock-over row entry at `index`.
  bool TapStockOver(int index);
  // The item's condition, then (with a wallet) one owned item spent or one bought, then its effect.
  // Without a wallet nothing is spent (the headless tools).
  ItemUse UseItem(GameItemType type, PlayWallet* wallet);
  // Spends one owned item or buys one; the shop is the caller's business when the coins are short.
  SpendResult SpendOrBuyItem(GameItemType type, PlayWallet& wallet);
  bool CanAfford(GameItemType type, const PlayWallet& wallet) const;
  // The fail popup's revive: checks that a stock-over can be had and schedules the revive of this play
  // 0.3 s later; it spends then (owned, or bought) and runs. A Start before then drops it and spends
  // nothing; so does the session's end. False when the coins are short (nothing scheduled).
  bool RequestRevive(PlayWallet* wallet, std::function<void()> revived = {});
  bool RevivePending() const { return revive_.has_value(); }
  // The revive itself: back to waiting for the first take, the last up to three tray tiles moved to the
  // stock-over row. Nothing is spent here.
  void Revive();
  // Pausing only takes effect once the play has started.
  void SetPause(bool pause);

  // ---- time ----
  void StepTicks(Ticks ticks);
  // A frame's duration; fractions of a tick carry over.
  void Step(double dt);
  Ticks Now() const { return now_; }

  // ---- queries ----
  GameCore& Core() { return core_; }
  const GameCore& Core() const { return core_; }
  const PlayTuning& Tuning() const { return *tuning_; }
  std::shared_ptr<const PlayTuning> TuningSnapshot() const { return tuning_; }
  const TrayFlightRule& FlightRule() const { return flight_; }
  // The flight of a tray entry into its slot, as its check was scheduled; 0 for an unknown id.
  double FlightSeconds(int stockId) const;
  // -1 when the tile at pos carries no gold count.
  int GoldCount(const TilePos& pos) const { return gold_ ? gold_->GetGoldCount(pos) : -1; }
  int Stake() const;
  int ItemCost(GameItemType type) const;
  // Coins of the play if cleared now: the coins gathered plus the stake times the current grade's bonus.
  int Reward() const;
  int StarGrade() const { return core_.GetGoldExpStar(); }
  int UsedItemCount(GameItemType type) const;
  int ReviveCount() const { return reviveCount_; }
  int BettingLevel() const { return bettingLevel_; }
  std::uint64_t Seed() const { return seed_; }
  // "clear", "fail" or empty while the play runs (a revive clears "fail").
  const std::string& Result() const { return result_; }
  PlayRecordFinal FinalState() const;

 private:
  void Note(PlayInput::Kind kind, TilePos pos = TilePos::EmptyPos(), int index = -1,
            GameItemType item = GameItemType::NULL_);
  struct PendingRevive {
    Ticks at;
    PlayWallet* wallet;
    std::function<void()> revived;
  };

  TrayFlightRule flight_;
  Xoshiro256RandomSource random_;
  GameCore core_;
  std::unique_ptr<GoldTileCounter> gold_;
  std::shared_ptr<const PlayTuning> tuning_;
  std::unordered_map<int, double> flights_;
  std::unordered_map<int, int> usedItems_;
  std::optional<PendingRevive> revive_;
  PlayRecord* record_ = nullptr;
  std::string result_;
  Ticks now_ = 0;
  TickCarry carry_;
  int rewardCoin_ = 0;
  int bettingLevel_ = 1;
  int reviveCount_ = 0;
  std::uint64_t seed_ = 0;
  std::vector<EventToken> tokens_;
};

// Plays a record through `session` (made with the record's flight rule; listeners subscribed to its core
// see everything from the first board on): the same start, every input at its tick, and time up to the
// record's end. Nothing is spent. False with `error` when the record's level cannot be read.
bool ReplayRecord(const PlayRecord& record, PlaySession& session, std::string& error);

}  // namespace croptangle::puzzle
