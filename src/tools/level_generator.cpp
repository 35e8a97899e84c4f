// The level generator: a difficulty plan per level number, pyramid layouts with side piles, set counts,
// gold groups and the two hand-laid tutorial boards, and the merge into the built-in table file.
//
// Sections: random source and plan; layouts; one phase; the tutorial boards; levels; the table file.
#include "tools/level_generator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data_json.h"
#include "puzzle/game_core.h"
#include "puzzle/random_source.h"

namespace croptangle::tools {
namespace {

using puzzle::MapData;
using puzzle::MapTileData;
using puzzle::TileData;
using puzzle::TilePos;

constexpr int kAreaLevels = 60;  // levels per world area
constexpr int kArtsInSet = 20;   // art numbers 0..19
constexpr int kCentre = 14;      // the boards are laid out around (14, 14) in half-tile units

// Each level draws from its own stream, so changing one level's design leaves the others as they were.
puzzle::Xoshiro256RandomSource LevelRandom(std::uint64_t seed, int level) {
  return puzzle::Xoshiro256RandomSource(seed * 0x9E3779B97F4A7C15ULL +
                                        static_cast<std::uint64_t>(level) * 7919);
}

// ---- layouts --------------------------------------------------------------------------------------------

// Floor 1 is a grid of w x h whole tiles (cut to a shape); each higher floor sits half a tile up and right,
// one tile over every 2 x 2 block of the floor below, so that it covers those four.
struct Pyramid {
  int w = 0, h = 0, shape = 0;
  std::vector<std::vector<std::pair<int, int>>> floors;  // cells (i, j) of each floor, bottom first

