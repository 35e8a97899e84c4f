// The level text format: phases split at "@", phase fields at "|", lists at ",", tile fields at ":".
#include "puzzle/map_data_util.h"

#include <cstdint>
#include <cstdio>

#include "design_data/options/option_data_manager.h"

namespace croptangle::puzzle {
namespace {

// Reads and writes level texts, cutting the input one separator at a time: ParseMapListData cuts
// phases, ParseMapTileData the fields of a phase, and Parse_Map the tiles and their fields.
// Malformed numbers in the other fields fall back to a default or are skipped, but a bad tile
// entry is an error that climbs back with its entry and phase number. The pieces are views, so the
// text must outlive them. Writing mirrors this nesting through the MakeStringData methods and
// DataToString.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      // The rest after the last separator is a piece too, even when empty: "1,,2" gives three
      // pieces and an empty text gives one.
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A piece of outside text made safe for a one-line message: printable ASCII kept, the rest as \xNN,
// and cut after 40 characters.
std::string Quote(std::string_view piece) {
  std::string out = "\"";
  std::size_t n = 0;
  for (char c : piece) {
    if (++n > 40) {
      out += "...";
      break;
    }
    // Unsigned, because a char of 0x80 or above may be negative and would print as more than two
    // hex digits.
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    }
  }
  return out + "\"";
}

void AppendInts(std::string& out, const std::vector<int>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(list[i]);
  }
}

}  // namespace

std::optional<int> MapDataUtil::ParseInt(std::string_view s) {
  // Level texts and option values read integers by the same rule.
  return design_data::OptionDataManager::ParseInt(s);
}

void MapDataUtil::Parse_IntList(std::string_view text, std::vector<int>& list) {
  for (std::string_view piece : Split(text, ',')) {
    if (auto v = ParseInt(piece)) list.push_back(*v);
  }
}

std::vector<int> MapDataUtil::Parse_IntArray(std::string_view text) {
  std::vector<int> out;
  // Positions are kept, unlike in Parse_IntList: "5,x,7" gives 5, 0, 7 here and 5, 7 there.
  for (std::string_view piece : Split(text, ',')) out.push_back(ParseInt(piece).value_or(0));
  return out;
}

std::string MapDataUtil::ToArrayString(const std::vector<int>& array) {
  std::string out;
  AppendInts(out, array);
  return out;
}

std::optional<std::string> MapDataUtil::Parse_Map(std::string_view text, TileMap& map) {
  // Splitting would give one empty entry, which would be refused; an empty tiles field means a
  // board without tiles.
  if (text.empty()) return std::nullopt;
  static constexpr const char* kFieldNames[] = {"floor", "x", "y", "group", "stack", "direction"};
  int entryNumber = 0;
  for (std::string_view entry : Split(text, ',')) {
    ++entryNumber;
    auto fail = [&](const std::string& why) {
      return "tile entry " + std::to_string(entryNumber) + " " + Quote(entry) + ": " + why;
    };
    std::vector<std::string_view> fields = Split(entry, ':');
    if (fields.size() < 4) return fail("has " + std::to_string(fields.size()) + " fields, needs at least 4");
    if (fields.size() == 5) return fail("has 5 fields: stack and direction come together");
    int values[6] = {0, 0, 0, 0, 0, 0};
    // Four fields leave stack and direction at 0, so "1:3:4:2" is floor 1, x 3, y 4, group 2.
    const std::size_t used = fields.size() > 4 ? 6 : 4;
    for (std::size_t i = 0; i < used; ++i) {
      auto v = ParseInt(fields[i]);
      if (!v) return fail(std::string(kFieldNames[i]) + " " + Quote(fields[i]) + " is not an integer");
      values[i] = *v;
    }
    // Fields past the sixth are ignored; a repeated position keeps its first entry.
    map.insert(TilePos(values[0], values[1], values[2], values[4]), TileData(values[3], values[5]));
  }
  return std::nullopt;
}

