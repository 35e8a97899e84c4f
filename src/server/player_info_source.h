// The seam between the request builders and the player record: the few values the packets carry and the
// player number the login hands back.
#pragma once

namespace croptangle::server {

// PlayerDataManager answers these; the names are its own operations.
class PlayerInfoSource {
 public:
  virtual ~PlayerInfoSource() = default;
  virtual int UID() const = 0;
  // Keeps a number above 0; 0 and below are ignored.
  virtual void SetUID(int uid) = 0;
  virtual int GetNextLevel() const = 0;
  virtual int GetMaxStage() const = 0;
  virtual int GetStarAmount() const = 0;
  virtual int GetCoinAmount() const = 0;
};

// Plain values in memory, for tools and tests that run without the player record.
class LocalPlayerInfo final : public PlayerInfoSource {
 public:
  int uid = 0;
  int maxStage = 0;
  int starAmount = 0;
  int coinAmount = 0;

  int UID() const override { return uid; }
  void SetUID(int value) override;
  int GetNextLevel() const override { return maxStage + 1; }
  int GetMaxStage() const override { return maxStage; }
  int GetStarAmount() const override { return starAmount; }
  int GetCoinAmount() const override { return coinAmount; }
};

}  // namespace croptangle::server
