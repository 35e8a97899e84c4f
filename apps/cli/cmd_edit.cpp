// croptangle-cli edit: the map tool without a screen. One edit command a line on standard input, one JSON
// line for each on standard output, against the embedded level store or an HTTP level store.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "commands.h"
#include "design_data/spec_data_json.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/data_folder.h"
#include "engine/base/environment.h"
#include "map_tool/model/embedded_level_store.h"
#include "map_tool/model/http_level_store.h"
#include "map_tool/model/map_edit_script.h"
#include "system_clipboard.h"

namespace croptangle::cli {
namespace {

// A session, a level store and a clipboard are prepared from the options, then standard input is
// read to its end through one MapEditScript that works on all three. RegisterEditCommand lets the
// parser fill a shared EditOptions, and its callback hands them to RunEdit. A failure while
// preparing prints to standard error and ends the command before any line is read. Once the loop
// is reached the exit code is 0, whatever the replies say, so a caller has to read the JSON lines
// to learn how each command went.
struct EditOptions {
  std::string levelText;
  std::string levelFile;
  std::string dataDir;
  std::string store;
  std::string table = std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json";
  bool systemClipboard = false;
};

// The built-in levels the embedded store starts with (read only when a new store is seeded).
std::vector<puzzle::MapPacketData> BuiltInLevels(const std::string& table) {
  auto data = design_data::ReadSpecDataFile(table);
  if (!data) {
    // An unreadable table is not fatal: the empty list means the store opens without seed levels.
    std::cerr << "edit: the embedded store starts empty: " << data.error() << "\n";
    return {};
  }
  std::vector<puzzle::MapPacketData> levels;
  for (const auto& row : data.value().specMap) {
    // Empty slots are dropped, so the list can be shorter than the table.
    if (!design_data::IsEmptyMapSlot(row)) levels.push_back(row);
  }
  return levels;
}

void RunEdit(const EditOptions& options) {
  map_tool::MapToolSession session;
  // With neither option the session keeps its default level. When reading fails, ReadLevelOrFail
  // has already printed the reason and set the exit code.
  if (!options.levelFile.empty() || !options.levelText.empty()) {
    auto level = ReadLevelOrFail(options.levelText, options.levelFile);
    if (!level) return;
    session.level = std::move(*level);
  }

  // The HTTP store is built on this client. Locals are destroyed in reverse order, so declaring
  // the client first lets it outlive the store.
  std::unique_ptr<engine::CurlHttpClient> http;
  std::unique_ptr<map_tool::LevelStoreTransport> store;
  if (!options.store.empty()) {
    http = std::make_unique<engine::CurlHttpClient>();
    store = std::make_unique<map_tool::HttpLevelStore>(*http, options.store);
  } else {
    engine::DataFolder folder;
    std::optional<std::filesystem::path> dir;
    if (!options.dataDir.empty()) dir = options.dataDir;
    if (auto status = engine::DataFolder::Open(dir, engine::Environment::System(), folder); !status.ok()) {
      std::cerr << "edit: " << status.error() << "\n";
      SetExitCode(1);
      return;
    }
    std::string error;
    const std::string table = options.table;
    // The seed levels go in as a callback, not as a list, so the table file is read only if Open
    // asks for them.
    store = map_tool::EmbeddedLevelStore::Open(
        folder.File(map_tool::EmbeddedLevelStore::kFileName), [&table] { return BuiltInLevels(table); },
        &error);
    if (!store) {
      std::cerr << "edit: " << error << "\n";
      SetExitCode(1);
      return;
    }
  }

  map_tool::ProcessClipboard processClipboard;
  SystemClipboard systemClipboard;
  // The two clipboards are different types, so one branch is cast to the shared base to give the
  // conditional a single pointer type.
  map_tool::MapClipboard* clipboard =
      options.systemClipboard ? static_cast<map_tool::MapClipboard*>(&systemClipboard) : &processClipboard;
  map_tool::MapEditScript script(session, store.get(), clipboard,
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
  for (std::string line; std::getline(std::cin, line);) {
    // Input with CRLF line ends leaves a carriage return behind after getline. An empty line is
    // still run, which keeps replies and input lines in step.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The flush lets a program driving this through pipes read each reply before it sends the next
    // command.
    std::cout << script.Run(line) << "\n" << std::flush;
  }
  SetExitCode(0);
}

}  // namespace

void RegisterEditCommand(CLI::App& app) {
  // The callback holds a copy of this pointer, so the fields the parser writes to stay alive after
  // this function returns.
  auto options = std::make_shared<EditOptions>();
  CLI::App* cmd =
      app.add_subcommand("edit", "Edit a level headless: commands on stdin, JSON lines on stdout");
  auto* file = cmd->add_option("--level-file", options->levelFile, "Level text file to start from");
  cmd->add_option("--level-text", options->levelText, "Level text to start from")->excludes(file);
  cmd->add_option("--data-dir", options->dataDir, "Data folder holding the embedded level store");
  cmd->add_option("--store", options->store, "Address of an HTTP level store (instead of the embedded one)");
  cmd->add_option("--table", options->table, "Table file whose levels seed a new embedded store");
  cmd->add_flag("--system-clipboard", options->systemClipboard,
                "Copy and paste through the desktop's clipboard (wl-copy/wl-paste or xclip)");
  cmd->callback([options] { RunEdit(*options); });
}

}  // namespace croptangle::cli
