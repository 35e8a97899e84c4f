// croptangle-cli play: plays a level through a fresh PlaySession (fixed flight time) from a tap script and
// prints every engine event and the final state as JSON lines.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "commands.h"
#include "play_output.h"
#include "puzzle/game_settings.h"
#include "puzzle/map_data_util.h"
#include "puzzle/play_session.h"
#include "puzzle/playable_board.h"

namespace croptangle::cli {
namespace {

using Json = nlohmann::ordered_json;
using namespace croptangle::puzzle;

// Everything is checked before play starts: the level, the seed, the flight time and then the
// whole script, with exit code 2 for a failure. ParseScript turns the lines into Command values,
// and ScriptedPlay runs them in order on one PlaySession, with a PlayOutput built over that
// session doing the printing. Game time is stepped only by wait commands, one frame of kFrameTicks
// at a time, and never by a real clock. The final state is printed after the last command.
constexpr Ticks kFrameTicks = kTicksPerSecond / 60;
// The limit for a single wait and for the flight time. At 60 frames a second it gives at most
// 216000 frames, which fits the int in Command.
constexpr double kMaxWaitSeconds = 3600.0;

struct PlayOptions {
  std::string levelText;
  std::string levelFile;
  // Kept as text so that RunPlay can parse the full 64-bit range itself and quote a bad value in
  // its message.
  std::string seed = "0";
  double flight = GameSettings::StockDownDurtaion;
  std::string scriptFile;
};

// One script line, checked before the play starts.
struct Command {
  // The kind decides which field counts: pos for Tap, index for Over, item for Item and frames for
  // Wait. The others keep their defaults.
  enum class Kind { Tap, Over, Item, Wait, State } kind;
  std::string line;  // as written, for refusals
  TilePos pos;
  int index = 0;
  GameItemType item = GameItemType::NULL_;
  int frames = 0;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::optional<int> Int(const std::string& word) {
  // Plain decimal only: no blanks (the words are already split) and no plus sign.
  if (word.empty() || word[0] == '+') return std::nullopt;
  return MapDataUtil::ParseInt(word);
}

std::optional<double> Seconds(const std::string& word) {
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // Parsing stops at the first character that does not fit, so the end test refuses "1.5s". The
  // words "inf" and "nan" do parse, hence the finite test.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Parses the whole script; false with `error` naming the line when any line is bad.
bool ParseScript(std::istream& in, std::vector<Command>& commands, std::string& error) {
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so the number in a message matches the line in the script
    // file.
    ++number;
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    // A # starts a comment only at the beginning of a line. After a command it is one more word,
    // so "state # note" is refused for having arguments.
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    const std::vector<std::string> w = Words(line);
    // Fills in the error and returns false, so that "return bad(...)" ends the parse. Dumping the
    // line as JSON quotes it and escapes odd characters.
    auto bad = [&](const std::string& why) {
      error = "script line " + std::to_string(number) + " (" + Json(line).dump() + "): " + why;
      return false;
    };
    // State is the starting kind, so the state branch below only has to check the word count.
    Command c{Command::Kind::State, line};
    if (w[0] == "tap") {
      if (w.size() != 5) return bad("tap needs FLOOR X Y STACK");
      auto floor = Int(w[1]), x = Int(w[2]), y = Int(w[3]), stack = Int(w[4]);
      if (!floor || !x || !y || !stack) return bad("tap takes four integers");
      c.kind = Command::Kind::Tap;
      c.pos = TilePos(*floor, *x, *y, *stack);
    } else if (w[0] == "over") {
      if (w.size() != 2) return bad("over needs INDEX");
      auto index = Int(w[1]);
      if (!index) return bad("over takes an integer index");
      c.kind = Command::Kind::Over;
      // Only the number's form is checked here. An index the session does not accept shows up as a
      // refusal during play.
      c.index = *index;
    } else if (w[0] == "item") {
      if (w.size() != 2) return bad("item needs undo, hint, shuffle or stock_over");
      c.kind = Command::Kind::Item;
      if (w[1] == "undo") {
        c.item = GameItemType::UNDO;
      } else if (w[1] == "hint") {
        c.item = GameItemType::HINT;
      } else if (w[1] == "shuffle") {
        c.item = GameItemType::SHUFFLE;
      } else if (w[1] == "stock_over") {
        c.item = GameItemType::STOCK_OVER;
      } else {
        return bad("unknown item " + Json(w[1]).dump());
      }
    } else if (w[0] == "wait") {
      if (w.size() != 2) return bad("wait needs SECONDS");
      auto seconds = Seconds(w[1]);
      if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds)
        return bad("wait takes seconds from 0 to 3600");
      c.kind = Command::Kind::Wait;
      // Whole frames of 1/60 s, rounded up; the small tolerance keeps 0.5 at 30 frames.
      c.frames = static_cast<int>(std::ceil(*seconds * 60.0 - 1e-9));
    } else if (w[0] == "state") {
      if (w.size() != 1) return bad("state takes no arguments");
    } else {
      return bad("unknown command " + Json(w[0]).dump());
    }
    commands.push_back(std::move(c));
  }
  // An empty script is valid: the play starts and only its final state is asked for.
  return true;
}

class ScriptedPlay {
 public:
  ScriptedPlay(const PlayOptions& options, std::uint64_t seed)
      : session_(TrayFlightRule::Fixed(options.flight)), output_(session_), seed_(seed) {}

