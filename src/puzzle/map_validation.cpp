// The six map validation rules over T, A, S(g) and the group count table C(g).
#include "puzzle/map_validation.h"

#include <cassert>
#include <unordered_map>

namespace croptangle::puzzle {
namespace {

// Judges one phase board by six counting rules and words a message for each broken one.
// MakeValidationInput reduces a board to totals, set counts and a per-group table, and the rule
// functions read only those numbers. ValidateMapRules walks the constant rule table and asks
// IsRuleError, then RuleErrorMessage, for each entry. A rule with a group list shares one helper
// with its message, so the list names exactly the groups that broke it.
constexpr unsigned kGroupTiming =
    kTimingMapOpen | kTimingArtChange | kTimingGroupInfoChange | kTimingTileChange;

int GroupCountN(const MapValidationInput& in) {
  return static_cast<int>(in.setCounts.size());
}

long long SetTotal(const MapValidationInput& in) {
  long long sum = 0;
  for (int s : in.setCounts) sum += s;
  return sum;
}

// The groups of the count table, in its order, for which `fails` holds.
template <class Pred>
std::vector<int> FailingGroups(const MapValidationInput& in, Pred fails) {
  std::vector<int> out;
  for (const auto& [group, count] : in.groupTileCounts) {
    if (fails(group, count)) out.push_back(group);
  }
  return out;
}

// Groups of 0 or less are exempt here, yet their tiles still count in the board total. Seven tiles
// of group 2 fail (7 % 3 = 1); a count of 0 passes.
bool Not3TimesGroupFails(int group, int count) {
  return group > 0 && count % 3 != 0;
}

// Rows with a count of 0 are skipped, so a table may keep a group that has no tiles left.
std::vector<int> UnassignedGroups(const MapValidationInput& in) {
  const int n = GroupCountN(in);
  return FailingGroups(in, [n](int group, int count) { return count != 0 && group > n; });
}

std::vector<int> OverSetGroups(const MapValidationInput& in) {
  const int n = GroupCountN(in);
  return FailingGroups(in, [&in, n](int group, int count) {
    if (group <= 0 || count == 0) return false;
    // Such a group has no set count to compare with; leaving here also keeps the index below in
    // range.
    if (group > n) return true;
    // Whole sets only: with S = 2, seven tiles pass (7 / 3 = 2) and nine fail. More sets than the
    // tiles need is no error here.
    return in.setCounts[static_cast<std::size_t>(group - 1)] < count / 3;
  });
}

// "(2, 5)": the groups in table order, written straight after the message.
std::string GroupList(const std::vector<int>& groups) {
  std::string out = "(";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(groups[i]);
  }
  return out + ")";
}

}  // namespace

const std::array<MapToolRule, kMapToolErrorCount>& MapToolRules() {
  // The array size is fixed, so an entry left out would be filled with zeros and read as a second
  // NoArts without a name.
  static const std::array<MapToolRule, kMapToolErrorCount> rules = {{
      {MapToolErrorKind::NoArts, "MapToolError_NoArts", kTimingMapOpen | kTimingArtChange, false},
      {MapToolErrorKind::Not3TimesGroup, "MapToolError_Not3TimesGroup", kTimingMapOpen | kTimingTileChange,
       false},
      {MapToolErrorKind::Not3TimesTile, "MapToolError_Not3TimesTile", kTimingMapOpen | kTimingTileChange,
       false},
      {MapToolErrorKind::NotEnoughGroup, "MapToolError_NotEnoughGroup", kGroupTiming, false},
      {MapToolErrorKind::NotMatchGroupCount, "MapToolError_NotMatchGroupCount", kGroupTiming, false},
      {MapToolErrorKind::NotMatchGroupSet, "MapToolError_NotMatchGroupSet", kGroupTiming, false},
  }};
  return rules;
}

