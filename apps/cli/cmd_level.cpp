// croptangle-cli level: reads a level text and prints its phases and the text written back, as JSON.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands.h"
#include "puzzle/map_data_util.h"

namespace croptangle::cli {
namespace {

using Json = nlohmann::ordered_json;

// Level text becomes JSON here, and the helpers for level input are shared with the other level
// commands. AddLevelInputOptions declares the two options and wraps the command's callback;
// ReadLevelInput then fetches the text from whichever was given. RunLevel parses it into a list of
// phases, while ReadLevelOrFail turns it into one MapData for its callers. Refused input is
// reported on standard error with exit code 2, and nothing goes to standard output.
struct LevelOptions {
  std::string levelText;
  std::string levelFile;
};

// A tile's place, including its stack, comes from the map's key; group and direction come from the
// value. The ordered JSON type prints the keys in the order written here.
Json PhaseJson(const puzzle::MapTileData& board) {
  Json tiles = Json::array();
  for (const auto& [pos, data] : board.map) {
    tiles.push_back(Json{{"floor", pos.floor},
                         {"x", pos.x},
                         {"y", pos.y},
                         {"group", data.group},
                         {"stack", pos.stack},
                         {"direction", data.direction}});
  }
  return Json{{"maxFloor", board.maxFloor},
              {"goldIndex", board.goldIndex},
              {"tileArtList", board.tileArtList},
              {"groupMaxSetCount", board.groupMaxSetCount},
              {"tiles", std::move(tiles)}};
}

void RunLevel(const LevelOptions& options) {
  std::string text;
  std::string error;
  if (!ReadLevelInput(options.levelText, options.levelFile, text, error)) {
    std::cerr << error << "\n";
    SetExitCode(2);
    return;
  }
  auto list = puzzle::MapDataUtil::ParseMapListData(text);
  if (!list) {
    std::cerr << "level text refused: " << list.error() << "\n";
    SetExitCode(2);
    return;
  }
  Json phases = Json::array();
  for (const puzzle::MapTileData& board : list.value().maps) phases.push_back(PhaseJson(board));
  // The text is rebuilt from the parsed phases, not copied from the input, so comparing the two
  // shows what parsing changed.
  const Json out{{"phases", std::move(phases)}, {"text", list.value().MakeStringData()}};
  std::cout << out.dump() << "\n";
  SetExitCode(0);
}

}  // namespace

// An empty result means the message is printed and the exit code is set, so the caller only has to
// return.
std::optional<puzzle::MapData> ReadLevelOrFail(const std::string& levelText, const std::string& levelFile) {
  std::string text;
  std::string error;
  if (!ReadLevelInput(levelText, levelFile, text, error)) {
    std::cerr << error << "\n";
    SetExitCode(2);
    return std::nullopt;
  }
  auto level = puzzle::MapData::FromLevelText(text);
  if (!level) {
    std::cerr << "level text refused: " << level.error() << "\n";
    SetExitCode(2);
    return std::nullopt;
  }
  return std::move(level).value();
}

// A file name wins over the text. With both empty this succeeds with an empty text and leaves the
// verdict to the parser. The error is set only when the result is false.
bool ReadLevelInput(const std::string& levelText, const std::string& levelFile, std::string& text,
                    std::string& error) {
  if (levelFile.empty()) {
    text = levelText;
    return true;
  }
  // Binary mode leaves line ends untouched, which is why the trimming below handles carriage
  // returns as well.
  std::ifstream in(levelFile, std::ios::binary);
  if (!in) {
    error = "cannot read the level file " + levelFile;
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // A file's final line break is not part of the level.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return true;
}

void RegisterLevelCommand(CLI::App& app) {
  auto options = std::make_shared<LevelOptions>();
  CLI::App* cmd =
      app.add_subcommand("level", "Read a level text; print its phases and the text written back as JSON");
  AddLevelInputOptions(*cmd, options->levelText, options->levelFile, [options] { RunLevel(*options); });
}

// Both strings are bound by reference and written during parsing, so they must outlive this call.
// RegisterLevelCommand ensures that by capturing the shared options in run.
void AddLevelInputOptions(CLI::App& cmd, std::string& levelText, std::string& levelFile,
                          std::function<void()> run) {
  auto* text = cmd.add_option("--level-text", levelText, "The level text");
  auto* file = cmd.add_option("--level-file", levelFile, "A file holding the level text");
  text->excludes(file);
  file->excludes(text);
  cmd.callback([name = cmd.get_name(), text, file, run = std::move(run)]() {
    // The counts tell a missing option from an empty value: an explicit empty --level-text passes
    // here and reaches run.
    if (text->count() == 0 && file->count() == 0) {
      std::cerr << name << ": give --level-text or --level-file\n";
      SetExitCode(2);
      return;
    }
    run();
  });
}

}  // namespace croptangle::cli