  int Capacity(int floorCount) const {
    int n = 0;
    for (int f = 0; f < floorCount && f < static_cast<int>(floors.size()); ++f)
      n += static_cast<int>(floors[f].size());
    return n;
  }
};

bool InShape(int i, int j, int w, int h, int shape) {
  const bool corner = (i == 0 || i == w - 1) && (j == 0 || j == h - 1);
  switch (shape) {
    case 1:
      return !(corner && w >= 3 && h >= 3);  // corners cut
    case 2: {                                // a rounded diamond
      const double di = std::abs(i - (w - 1) / 2.0) / std::max(1.0, (w - 1) / 2.0);
      const double dj = std::abs(j - (h - 1) / 2.0) / std::max(1.0, (h - 1) / 2.0);
      return di + dj <= 1.35;
    }
    case 3: {  // an open middle column on wide boards
      return !(w >= 5 && w % 2 == 1 && i == w / 2 && j > 0 && j < h - 1);
    }
    default:
      return true;
  }
}

Pyramid MakePyramid(int w, int h, int shape, int maxFloors) {
  Pyramid p{w, h, shape, {}};
  std::vector<std::pair<int, int>> base;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (InShape(i, j, w, h, shape)) base.emplace_back(i, j);
  p.floors.push_back(base);
  for (int f = 1; f < maxFloors; ++f) {
    const auto& below = p.floors.back();
    auto has = [&below](int i, int j) {
      return std::find(below.begin(), below.end(), std::pair{i, j}) != below.end();
    };
    std::vector<std::pair<int, int>> next;
    for (auto [i, j] : below)
      if (has(i + 1, j) && has(i, j + 1) && has(i + 1, j + 1)) next.emplace_back(i, j);
    if (next.empty()) break;
    p.floors.push_back(std::move(next));
  }
  return p;
}

// Cells of one floor ordered from its middle outwards (a random tie-break keeps the shapes varied).
std::vector<std::pair<int, int>> MiddleFirst(const std::vector<std::pair<int, int>>& cells,
                                             puzzle::RandomSource& random) {
  double mi = 0, mj = 0;
  for (auto [i, j] : cells) mi += i, mj += j;
  mi /= static_cast<double>(cells.size()), mj /= static_cast<double>(cells.size());
  std::vector<std::pair<double, std::pair<int, int>>> ranked;
  for (auto c : cells)
    ranked.emplace_back(std::abs(c.first - mi) + std::abs(c.second - mj) + random.Below(100) / 1000.0, c);
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::pair<int, int>> out;
  for (auto& [d, c] : ranked) out.push_back(c);
  return out;
}

// `count` tiles on exactly `floors` floors (fewer when the count is too small for them). The smallest
// pyramid that holds them is chosen and the surplus peeled off the outer cells of the upper floors, top
// floor first, each keeping at least one tile (a one-floor board is trimmed from its edges instead).
std::vector<TilePos> LayPyramid(int count, int floors, puzzle::RandomSource& random) {
  for (int f = floors; f >= 1; --f) {
    std::vector<Pyramid> fits;
    int bestCap = 1 << 30;
    for (int w = 2; w <= 8; ++w) {
      for (int h = 2; h <= 9; ++h) {
        if (w > h + 2) continue;  // portrait screens: no wide boards
        for (int shape = 0; shape < 4; ++shape) {
          Pyramid p = MakePyramid(w, h, shape, f);
          if (static_cast<int>(p.floors.size()) < f || p.Capacity(f) < count) continue;
          // What can be peeled: all but one tile of each upper floor.
          int peel = 0;
          for (int fl = 1; fl < f; ++fl) peel += static_cast<int>(p.floors[fl].size()) - 1;
          if (f == 1) peel = static_cast<int>(p.floors[0].size()) - 1;
          if (p.Capacity(f) - count > peel) continue;
          bestCap = std::min(bestCap, p.Capacity(f));
          fits.push_back(std::move(p));
        }
      }
    }
    std::erase_if(fits, [bestCap, f](const Pyramid& p) { return p.Capacity(f) > bestCap + bestCap / 4; });
    if (fits.empty()) continue;
    const Pyramid& p = fits[static_cast<std::size_t>(random.Below(static_cast<int>(fits.size())))];
    std::vector<std::vector<std::pair<int, int>>> kept(static_cast<std::size_t>(f));
    for (int fl = 0; fl < f; ++fl)
      kept[static_cast<std::size_t>(fl)] = MiddleFirst(p.floors[static_cast<std::size_t>(fl)], random);
    int surplus = p.Capacity(f) - count;
    for (int fl = f - 1; fl >= (f == 1 ? 0 : 1) && surplus > 0; --fl) {
      auto& cells = kept[static_cast<std::size_t>(fl)];
      const int drop = std::min(surplus, static_cast<int>(cells.size()) - 1);
      cells.resize(cells.size() - static_cast<std::size_t>(drop));
      surplus -= drop;
    }
    assert(surplus == 0);
    std::vector<TilePos> out;
    const int x0 = kCentre - (p.w - 1);
    const int y0 = kCentre - (p.h - 1);
    for (int fl = 0; fl < f; ++fl)
      for (auto [i, j] : kept[static_cast<std::size_t>(fl)])
        out.emplace_back(fl + 1, x0 + 2 * i + fl, y0 + 2 * j + fl);
    return out;
  }
  // Never reached for counts up to the largest board; kept so that a caller error stays visible.
  assert(false && "no layout holds that many tiles");
  return {};
}

struct Bounds {
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  void Add(const TilePos& p) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
};

// Piles stand on floor 1 beside the pyramid, three half-tiles clear of it, so nothing covers them: left
// (drawn to the left), right, then below, alternating; each pile's top tile is its only takeable one.
void AddPiles(MapTileData& board, const std::vector<int>& lengths, const Bounds& b) {
  int perSide[3] = {0, 0, 0};
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const int side = static_cast<int>(k % 3);
    const int n = perSide[side]++;
    const int offset = (n % 2 == 0 ? 1 : -1) * ((n + 1) / 2) * 4;  // 0, -4, +4, -8 ...
    TilePos base;
    int direction = 0;
    if (side == 0) base = TilePos(1, b.minX - 3, (b.minY + b.maxY) / 2 + offset), direction = 4;
    if (side == 1) base = TilePos(1, b.maxX + 3, (b.minY + b.maxY) / 2 + offset), direction = 2;
    if (side == 2) base = TilePos(1, (b.minX + b.maxX) / 2 + offset, b.minY - 3), direction = 3;
    for (int s = 0; s < lengths[k]; ++s)
      board.map.insert(TilePos(1, base.x, base.y, s), TileData(0, direction));
  }
}

std::vector<int> PickArts(int count, puzzle::RandomSource& random) {
  std::vector<int> arts(kArtsInSet);
  for (int i = 0; i < kArtsInSet; ++i) arts[static_cast<std::size_t>(i)] = i;
  random.Shuffle(arts);
  arts.resize(static_cast<std::size_t>(count));
  return arts;
}

// `sets` spread over `groups` as evenly as possible, the extra sets on random groups; a gold group gets one
// set (two on big boards) so that its tiles stay a prize.
std::vector<int> SpreadSets(int sets, int groups, int goldGroup, puzzle::RandomSource& random) {
  std::vector<int> counts(static_cast<std::size_t>(groups), 0);
  int left = sets;
  if (goldGroup > 0) {
    const int gold = sets >= 20 ? 2 : 1;
    counts[static_cast<std::size_t>(goldGroup - 1)] = gold;
    left -= gold;
  }
  std::vector<int> others;
  for (int g = 1; g <= groups; ++g)
    if (g != goldGroup) others.push_back(g);
  for (int k = 0; k < left; ++k) {
    if (k % static_cast<int>(others.size()) == 0) random.Shuffle(others);
    ++counts[static_cast<std::size_t>(others[static_cast<std::size_t>(k) % others.size()] - 1)];
  }
  return counts;
}

// ---- one phase ------------------------------------------------------------------------------------------

MapTileData MakePhase(int sets, int groups, int floors, int piles, bool gold, puzzle::RandomSource& random) {
  groups = std::clamp(groups, gold ? 2 : 1, std::min(sets, kArtsInSet));
  const int tiles = 3 * sets;
  std::vector<int> pileLengths;
  int pileTiles = 0;
  for (int k = 0; k < piles; ++k) {
    const int len = 2 + random.Below(3);
    if (tiles - pileTiles - len < 6) break;
    pileLengths.push_back(len);
    pileTiles += len;
  }
  MapTileData board;
  Bounds bounds;
  int topFloor = 1;
  for (const TilePos& p : LayPyramid(tiles - pileTiles, floors, random)) {
    board.map.insert(p, TileData(0, 0));
    bounds.Add(p);
    topFloor = std::max(topFloor, p.floor);
  }
  AddPiles(board, pileLengths, bounds);
  board.maxFloor = topFloor;
  board.tileArtList = PickArts(groups, random);
  board.goldIndex = gold ? 1 + random.Below(groups) : -1;
  board.groupMaxSetCount = SpreadSets(sets, groups, board.goldIndex, random);
  return board;
}

// ---- the tutorial boards --------------------------------------------------------------------------------

// Level 1: three rows of three well apart; the first-game tutorial taps (1, 9, 7), (1, 13, 7) and
// (1, 17, 7) in turn, so those three carry one pre-set group and vanish together.
MapTileData FirstGameBoard() {
  MapTileData b;
  for (int y : {7, 11, 3}) {
    for (int x : {9, 13, 17}) b.map.insert(TilePos(1, x, y), TileData(y == 7 ? 1 : 0, 0));
  }
  b.tileArtList = {0, 1, 2};
  b.groupMaxSetCount = {1, 1, 1};
  return b;
}

// The gold tutorial's level: three floors, two side piles. The tutorial taps the floor-3 tiles (3, 11, 9)
// and (3, 17, 9), then the top of the pile at (1, 13, 4); they are the gold group's one set, pre-set so
// that they match, and nothing on a higher floor lies over that pile.
MapTileData GoldTutorialBoard(puzzle::RandomSource& random) {
  MapTileData b;
  b.maxFloor = 3;
  b.map.insert(TilePos(3, 11, 9), TileData(1, 0));
  b.map.insert(TilePos(3, 17, 9), TileData(1, 0));
  b.map.insert(TilePos(1, 13, 4, 0), TileData(0, 3));
  b.map.insert(TilePos(1, 13, 4, 1), TileData(1, 3));
  for (int x : {13, 15}) b.map.insert(TilePos(3, x, 9), TileData(0, 0));
  for (int y : {8, 10})
    for (int x = 10; x <= 18; x += 2) b.map.insert(TilePos(2, x, y), TileData(0, 0));
  for (int y : {7, 9, 11})
    for (int x = 9; x <= 19; x += 2) b.map.insert(TilePos(1, x, y), TileData(0, 0));
  b.map.insert(TilePos(1, 5, 9, 0), TileData(0, 4));
  b.map.insert(TilePos(1, 5, 9, 1), TileData(0, 4));
  const int sets = static_cast<int>(b.map.size()) / 3;  // 36 tiles
  b.tileArtList = PickArts(6, random);
  b.goldIndex = 1;
  b.groupMaxSetCount = {1};
  std::vector<int> rest = SpreadSets(sets - 1, 5, 0, random);
  b.groupMaxSetCount.insert(b.groupMaxSetCount.end(), rest.begin(), rest.end());
  return b;
}

int EditingSize(const MapData& level) {
  int extent = 0;
  for (const MapTileData& b : level.mapList.maps)
    for (const auto& [pos, data] : b.map) extent = std::max({extent, pos.x, pos.y});
  return std::max(13, (extent + 3) / 2);
}

MapData::Difficulty DifficultyOf(double d) {
  if (d < 0.35) return MapData::Difficulty::EASY;
  if (d < 0.65) return MapData::Difficulty::NORMAL;
  return MapData::Difficulty::HARD;
}

}  // namespace

