// PlayScreen: what the play screen's popups and guided tutorials may ask of the screen they belong to. The
// game screen implements it; popups reach it only while that screen lives.
#pragma once

#include <string_view>

#include "engine/base/lifetime.h"
#include "puzzle/game_item_type.h"
#include "puzzle/tile_pos.h"

namespace croptangle::engine {
class Node;
class TileAtlas;
}  // namespace croptangle::engine

namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::play {

class PlayNavigation;

class PlayScreen {
 public:
  virtual ~PlayScreen() = default;
  virtual int LevelNumber() const = 0;
  virtual int StarGrade() const = 0;
  // Coins of the play if cleared now.
  virtual int GetAchiveCoin() const = 0;
  virtual int GetItemCost(puzzle::GameItemType type) const = 0;
  virtual bool HasItemButton(puzzle::GameItemType type) const = 0;
  virtual player::PlayerDataManager& Player() const = 0;
  virtual PlayNavigation& Navigation() const = 0;
  virtual const engine::TileAtlas* Atlas() const = 0;
  virtual void PauseGame(bool isPause) = 0;
  virtual void RestartGame() = 0;
  virtual void GameExit(bool isFullBlock) = 0;
  // The fail popup's revive: true when this play will be revived 0.3 s from now (its stock-over spent
  // then); false when the coins are short (the shop has been opened).
  virtual bool RequestRevive() = 0;
  virtual void ClickTile(const puzzle::TilePos& pos) = 0;
  virtual engine::Node* GetTileView(const puzzle::TilePos& pos) const = 0;
  virtual void FunnelStep(std::string_view step) = 0;
};

// A screen and the lifetime that tells whether it still lives.
struct PlayScreenRef {
  PlayScreen* screen = nullptr;
  engine::LifetimeRef life;
  PlayScreen* Get() const { return screen && life.Alive() ? screen : nullptr; }
};

}  // namespace croptangle::play
