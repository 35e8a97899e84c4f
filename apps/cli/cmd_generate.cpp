// croptangle-cli generate: builds the levels from a seed and writes the built-in table file (the content
// tables, the levels and the version list).
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>

#include "commands.h"
#include "design_data/spec_data_json.h"
#include "tools/level_check.h"
#include "tools/level_generator.h"

namespace croptangle::cli {
namespace {

// The table text is built in memory, parsed back, checked, written to a temporary file and renamed
// over the target, in that order. Each step runs only if the one before it succeeded, so a
// rejected table leaves the existing file as it was. Exit code 1 means the generated text was
// rejected, 2 that generating or writing it failed.
struct GenerateOptions {
  std::uint64_t seed = tools::kDefaultGeneratorSeed;
  std::string content = std::string(CROPTANGLE_ASSETS_DIR) + "/content";
  std::string out = std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json";
};

void RunGenerate(const GenerateOptions& options) {
  auto text = tools::GenerateTableFile(options.content, options.seed);
  if (!text) {
    std::cerr << "generate: " << text.error() << "\n";
    SetExitCode(2);
    return;
  }
  // The generator's own output must pass the level check before it may replace a table file.
  auto data = design_data::ParseSpecDataJson(text.value());
  if (!data) {
    std::cerr << "generate: the generated table does not read back: " << data.error() << "\n";
    SetExitCode(1);
    return;
  }
  // The check runs on the levels as read back from the text, so it judges what a reader of the
  // file would get.
  const tools::LevelCheckReport report = tools::CheckLevels(data.value().specMap);
  if (!report.violations.empty()) {
    for (const auto& v : report.violations) std::cerr << v.Line() << "\n";
    std::cerr << "generate: " << report.Summary() << "; nothing written\n";
    SetExitCode(1);
    return;
  }
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  const std::string temp = options.out + ".tmp";
  {
    // Binary mode keeps the bytes as generated, and the enclosing block closes the stream before
    // the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text.value();
    // A failed open also ends up here, because writing to and flushing such a stream fails too.
    if (!out.flush()) {
      std::cerr << "generate: cannot write " << temp << "\n";
      SetExitCode(2);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, options.out, ec);
  if (ec) {
    std::cerr << "generate: cannot replace " << options.out << ": " << ec.message() << "\n";
    // The message is printed first because this call reuses ec and would overwrite the reason.
    std::filesystem::remove(temp, ec);
    SetExitCode(2);
    return;
  }
  std::cout << "wrote " << data.value().specMap.size() << " levels (seed " << options.seed << ") to "
            << options.out << "\n";
  SetExitCode(0);
}

}  // namespace

void RegisterGenerateCommand(CLI::App& app) {
  auto options = std::make_shared<GenerateOptions>();
  CLI::App* cmd = app.add_subcommand("generate", "Generate the levels and write the built-in table file");
  cmd->add_option("--seed", options->seed, "Generator seed (default: the committed seed)");
  cmd->add_option("--content", options->content, "Folder of the content tables (default assets/content)");
  cmd->add_option("--out", options->out, "Table file to write (default assets/spec_data.json)");
  cmd->callback([options]() { RunGenerate(*options); });
}

}  // namespace croptangle::cli
