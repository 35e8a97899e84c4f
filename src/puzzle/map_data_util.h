// MapDataUtil: reading and writing the level text format (docs/level-format.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/result.h"
#include "puzzle/map_tile_data.h"

namespace croptangle::puzzle {

class MapDataUtil {
 public:
  // Level text -> phases. An empty text gives two empty phases; a tile entry the format refuses fails the
  // whole text, naming the phase and the entry (both counted from 1).
  static LevelTextResult<MapListData> ParseMapListData(std::string_view text);
  // One phase text -> board; `phaseNumber` (from 1) only serves the error message.
  static LevelTextResult<MapTileData> ParseMapTileData(std::string_view text, int phaseNumber = 1);

  static std::string MakeStringData(const MapTileData& board) { return board.MakeStringData(); }
  static std::string DataToString(const TileMap& map);

  // Tiles field -> entries added to `map` (the first entry of a position wins). On a refused entry returns
  // the reason (naming the entry, counted from 1) and leaves `map` with the entries read before it.
  static std::optional<std::string> Parse_Map(std::string_view text, TileMap& map);
  // Comma list -> the integers appended to `list`; pieces that are not integers are skipped.
  static void Parse_IntList(std::string_view text, std::vector<int>& list);
  // Comma list -> one slot per piece; pieces that are not integers give 0.
  static std::vector<int> Parse_IntArray(std::string_view text);
  static std::string ToArrayString(const std::vector<int>& array);

  // A decimal integer: optional blanks around it, an optional sign, digits, within the int range.
  static std::optional<int> ParseInt(std::string_view text);
};

}  // namespace croptangle::puzzle
