// Registration of croptangle-cli's subcommands: each command file adds its own subcommand to the app.
#pragma once

namespace CLI {
class App;
}

namespace croptangle::cli {

// Every Register* adds one subcommand (or a group) to `app`; the command's handler runs from its callback
// and sets the process exit code through SetExitCode.
void RegisterLevelCommand(CLI::App& app);
void RegisterPlayCommand(CLI::App& app);

void SetExitCode(int code);
int ExitCode();

}  // namespace croptangle::cli