// ---- the plan -------------------------------------------------------------------------------------------

LevelPlan PlanLevel(int level, const GeneratorSettings& settings) {
  const int area = (level - 1) / kAreaLevels;
  const int pos = (level - 1) % kAreaLevels;
  const int inBlock = pos % 10;
  LevelPlan plan;
  // Rising through each area of 60, a little higher in every later area, with a small rise inside every
  // block of ten; the first level of a block is a breather.
  double d = 0.06 + 0.58 * pos / (kAreaLevels - 1.0) + 0.07 * area + 0.05 * inBlock / 9.0;
  plan.breather = pos > 0 && inBlock == 0;
  if (plan.breather) d *= 0.55;
  if (level <= 10) d = std::min(d, 0.02 * level);
  plan.difficulty = std::clamp(d, 0.0, 0.84);
  d = plan.difficulty;
  plan.floors = std::clamp(1 + static_cast<int>(std::lround(d * 5.2)), 1, 5);
  if (level <= 3) plan.floors = 1;
  plan.piles = level < 6 ? 0 : static_cast<int>(std::lround(d * 4.5));
  plan.phases = 1;
  if (level >= 25 && inBlock >= 7) plan.phases = 2;
  if (level >= 100 && inBlock == 9) plan.phases = 3;
  plan.sets = 3 + static_cast<int>(std::lround(d * 30)) + (plan.phases - 1) * 5;
  plan.groups = std::clamp(3 + static_cast<int>(std::lround(d * 15)), 3, 18);
  plan.gold = level >= settings.goldTutorialLevel;
  return plan;
}

