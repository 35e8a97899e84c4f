// A tile-art or background skin row: its art set, name key, how it unlocks and from which version it exists.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecSkin {
  // Stored as numbers: keep the values.
  enum class UnlockType : int { Free = 0, Star = 1, CoinBuy = 2 };

  int id = 0;
  std::string sourceName;  // art set, loaded from "Skin/TileArt/{0}" or "Skin/Background/{0}"
  std::string localizeKey;
  int unlockType = 0;          // an UnlockType
  int price = 0;               // stars for Star, coins for CoinBuy
  std::string updatedVersion;  // content version, see IsContentVersionInEffect

  UnlockType GetUnlockType() const { return static_cast<UnlockType>(unlockType); }
};

}  // namespace croptangle::design_data
