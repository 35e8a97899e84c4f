// GameComboBase: the base of the rule objects GameCore consults on every take.
#pragma once

#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

class GameCore;

class GameComboBase {
 public:
  virtual ~GameComboBase() = default;
  virtual void Init(GameCore& gameCore) { core = &gameCore; }
  // Called on every take, before the tile enters the tray.
  virtual void ClickTile(const TilePos& pos, int groupId) {
    (void)pos;
    (void)groupId;
  }
  virtual void OnPhase(int phase) { (void)phase; }

  // How many tiles of the group the tray holds once the tile being taken has entered it.
  int GetStockCnt(int groupId) const;

 protected:
  GameCore* core = nullptr;
};

}  // namespace croptangle::puzzle
