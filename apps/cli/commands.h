// Registration of croptangle-cli's subcommands: each command file adds its own subcommand to the app.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "puzzle/map_data.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace croptangle::cli {

// Every Register* adds one subcommand (or a group) to `app`; the command's handler runs from its callback
// and sets the process exit code through SetExitCode.
void RegisterLevelCommand(CLI::App& app);
void RegisterPlayCommand(CLI::App& app);
void RegisterReplayCommand(CLI::App& app);
void RegisterGenerateCommand(CLI::App& app);
void RegisterValidateCommand(CLI::App& app);
void RegisterSimulateCommand(CLI::App& app);
void RegisterPlayerCommand(CLI::App& app);
void RegisterEditCommand(CLI::App& app);

void SetExitCode(int code);
int ExitCode();

// The level text of --level-text or, when `levelFile` is not empty, the contents of that file (its final
// line break dropped). False with `error` naming the file when it cannot be read.
// Adds the two ways of giving a level (--level-text TEXT or --level-file FILE, one of them required) to
// `cmd`; `run` is the command's callback once one was given, otherwise "<name>: give --level-text or
// --level-file" goes to stderr with exit code 2.
void AddLevelInputOptions(CLI::App& cmd, std::string& levelText, std::string& levelFile,
                          std::function<void()> run);

bool ReadLevelInput(const std::string& levelText, const std::string& levelFile, std::string& text,
                    std::string& error);

// The level of --level-text or --level-file read as a level text; on failure the reason goes to stderr,
// the exit code becomes 2 and nothing is returned.
std::optional<puzzle::MapData> ReadLevelOrFail(const std::string& levelText, const std::string& levelFile);

}  // namespace croptangle::cli
