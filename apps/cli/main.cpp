// croptangle-cli: the headless tools (level reading, scripted play, content and player tools, the map tool).
#include <CLI/CLI.hpp>

#include "commands.h"

namespace croptangle::cli {
namespace {
// Holds the exit code that command handlers set from their callbacks during parsing, and which
// main returns once parsing ends without an error.
int g_exitCode = 0;
}
void SetExitCode(int code) { g_exitCode = code; }
int ExitCode() { return g_exitCode; }
}  // namespace croptangle::cli

int main(int argc, char** argv) {
  CLI::App app{"Croptangle's headless tools"};
  app.require_subcommand(1);
  croptangle::cli::RegisterLevelCommand(app);
  croptangle::cli::RegisterPlayCommand(app);
  croptangle::cli::RegisterReplayCommand(app);
  croptangle::cli::RegisterGenerateCommand(app);
  croptangle::cli::RegisterValidateCommand(app);
  croptangle::cli::RegisterSimulateCommand(app);
  croptangle::cli::RegisterPlayerCommand(app);
  croptangle::cli::RegisterEditCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help; exit prints the text and returns 0 then. Its various error
    // codes all become 2, matching the commands' own refusals.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return croptangle::cli::ExitCode();
}