// ---- levels ---------------------------------------------------------------------------------------------

MapData GenerateLevel(int level, const GeneratorSettings& settings) {
  auto random = LevelRandom(settings.seed, level);
  const LevelPlan plan = PlanLevel(level, settings);
  MapData out;
  out.mapList.maps.clear();
  out.gid = level;
  out.difficulty = DifficultyOf(plan.difficulty);
  out.rewardCoin = 30 + 10 * ((level - 1) / 10);
  if (level == 1) {
    out.mapList.maps.push_back(FirstGameBoard());
  } else if (level == settings.goldTutorialLevel) {
    out.mapList.maps.push_back(GoldTutorialBoard(random));
  } else {
    // Sets split over the phases, the later phases a little larger.
    int left = plan.sets;
    for (int p = 0; p < plan.phases; ++p) {
      const int share = p == plan.phases - 1 ? left : plan.sets * (2 + p) / (3 * plan.phases + 1);
      const int sets = std::max(3, share);
      left -= sets;
      const int floors = std::max(1, plan.floors - (plan.phases - 1 - p));
      out.mapList.maps.push_back(
          MakePhase(sets, std::min(plan.groups, sets), floors, plan.piles, plan.gold, random));
    }
  }
  out.size = EditingSize(out);
  const int maxGold = puzzle::GameCore::ComputeMaxGold(out);
  for (int i = 0; i < 3; ++i) {
    out.expList[static_cast<std::size_t>(i)] =
        static_cast<int>(std::ceil(maxGold * settings.starRates[static_cast<std::size_t>(i)] / 100.0));
  }
  return out;
}

