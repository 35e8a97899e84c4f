// The level generator: builds the game's levels from a seed, and merges them with the hand-made content
// tables into the built-in table file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "design_data/result.h"
#include "design_data/spec_data.h"
#include "puzzle/map_data.h"

namespace croptangle::tools {

// The seed the committed table file was generated with.
inline constexpr std::uint64_t kDefaultGeneratorSeed = 20240611;

struct GeneratorSettings {
  std::uint64_t seed = kDefaultGeneratorSeed;
  int levelCount = 200;                        // "MAX_LEVEL"
  int goldTutorialLevel = 12;                  // "GOLD_EXP_TUTORIAL_STAGE": no gold tiles before it
  std::array<int, 3> starRates = {0, 40, 80};  // for the experience thresholds of each record
};

// The design knobs of one level, from its number; exposed so that tests and docs can follow the curve.
struct LevelPlan {
  double difficulty = 0;  // 0 (gentlest) .. 1 (hardest) within the whole game
  int sets = 0;           // sets of three over all phases
  int groups = 0;         // groups (pictures) per phase
  int floors = 1;
  int piles = 0;  // piles per phase
  int phases = 1;
  bool gold = false;
  bool breather = false;
};
LevelPlan PlanLevel(int level, const GeneratorSettings& settings);

// One level, reproducible from the seed and the level number alone.
puzzle::MapData GenerateLevel(int level, const GeneratorSettings& settings);
// Every level 1..levelCount as table records.
std::vector<puzzle::MapPacketData> GenerateLevels(const GeneratorSettings& settings);

// The hand-made tables of a content folder: localize.json, options.json and tables.json.
design_data::Result<design_data::SpecData> ReadContentFolder(const std::filesystem::path& dir);

// The content tables with the levels and a version row per table, ready to be written.
design_data::SpecData BuildSpecData(design_data::SpecData content, std::vector<puzzle::MapPacketData> levels);

// Reads the content folder, takes "MAX_LEVEL", "GOLD_EXP_TUTORIAL_STAGE" and the star thresholds from its
// options, generates the levels and returns the whole table file's text.
design_data::Result<std::string> GenerateTableFile(const std::filesystem::path& contentDir,
                                                   std::uint64_t seed);

}  // namespace croptangle::tools
