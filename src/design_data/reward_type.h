// Reward codes shared by the tables, the server packets and reward granting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace croptangle::design_data {

// Values are stored and transmitted: keep the numbers.
enum class RewardType : int {
  Null = 0,
  Coin = 1,
  NoAds = 2,
  ItemUndo = 3,
  ItemHint = 4,
  ItemShuffle = 5,
  ItemStockOver = 6,
  ItemFreeTicket = 7,
};

struct RewardData {
  RewardType type = RewardType::Null;
  int amount = 0;
  friend bool operator==(const RewardData&, const RewardData&) = default;
};

inline std::string_view RewardTypeName(RewardType t) {
  switch (t) {
    case RewardType::Null:
      return "Null";
    case RewardType::Coin:
      return "Coin";
    case RewardType::NoAds:
      return "NoAds";
    case RewardType::ItemUndo:
      return "ItemUndo";
    case RewardType::ItemHint:
      return "ItemHint";
    case RewardType::ItemShuffle:
      return "ItemShuffle";
    case RewardType::ItemStockOver:
      return "ItemStockOver";
    case RewardType::ItemFreeTicket:
      return "ItemFreeTicket";
  }
  return "Null";
}

// Reads a value name ("Coin", "ItemHint"...) as the tables write it; none for an unknown name.
inline std::optional<RewardType> ParseRewardTypeName(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(RewardType::ItemFreeTicket); ++i) {
    auto t = static_cast<RewardType>(i);
    if (RewardTypeName(t) == name) return t;
  }
  return std::nullopt;
}

}  // namespace croptangle::design_data