std::vector<std::pair<int, int>> CountGroupTiles(const TileMap& map) {
  std::vector<std::pair<int, int>> table;
  std::unordered_map<int, std::size_t> slot;
  for (const auto& [pos, data] : map) {
    // The table's size before the append is the new row's index. Groups 5, 2, 5 give the rows (5,
    // 2) and (2, 1).
    auto [it, added] = slot.emplace(data.group, table.size());
    if (added) table.emplace_back(data.group, 0);
    ++table[it->second].second;
  }
  return table;
}

MapValidationInput MakeValidationInput(const MapTileData& board) {
  MapValidationInput in;
  in.tileCount = static_cast<int>(board.map.size());
  in.artCount = static_cast<int>(board.tileArtList.size());
  in.setCounts = board.groupMaxSetCount;
  in.groupTileCounts = CountGroupTiles(board.map);
  return in;
}

bool MapToolError_NoArts(const MapValidationInput& in) {
  return in.artCount == 0;
}

bool MapToolError_Not3TimesGroup(const MapValidationInput& in) {
  return !FailingGroups(in, Not3TimesGroupFails).empty();
}

bool MapToolError_Not3TimesTile(const MapValidationInput& in) {
  return in.tileCount % 3 != 0;
}

// The sum must match exactly, and the division drops a remainder: ten tiles ask for three sets.
bool MapToolError_NotEnoughGroup(const MapValidationInput& in) {
  return SetTotal(in) != in.tileCount / 3;
}

bool MapToolError_NotMatchGroupCount(const MapValidationInput& in) {
  return !UnassignedGroups(in).empty();
}

bool MapToolError_NotMatchGroupSet(const MapValidationInput& in) {
  return !OverSetGroups(in).empty();
}

bool IsRuleError(MapToolErrorKind kind, const MapValidationInput& in) {
  switch (kind) {
    case MapToolErrorKind::NoArts:
      return MapToolError_NoArts(in);
    case MapToolErrorKind::Not3TimesGroup:
      return MapToolError_Not3TimesGroup(in);
    case MapToolErrorKind::Not3TimesTile:
      return MapToolError_Not3TimesTile(in);
    case MapToolErrorKind::NotEnoughGroup:
      return MapToolError_NotEnoughGroup(in);
    case MapToolErrorKind::NotMatchGroupCount:
      return MapToolError_NotMatchGroupCount(in);
    case MapToolErrorKind::NotMatchGroupSet:
      return MapToolError_NotMatchGroupSet(in);
  }
  // Reached only by a value outside the enum; with asserts disabled, the rule then counts as
  // passed.
  assert(false && "unknown map rule");
  return false;
}

// Does not test the rule itself: for a passing one, a message with a list would end in "()".
std::string RuleErrorMessage(MapToolErrorKind kind, const MapValidationInput& in) {
  switch (kind) {
    case MapToolErrorKind::NoArts:
      return "지정한 아트 수가 0개 입니다.";
    case MapToolErrorKind::Not3TimesGroup:
      return "3의 배수로 찍히지 않은 그룹이 있습니다" + GroupList(FailingGroups(in, Not3TimesGroupFails));
    case MapToolErrorKind::Not3TimesTile:
      return "타일 수가 3의 배수가 아닙니다.";
    case MapToolErrorKind::NotEnoughGroup:
      return "지정된 그룹 수가 총 그룹 수와  같지 않습니다.";
    case MapToolErrorKind::NotMatchGroupCount:
      return "맵에 지정되지 않은 그룹이 있습니다" + GroupList(UnassignedGroups(in));
    case MapToolErrorKind::NotMatchGroupSet:
      return "지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다" + GroupList(OverSetGroups(in));
  }
  assert(false && "unknown map rule");
  return {};
}

std::vector<MapRuleFailure> ValidateMapRules(const MapValidationInput& in) {
  std::vector<MapRuleFailure> out;
  // No early stop, so one cause can show more than once: three tiles of group 4 with N = 3 break
  // both NotMatchGroupCount and NotMatchGroupSet.
  for (const MapToolRule& rule : MapToolRules()) {
    if (IsRuleError(rule.kind, in)) out.push_back({rule.kind, rule.name, RuleErrorMessage(rule.kind, in)});
  }
  return out;
}

}  // namespace croptangle::puzzle
