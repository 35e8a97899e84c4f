// croptangle-cli replay: plays a play record (docs/play-record.md) through a PlaySession with the record's
// level, seed, flight rule and tuning, printing the same JSON lines as play and the final state.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "commands.h"
#include "design_data/play_record_json.h"
#include "play_output.h"
#include "puzzle/play_session.h"

namespace croptangle::cli {
namespace {

// Replays a recorded play and, on request, proves that it still ends where it did. The record's
// flight rule builds the session, the printer subscribes to it, and only then is the record
// played, so event lines appear during the replay and the state line follows. The exit code is 2
// when the record is refused on reading or replaying, 1 when the check finds another end state,
// and 0 otherwise.
struct ReplayOptions {
  std::string file;
  bool check = false;
};

// Every number in the tray and row is followed by a space, so groups 3 and 5 print as "[3 5 ]" and
// an empty tray as "[]". The board appears only as its tile count.
std::string Describe(const puzzle::PlayRecordFinal& f) {
  std::string groups;
  for (int g : f.tray) groups += std::to_string(g) + " ";
  std::string row;
  for (int g : f.row) row += std::to_string(g) + " ";
  return "gameTicks " + std::to_string(f.gameTicks) + ", phase " + std::to_string(f.phase) + ", coin " +
         std::to_string(f.coin) + ", exp " + std::to_string(f.exp) + ", stars " + std::to_string(f.stars) +
         ", reward " + std::to_string(f.reward) + ", result \"" + f.result + "\", tray [" + groups +
         "], row [" + row + "], board " + std::to_string(f.boardTiles) + " tiles";
}

void RunReplay(const ReplayOptions& options) {
  auto record = design_data::ReadPlayRecordFile(options.file);
  if (!record) {
    std::cerr << "play record refused: " << record.error() << "\n";
    SetExitCode(2);
    return;
  }
  const puzzle::PlayRecord& r = record.value();
  puzzle::PlaySession session(r.flight);
  // Must exist before ReplayRecord runs: events raised before it subscribes would not be printed.
  PlayOutput output(session);
  std::string error;
  // Lines of events raised before a refusal are already on stdout; the state line is then left
  // out.
  if (!puzzle::ReplayRecord(r, session, error)) {
    std::cerr << "play record refused: " << error << "\n";
    SetExitCode(2);
    return;
  }
  output.PrintState();
  // Pushes the JSON lines out before a mismatch is written to stderr, which keeps the order when
  // both streams share a terminal.
  std::cout.flush();
  if (options.check) {
    const puzzle::PlayRecordFinal replayed = session.FinalState();
    if (!(replayed == r.final)) {
      std::cerr << "the replay ends elsewhere than the recorded play:\n  recorded: " << Describe(r.final)
                << "\n  replayed: " << Describe(replayed) << "\n";
      SetExitCode(1);
      return;
    }
  }
  SetExitCode(0);
}

}  // namespace

void RegisterReplayCommand(CLI::App& app) {
  // CLI11 fills these fields while parsing, after this function has returned; the callback's copy
  // of the pointer keeps them alive until then.
  auto options = std::make_shared<ReplayOptions>();
  CLI::App* cmd = app.add_subcommand("replay", "Replay a play record; print engine events as JSON lines");
  cmd->add_option("file", options->file, "The play record (croptangle --record)")->required();
  cmd->add_flag("--check", options->check,
                "Exit 1 when the replay does not end in the state the record was written with");
  cmd->callback([options] { RunReplay(*options); });
}

}  // namespace croptangle::cli