std::vector<puzzle::MapPacketData> GenerateLevels(const GeneratorSettings& settings) {
  std::vector<puzzle::MapPacketData> rows;
  rows.reserve(static_cast<std::size_t>(settings.levelCount));
  for (int level = 1; level <= settings.levelCount; ++level)
    rows.push_back(GenerateLevel(level, settings).ToPacketData());
  return rows;
}

// ---- the table file -------------------------------------------------------------------------------------

design_data::Result<design_data::SpecData> ReadContentFolder(const std::filesystem::path& dir) {
  using R = design_data::Result<design_data::SpecData>;
  auto read = [&dir](const char* name, nlohmann::json& out, std::string& error) {
    const std::filesystem::path path = dir / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read " + path.string();
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = nlohmann::json::parse(text.str(), nullptr, false);
    if (out.is_discarded()) {
      error = path.string() + ": not valid JSON";
      return false;
    }
    return true;
  };
  nlohmann::json localize, options, tables;
  std::string error;
  if (!read("localize.json", localize, error) || !read("options.json", options, error) ||
      !read("tables.json", tables, error)) {
    return R::Fail(error);
  }
  if (!tables.is_object()) return R::Fail((dir / "tables.json").string() + ": expected one object");
  nlohmann::json merged = tables;
  merged["specLocalize"] = localize;
  merged["specOption"] = options;
  merged.erase("specMap");
  merged.erase("specDataVersion");
  auto data = design_data::SpecDataFromJson(merged);
  if (!data) return R::Fail(dir.string() + ": " + data.error());
  return data;
}

design_data::SpecData BuildSpecData(design_data::SpecData content,
                                    std::vector<puzzle::MapPacketData> levels) {
  content.specMap = std::move(levels);
  content.specDataVersion.clear();
  for (const char* name : {"map", "option", "tileart", "background", "shop", "localize", "mission", "farm",
                           "starbox", "pickgame", "targetbonus", "starpass"}) {
    content.specDataVersion.push_back({name, "", 1});
  }
  return content;
}

design_data::Result<std::string> GenerateTableFile(const std::filesystem::path& contentDir,
                                                   std::uint64_t seed) {
  auto content = ReadContentFolder(contentDir);
  if (!content) return design_data::Result<std::string>::Fail(content.error());
  // The option accessors read the process-wide option map; read what the generator needs and leave it
  // as it was found.
  std::unordered_map<std::string, std::string> options;
  for (const auto& row : content.value().specOption) options.emplace(row.option_id, row.value);
  auto intOption = [&options](const char* key, int fallback) {
    auto it = options.find(key);
    if (it == options.end()) return fallback;
    return design_data::OptionDataManager::ParseInt(it->second).value_or(fallback);
  };
  GeneratorSettings settings;
  settings.seed = seed;
  settings.levelCount = intOption("MAX_LEVEL", 200);
  settings.goldTutorialLevel = intOption("GOLD_EXP_TUTORIAL_STAGE", 12);
  settings.starRates = {intOption("STAR_GRADE_COUNT1", 0), intOption("STAR_GRADE_COUNT2", 40),
                        intOption("STAR_GRADE_COUNT3", 80)};
  if (settings.levelCount < 1 || settings.levelCount > 10000) {
    return design_data::Result<std::string>::Fail("MAX_LEVEL must lie between 1 and 10000");
  }
  design_data::SpecData data = BuildSpecData(std::move(content).value(), GenerateLevels(settings));
  return design_data::Result<std::string>::Ok(design_data::SpecDataToJsonText(data, 1) + "\n");
}

}  // namespace croptangle::tools