LevelTextResult<MapTileData> MapDataUtil::ParseMapTileData(std::string_view text, int phaseNumber) {
  MapTileData board;
  if (text.empty()) return LevelTextResult<MapTileData>::Ok(std::move(board));
  std::vector<std::string_view> pieces = Split(text, '|');
  // Fewer than five pieces give an empty board, not an error; pieces past the fifth are ignored.
  if (pieces.size() < 5) return LevelTextResult<MapTileData>::Ok(std::move(board));
  board.maxFloor = ParseInt(pieces[0]).value_or(1);
  board.goldIndex = ParseInt(pieces[1]).value_or(-1);
  Parse_IntList(pieces[2], board.tileArtList);
  Parse_IntList(pieces[3], board.groupMaxSetCount);
  if (auto error = Parse_Map(pieces[4], board.map)) {
    return LevelTextResult<MapTileData>::Fail("phase " + std::to_string(phaseNumber) + ", " + *error);
  }
  return LevelTextResult<MapTileData>::Ok(std::move(board));
}

LevelTextResult<MapListData> MapDataUtil::ParseMapListData(std::string_view text) {
  MapListData list;
  if (text.empty()) {
    list.maps.resize(2);
    return LevelTextResult<MapListData>::Ok(std::move(list));
  }
  int phaseNumber = 0;
  for (std::string_view piece : Split(text, '@')) {
    auto board = ParseMapTileData(piece, ++phaseNumber);
    // The first refused phase ends the read, and the phases read before it are dropped.
    if (!board) return LevelTextResult<MapListData>::Fail(board.error());
    list.maps.push_back(std::move(board).value());
  }
  return LevelTextResult<MapListData>::Ok(std::move(list));
}

std::string MapDataUtil::DataToString(const TileMap& map) {
  std::string out;
  bool first = true;
  for (const auto& [pos, data] : map) {
    if (!first) out += ',';
    first = false;
    // All six fields are written even when stack and direction are 0, so "1:3:4:2" comes back as
    // "1:3:4:2:0:0".
    out += std::to_string(pos.floor) + ':' + std::to_string(pos.x) + ':' + std::to_string(pos.y) + ':' +
           std::to_string(data.group) + ':' + std::to_string(pos.stack) + ':' +
           std::to_string(data.direction);
  }
  return out;
}

std::string MapTileData::MakeStringData() const {
  // The four bars are written even around empty lists, because ParseMapTileData needs five pieces.
  // An example is "2|-1|5,7|1,1|1:3:4:2:0:0".
  std::string out = std::to_string(maxFloor) + '|' + std::to_string(goldIndex) + '|';
  AppendInts(out, tileArtList);
  out += '|';
  AppendInts(out, groupMaxSetCount);
  out += '|';
  out += MapDataUtil::DataToString(map);
  return out;
}

const MapTileData* MapListData::GetMap(int phase) const {
  // Null marks a phase outside the list; Now() asserts against it and IsRemainPhase reads it as no
  // phase.
  if (phase < 0 || phase >= static_cast<int>(maps.size())) return nullptr;
  return &maps[static_cast<std::size_t>(phase)];
}

MapTileData* MapListData::GetMap(int phase) {
  if (phase < 0 || phase >= static_cast<int>(maps.size())) return nullptr;
  return &maps[static_cast<std::size_t>(phase)];
}

// The list only grows here: with one board, phase 2 adds two empty ones and leaves the first as it
// is.
void MapListData::SetPhase(int phase) {
  while (static_cast<int>(maps.size()) <= phase) maps.emplace_back();
}

std::string MapListData::MakeStringData() const {
  std::string out;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    // Phases without tiles are left out, so a filled, an empty and a filled board are written as
    // two phases, and the last one moves up a place when read back.
    if (maps[i].map.empty()) continue;
    out += maps[i].MakeStringData();
    if (i + 1 < maps.size()) out += '@';
  }
  return out;
}

}  // namespace croptangle::puzzle
