// The table-backed design data of the player data, and the option value parse.
#include "player/player_design_data.h"

#include <cctype>
#include <charconv>

namespace croptangle::player {

// The key views a string literal, so the returned option stays valid however long it is kept.
options::IntOption options::ItemReleaseLevel(puzzle::GameItemType itemType) {
  using puzzle::GameItemType;
  switch (itemType) {
    case GameItemType::UNDO:
      return {"REALEASE_ITEM_UNDO", 4};
    case GameItemType::HINT:
      return {"REALEASE_ITEM_HINT", 13};
    case GameItemType::SHUFFLE:
      return {"REALEASE_ITEM_SHUFFLE", 10};
    case GameItemType::STOCK_OVER:
      return {"REALEASE_ITEM_STOCK_OVER", 7};
    default:
      return {"", 0};
  }
}

std::optional<int> ParseOptionInt(std::string_view text) {
  // std::isspace is undefined for negative values, hence the cast for bytes above 127.
  auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // std::from_chars accepts a leading minus but not a plus, so "+7" reads as 7 only once the plus
  // is gone.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12a" stops at the "a" and gives none, as does a value
  // too large for int.
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

void TablePlayerDesignData::SetOptions(const std::vector<SpecOption>& rows) {
  // This also drops values put in by SetOption, so overrides must be set after this call.
  options_.clear();
  for (const auto& row : rows) options_.emplace(row.option_id, row.value);
}

int TablePlayerDesignData::GetIntOption(std::string_view key, int defaultValue) const {
  if (key.empty()) return defaultValue;
  auto it = options_.find(key);
  if (it == options_.end()) return defaultValue;
  return ParseOptionInt(it->second).value_or(defaultValue);
}

int TablePlayerDesignData::GetLastGID() const {
  int maxLevel = GetOption(*this, options::kMaxLevel);
  int last = 0;
  for (const auto& [gid, coin] : levels_) {
    // The map runs in ascending order, so the last match is the highest: levels 1, 2 and 5 with a
    // maximum of 4 give 2.
    if (gid > 0 && gid <= maxLevel) last = gid;
  }
  return last;
}

std::optional<int> TablePlayerDesignData::GetLevelRewardCoin(int gid) const {
  auto it = levels_.find(gid);
  // A stored level above the maximum counts as having no row, in step with GetLastGID.
  if (it == levels_.end() || gid <= 0 || gid > GetOption(*this, options::kMaxLevel)) return std::nullopt;
  return it->second;
}

std::optional<int> TablePlayerDesignData::FindStarBoxIdForLevel(int gid) const {
  for (const auto& box : starBoxes_) {
    // Both ends belong to the range.
    if (box.startLevel <= gid && gid <= box.endLevel) return box.id;
  }
  return std::nullopt;
}

// The pointer refers into shop_ and is invalid once SetShopProducts replaces the rows.
const SpecShopProduct* TablePlayerDesignData::FindShopProduct(std::string_view productName) const {
  for (const auto& row : shop_) {
    if (row.product_name == productName) return &row;
  }
  return nullptr;
}

}  // namespace croptangle::player
