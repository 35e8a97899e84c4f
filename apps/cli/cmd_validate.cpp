// croptangle-cli validate: the map rules, the board invariant and the readability of every level of a
// table file, one line per violation and a summary; exit 1 when anything is wrong.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "commands.h"
#include "design_data/spec_data_json.h"
#include "tools/level_check.h"

namespace croptangle::cli {
namespace {

void RunValidate(const std::string& table) {
  auto data = design_data::ReadSpecDataFile(table);
  if (!data) {
    std::cerr << "validate: " << data.error() << "\n";
    SetExitCode(2);
    return;
  }
  const tools::LevelCheckReport report = tools::CheckLevels(data.value().specMap);
  for (const tools::LevelViolation& v : report.violations) std::cout << v.Line() << "\n";
  std::cout << report.Summary() << "\n";
  SetExitCode(report.violations.empty() ? 0 : 1);
}

}  // namespace

void RegisterValidateCommand(CLI::App& app) {
  auto table = std::make_shared<std::string>(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json");
  CLI::App* cmd = app.add_subcommand("validate", "Check every level of a table file against the map rules");
  cmd->add_option("--table", *table, "Table file (default: the built-in assets/spec_data.json)");
  cmd->callback([table]() { RunValidate(*table); });
}

}  // namespace croptangle::cli
