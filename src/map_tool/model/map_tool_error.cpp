// The six validation rules of the map tool, each reading the manager's current phase and count table.
#include "map_tool/model/map_tool_error.h"

#include "map_tool/model/map_tool_manager.h"

namespace croptangle::map_tool {
namespace {

// Adapts the puzzle library's rule table to the editor. MakeMapToolErrors wraps each table entry
// in a ManagerRule, which maps editor events to timing bits and hands the rule a fresh reading of
// the manager's state. An event without a timing bit maps to 0, which matches no rule.
unsigned TimingFlag(MapToolEventType type) {
  switch (type) {
    case MapToolEventType::Map_Open:
      return puzzle::kTimingMapOpen;
    case MapToolEventType::Art_Change:
      return puzzle::kTimingArtChange;
    case MapToolEventType::Group_Info_Change:
      return puzzle::kTimingGroupInfoChange;
    case MapToolEventType::Tile_Change:
      return puzzle::kTimingTileChange;
    default:
      return 0;
  }
}

class ManagerRule : public MapToolError {
 public:
  // The rule is copied but the manager is held by reference, so it must outlive the rule. Nothing
  // is read from it here, which lets the manager build its rules inside its own constructor.
  ManagerRule(const puzzle::MapToolRule& rule, const MapToolManager& manager)
      : rule_(rule), manager_(manager) {}

  bool IsCheckTiming(MapToolEventType eventType) const override {
    return (rule_.timing & TimingFlag(eventType)) != 0;
  }
  bool IsNowError() const override { return puzzle::IsRuleError(rule_.kind, Input()); }
  bool IsJustWarning() const override { return rule_.justWarning; }
  std::string ErrorMessage() const override { return puzzle::RuleErrorMessage(rule_.kind, Input()); }
  std::string Name() const override { return std::string(rule_.name); }

 private:
  // T, A and S from the phase; C from the editor's running table (groups in first-counted order).
  puzzle::MapValidationInput Input() const {
    // Gathered anew on each call, so a message built later shows the numbers of that moment, not
    // those from when the rule first failed.
    const puzzle::MapTileData& phase = manager_.NowPhase();
    puzzle::MapValidationInput in;
    in.tileCount = static_cast<int>(phase.map.size());
    in.artCount = static_cast<int>(phase.tileArtList.size());
    in.setCounts = phase.groupMaxSetCount;
    in.groupTileCounts = manager_.currntGroupTileCount();
    return in;
  }

  puzzle::MapToolRule rule_;
  const MapToolManager& manager_;
};

}  // namespace

std::vector<std::unique_ptr<MapToolError>> MakeMapToolErrors(const MapToolManager& manager) {
  std::vector<std::unique_ptr<MapToolError>> rules;
  for (const puzzle::MapToolRule& rule : puzzle::MapToolRules()) {
    rules.push_back(std::make_unique<ManagerRule>(rule, manager));
  }
  return rules;
}

}  // namespace croptangle::map_tool