  void Start(const MapData& level) {
    session_.Start(level, level.rewardCoin, 1, seed_,
                   std::make_shared<const PlayTuning>(PlayTuning::FromOptions()));
  }

  // A command the session turns down is reported with its line and play goes on with the next one.
  // Such refusals do not change the exit code.
  void Run(const Command& c) {
    switch (c.kind) {
      case Command::Kind::Tap:
        if (!session_.Tap(c.pos)) output_.Refused(c.line);
        break;
      case Command::Kind::Over:
        if (!session_.TapStockOver(c.index)) output_.Refused(c.line);
        break;
      case Command::Kind::Item:
        // Nothing is spent: no wallet.
        if (session_.UseItem(c.item, nullptr) != ItemUse::Used) output_.Refused(c.line);
        break;
      case Command::Kind::Wait:
        // Time advances frame by frame, not in one jump: "wait 0.5" makes 30 steps.
        for (int i = 0; i < c.frames; ++i) session_.StepTicks(kFrameTicks);
        break;
      case Command::Kind::State:
        output_.PrintState();
        break;
    }
  }

  void PrintState() { output_.PrintState(); }

 private:
  // Must stay declared before output_: members are initialised in declaration order, and output_
  // is constructed from this session.
  PlaySession session_;
  PlayOutput output_;
  std::uint64_t seed_;
};

void RunPlay(const PlayOptions& options) {
  auto level = ReadLevelOrFail(options.levelText, options.levelFile);
  if (!level) return;
  std::string error;
  // A text can parse as a level and still not be playable, so this second test comes before any
  // session is made.
  if (auto unplayable = PlayableBoardError(level.value())) {
    std::cerr << "level cannot be played: " << *unplayable << "\n";
    SetExitCode(2);
    return;
  }
  std::uint64_t seed = 0;
  {
    const std::string& s = options.seed;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
    // Parsing an unsigned number accepts no sign, so "-1" and "+1" fail. "7x" fails the end test,
    // and 18446744073709551616 is reported as out of range.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
      std::cerr << "--seed takes a whole number from 0 to 18446744073709551615, not " << Json(s).dump()
                << "\n";
      SetExitCode(2);
      return;
    }
  }
  // The finite test is needed for NaN, which compares false with both limits and would otherwise
  // pass.
  if (!std::isfinite(options.flight) || options.flight < 0 || options.flight > kMaxWaitSeconds) {
    std::cerr << "--flight takes seconds from 0 to 3600\n";
    SetExitCode(2);
    return;
  }

  std::vector<Command> commands;
  bool parsed = false;
  if (options.scriptFile.empty()) {
    // Standard input is read to its end before the first command runs, so a caller cannot wait for
    // events between commands.
    parsed = ParseScript(std::cin, commands, error);
  } else {
    std::ifstream in(options.scriptFile);
    if (!in) {
      std::cerr << "cannot read the script file " << options.scriptFile << "\n";
      SetExitCode(2);
      return;
    }
    parsed = ParseScript(in, commands, error);
  }
  // One bad line stops the whole script, so no part of it is played.
  if (!parsed) {
    std::cerr << error << "\n";
    SetExitCode(2);
    return;
  }

  ScriptedPlay play(options, seed);
  play.Start(level.value());
  for (const Command& c : commands) play.Run(c);
  // Printed in any case, so a script ending in "state" shows the same state twice.
  play.PrintState();
  std::cout.flush();
  SetExitCode(0);
}

}  // namespace

void RegisterPlayCommand(CLI::App& app) {
  auto options = std::make_shared<PlayOptions>();
  CLI::App* cmd =
      app.add_subcommand("play", "Play a level from a tap script; print engine events as JSON lines");
  cmd->add_option("--seed", options->seed, "Seed of the play's random source (default 0)");
  cmd->add_option("--flight", options->flight, "Flight time of a tile into the tray, seconds (default 0.8)");
  cmd->add_option("--script", options->scriptFile, "Script file (default: standard input)");
  // The shared helper sets the callback, so RunPlay is reached only when one of the level options
  // was given.
  AddLevelInputOptions(*cmd, options->levelText, options->levelFile, [options] { RunPlay(*options); });
}

}  // namespace croptangle::cli
