// SpecDataUpdater: applies the design tables a game server sends to the live spec tables, table by table,
// rebuilds the indexes that depend on them and saves the set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design_data/spec_data.h"
#include "engine/base/status.h"

namespace croptangle::design_data {

class SpecDataManager;
class LocalizingStringManager;

// The tables a server answer may carry; an empty list means "not sent". Missions and the forbidden-word
// table are never taken from a server.
struct SpecDataUpdate {
  std::vector<MapPacketData> map;
  std::vector<SpecOption> option;
  std::vector<SpecLocalize> localize;
  std::vector<SpecFarm> farm;
  std::vector<SpecStarBox> starbox;
  std::vector<SpecStarPass> starpass;
  std::vector<SpecPickGame> pickgame;
  std::vector<SpecTargetBonus> targetBonus;
  std::vector<SpecDataVersion> versions;
};

// What the update needs from the layers above: whether a level is being played (its level list and
// target-bonus table must then stay as they are), and the lobby's farm and star-box indexes, which keep
// their own copies of those tables.
class SpecDataUpdateOutlets {
 public:
  virtual ~SpecDataUpdateOutlets() = default;
  virtual bool IsPlaySceneActive() const = 0;
  virtual void RefreshFarmSpecData(const std::vector<SpecFarm>& rows) = 0;
  virtual void RefreshStarBoxData(const std::vector<SpecStarBox>& rows) = 0;
};

// No play scene and no lobby indexes: the refreshes are noted in the debug log.
class LoggingSpecDataUpdateOutlets final : public SpecDataUpdateOutlets {
 public:
  bool IsPlaySceneActive() const override { return false; }
  void RefreshFarmSpecData(const std::vector<SpecFarm>& rows) override;
  void RefreshStarBoxData(const std::vector<SpecStarBox>& rows) override;
};

// One per process. Runs on the main thread, where the transport delivers the answers.
class SpecDataUpdater {
 public:
  // All three must outlive the updater.
  SpecDataUpdater(SpecDataManager& spec, LocalizingStringManager& texts, SpecDataUpdateOutlets& outlets);

  // Before anything is applied the answer is checked (AnswerProblem); an answer that fails changes nothing
  // and saves nothing, so the stored tables and their versions stay. Then it applies the answer's tables in
  // a fixed order (levels, options, farms, star boxes, pick game, target bonus, texts, versions, star
  // pass), each only when sent, then saves the set. While a level is played
  // its level list and target-bonus table are left alone, and their rows of the version list keep their
  // stored versions, so that the next start asks for those tables again. A step that fails ends the
  // update there: the later steps are not applied, nothing is saved, and the reason is returned. A failed
  // save is returned as well; the applied tables stay in memory.
  engine::Status UpdateSpecData(const SpecDataUpdate& answer);
  // Why the answer must not be applied, or none: a level row that cannot be played (LevelRowProblem), or a
  // version raised above the stored one for a table the answer does not carry (or that a server never
  // sends). The rows themselves were read with the table file's member and type rules by the packet reader.
  std::optional<std::string> AnswerProblem(const SpecDataUpdate& answer) const;

  // The steps, each on the live tables. UpdateMapData inserts the rows by level number (slot gid - 1),
  // growing the list up to the highest incoming number; a row whose slot holds another level is dropped.
  // A row whose slot lies outside the grown list fails the step and leaves the level list as it was.
  engine::Status UpdateMapData(const std::vector<MapPacketData>& rows);
  void UpdateOptionData(const std::vector<SpecOption>& rows);
  void UpdateFarmData(const std::vector<SpecFarm>& rows);
  void UpdateStarBoxData(const std::vector<SpecStarBox>& rows);
  void UpdatePickGameData(const std::vector<SpecPickGame>& rows);
  void UpdateTargetBonus(const std::vector<SpecTargetBonus>& rows);
  void UpdateLocalize(const std::vector<SpecLocalize>& rows);
  // Replaces the version list by `rows`, except that the rows named in `keepStored` keep the stored
  // version (or stay absent when the stored list has none).
  void UpdateVersions(const std::vector<SpecDataVersion>& rows,
                      const std::vector<std::string>& keepStored = {});
  void UpdateStarPassData(const std::vector<SpecStarPass>& rows);

 private:
  engine::Status ApplySteps(const SpecDataUpdate& answer);

  SpecDataManager& spec_;
  LocalizingStringManager& texts_;
  SpecDataUpdateOutlets& outlets_;
};

}  // namespace croptangle::design_data
