// croptangle: the game. Parses the command line, checks for a display, then runs the game (game.h).
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app.h"
#include "engine/backend.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/logging.h"
#include "game.h"
#include "lobby/lobby_autoplay.h"
#include "play/autoplay_bot.h"
#include "play/game_manager.h"
#include "server/network_settings.h"
#include "shell/flow/ui_script.h"

namespace {

// Usage errors and a missing display end with this code; failures at run time with 1.
constexpr int kUsageExit = 2;

}  // namespace

// Options are parsed first, then checked against each other, and only then is the game run. A
// usage error prints its reason to stderr and returns kUsageExit before logging is set up. The
// paths are parsed into local strings and copied into the options once they have passed their
// checks.
int main(int argc, char** argv) {
  using croptangle::app::AppOptions;
  AppOptions options;
  // Taken before parsing, so that the time spent on the command line counts as part of the
  // start-up.
  options.startTime = std::chrono::steady_clock::now();
  CLI::App cli{"Croptangle: match three tiles, grow your farm"};
  std::string dataDir, configFile, tableFile, screenshot;
  std::uint64_t seed = 0;
  cli.add_option("--data-dir", dataDir, "Folder for the player's data (default: the user's data folder)");
  cli.add_option("--lang", options.language, "Language of the texts")
      ->check(CLI::IsMember({"kr", "en", "ja"}));
  // The option object is kept because the value alone cannot tell an explicit --seed 0 from no
  // seed at all.
  auto* seedOption = cli.add_option("--seed", seed, "Seed for every random choice (reproducible runs)");
  cli.add_option("--config", configFile, "Configuration file (default: the user's config folder)")
      ->check(CLI::ExistingFile);
  cli.add_option("--table", tableFile, "Table file to use in place of the built-in one")
      ->check(CLI::ExistingFile);
  cli.add_option(
      "--server", options.serverUrl,
      "Game server base address (https, or http on this machine); default: CROPTANGLE_SERVER_URL or "
      "the config file's serverUrl");
  cli.add_flag("--headless", options.headless,
               "Run without a window or audio device, at a fixed 1/60 s step");
  cli.add_option("--frames", options.frames, "Quit after this many frames")->check(CLI::PositiveNumber);
  cli.add_option("--screenshot", screenshot, "Write the last frame to this PNG file");
  cli.add_option("--frame-times", options.frameTimes,
                 "Write each frame's CPU time in milliseconds (update, drawing list, pictures) to this file");
  cli.add_option("--scene", options.scene, "Scene to go to after start-up")
      ->check(CLI::IsMember({"Lobby", "Game", "MapTool"}));
  cli.add_flag("--farm-test-panel", options.farmTestPanel,
               "Designers: show each farm of the shown area over the lobby (name, crop, coins, open)");
  cli.add_flag("--exit-when-interactive", options.exitWhenInteractive,
               "Quit with 0 at the first frame where the lobby takes taps, printing "
               "{\"firstFrameMs\":N,\"interactiveMs\":M} (milliseconds from the process start)");
  std::string uiScript;
  cli.add_option("--ui-script", uiScript,
                 "With --headless: play this script of taps, waits, screenshots and checks (docs/cli.md)");
  // A level count above 0 is what the checks below take as "autoplay is on"; PositiveNumber keeps
  // 0 and negative counts from being given.
  croptangle::play::AutoplayConfig autoplay;
  cli.add_option("--autoplay", autoplay.levels,
                 "A bot plays this many levels through the screen, one JSON line per finished level")
      ->check(CLI::PositiveNumber);
  cli.add_option("--shots", autoplay.shotsDir, "With --autoplay: write frames into this folder");
  cli.add_option("--shot-every", autoplay.shotEverySeconds,
                 "With --shots: seconds between frames (default 1)")
      ->check(CLI::PositiveNumber);
  std::string recordFile, recordDir;
  cli.add_option(
      "--record", recordFile,
      "Write a play record (docs/play-record.md) of each play to this file, the last play replacing "
      "the one before");
  cli.add_option("--record-dir", recordDir,
                 "With --autoplay: write one play record per play into this folder (play_NNN_level_L.json)");
  int bet = 1;
  // Kept for the same reason as seedOption: bet is 1 by default, so --bet 1 and no --bet look the
  // same in the number.
  auto* betOption = cli.add_option("--bet", bet,
                                   "With --autoplay: betting level 1-3 to start levels at, when the "
                                   "level has it open and the purse pays it (default 1)")
                        ->check(CLI::Range(1, 3));
  try {
    // CallForHelp derives from ParseError, so it has to be caught first. For --help, cli.exit
    // prints the help and its return code means success. For a real parse error it prints the
    // message, and its own code is dropped in favour of kUsageExit.
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return kUsageExit;
  }

  if (!options.headless && !croptangle::engine::DisplayAvailable()) {
    std::cerr
        << "croptangle: no display (DISPLAY and WAYLAND_DISPLAY are unset); run with --headless to play "
           "without a window\n";
    return kUsageExit;
  }
  // The comparison is case-sensitive: shot.png passes, while shot.PNG or a name without an
  // extension is refused.
  if (!screenshot.empty() && std::filesystem::path(screenshot).extension() != ".png") {
    std::cerr << "croptangle: --screenshot needs a .png file name: " << screenshot << "\n";
    return kUsageExit;
  }
  // Only an address given on the command line is checked here; one from the environment or the
  // configuration file does not pass through this test.
  if (!options.serverUrl.empty()) {
    if (auto valid = croptangle::server::ValidateServerUrl(options.serverUrl); !valid) {
      std::cerr << "croptangle: --server: " << valid.error() << "\n";
      return kUsageExit;
    }
  }
  if (!dataDir.empty()) {
    std::error_code ec;
    // Missing parent folders are created too, and a folder that already exists is no error. The
    // is_directory test after it covers a path that exists but is something else.
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
      std::cerr << "croptangle: cannot use --data-dir " << dataDir << ": "
                << (ec ? ec.message() : "not a folder") << "\n";
      return kUsageExit;
    }
  }
  options.dataDir = dataDir;
  options.configFile = configFile;
  options.tableFile = tableFile;
  options.screenshot = screenshot;
  // Without --seed the option keeps its default instead of a fixed 0.
  if (*seedOption) options.seed = seed;
  if (autoplay.levels > 0) {
    // The bot quits when its levels are done; the frame count only bounds a stuck run (20 minutes a level).
    if (options.frames == 0) options.frames = static_cast<std::int64_t>(autoplay.levels) * 20 * 60 * 60;
    autoplay.pendingRequests = [] { return croptangle::engine::CurlHttpClient::PendingInProcess(); };
    // The bot and the lobby are set up through static calls, so this has to happen before RunGame
    // builds the game.
    croptangle::play::AutoplayBot::Configure(autoplay);
    croptangle::lobby::LobbyAutoplay::ConfigureBet(bet);
  } else if (*betOption) {
    std::cerr << "croptangle: --bet needs --autoplay\n";
    return kUsageExit;
  } else if (!autoplay.shotsDir.empty()) {
    std::cerr << "croptangle: --shots needs --autoplay\n";
    return kUsageExit;
  }
  if (!recordDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(recordDir, ec);
    if (autoplay.levels <= 0) {
      std::cerr << "croptangle: --record-dir needs --autoplay\n";
      return kUsageExit;
    }
    if (ec || !std::filesystem::is_directory(recordDir)) {
      std::cerr << "croptangle: cannot use --record-dir " << recordDir << ": "
                << (ec ? ec.message() : "not a folder") << "\n";
      return kUsageExit;
    }
  }
  // One call passes both targets, and the one not given is an empty string.
  if (!recordFile.empty() || !recordDir.empty())
    croptangle::play::GameManager::SetRecordTarget(recordFile, recordDir);
  if (!uiScript.empty()) {
    if (!options.headless || autoplay.levels > 0) {
      std::cerr << "croptangle: --ui-script needs --headless and no --autoplay\n";
      return kUsageExit;
    }
    std::ifstream in(uiScript, std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf())) {
      std::cerr << "croptangle: cannot read the ui script " << uiScript << "\n";
      return kUsageExit;
    }
    options.uiScript = text.str();
    if (options.uiScript.empty()) options.uiScript = "\n";
    // Parsed here only for its error, so that a mistake in the script ends as a usage error before
    // the game starts. RunGame parses the same text again to get the commands.
    auto parsed = croptangle::shell::ParseUiScript(options.uiScript);
    if (!parsed.error.empty()) {
      std::cerr << "croptangle: " << parsed.error << "\n";
      return kUsageExit;
    }
  }
  // RunGame gives App::SetAfterFrame one callback for the script and another for this option, and
  // an autoplay has its own end, so the modes are kept apart.
  if (options.exitWhenInteractive && (autoplay.levels > 0 || !options.uiScript.empty())) {
    std::cerr << "croptangle: --exit-when-interactive goes with neither --autoplay nor --ui-script\n";
    return kUsageExit;
  }
  // A headless run has no window to close, so one with no frame count, script or interactive exit
  // needs another end. RunGame supplies the settled check: the first-load scene is over and no
  // scene switch is under way. An autoplay never gets here with 0 frames, since its bound was set
  // above.
  if (options.headless && options.frames == 0 && options.uiScript.empty() && !options.exitWhenInteractive)
    options.untilSettled = true;

  croptangle::engine::LogOptions log;
  log.level = croptangle::engine::LogLevel::Info;
  croptangle::engine::InitLogging(log);

  // Besides 0 and 1 this can be 2 when the data folder is in use by another process, or the exit
  // code of the ui script.
  return croptangle::app::RunGame(options);
}
