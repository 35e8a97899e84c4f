// RunGame: opens the data folder, the configuration and the preference store, builds the game session and
// the shell application on the engine, and runs the frame loop through the first-load sequence.
#include "game.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <iostream>
#include <optional>
#include <sstream>

#include "design_data/language.h"
#include "design_data/spec_data_json.h"
#include "engine/background_painter.h"
#include "engine/base/config.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/data_store.h"
#include "engine/base/data_folder.h"
#include "engine/base/device_identity.h"
#include "engine/base/environment.h"
#include "engine/base/event_queue.h"
#include "engine/base/logging.h"
#include "engine/base/sqlite_preference_store.h"
#include "lobby/meta/engine_player_clock.h"
#include "player/local_store.h"
#include "server/device_credential.h"
#include "shell/flow/application.h"
#include "shell/flow/game_session.h"
#include "shell/flow/scene_class.h"
#include "shell/flow/ui_script.h"

namespace croptangle::app {
namespace {

namespace fs = std::filesystem;

bool ReadText(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

int RunGame(const AppOptions& options) {
  const engine::Environment env = engine::Environment::System();
  engine::DataFolder data;
  std::optional<fs::path> explicitDir;
  if (!options.dataDir.empty()) explicitDir = options.dataDir;
  if (auto s = engine::DataFolder::Open(explicitDir, env, data); !s) {
    std::cerr << "croptangle: data folder: " << s.error() << "\n";
    return 1;
  }
  engine::Config config;
  std::optional<fs::path> configFile;
  if (!options.configFile.empty()) configFile = options.configFile;
  if (auto s = engine::Config::Load(configFile, env, config); !s) {
    std::cerr << "croptangle: " << s.error() << "\n";
    return 1;
  }
  if (!options.serverUrl.empty()) config.Set("serverUrl", options.serverUrl);
  engine::DeviceInfo device;
  if (auto s = engine::LoadDeviceInfo(data, env, device); !s) {
    engine::LogWarn("device identity: {}", s.error());
  }

  const fs::path table = options.tableFile.empty() ? options.assetsDir / "spec_data.json" : options.tableFile;
  std::string tableText;
  if (!ReadText(table, tableText)) {
    if (!options.tableFile.empty()) {
      std::cerr << "croptangle: cannot read the table file " << table.string() << "\n";
      return 1;
    }
    engine::LogWarn("no built-in table file at {}; the game runs on defaults", table.string());
  } else if (!options.tableFile.empty()) {
    // A table file asked for by name must read as one: running on empty tables instead would hide the typo.
    if (auto parsed = design_data::ParseSpecDataJson(tableText); !parsed) {
      std::cerr << "croptangle: the table file " << table.string() << " does not read: " << parsed.error() << "\n";
      return 1;
    }
  }

  // The data folder belongs to this process until it ends: a second copy of the game (or a player tool)
  // on the same folder would overwrite this one's saves.
  engine::DataStore dataStore;
  bool inUse = false;
  if (auto s = engine::OpenDataStore(data.Root(), dataStore, inUse); !s) {
    std::cerr << "croptangle: " << s.error() << "\n";
    if (!options.headless) {
      // A window run may have no terminal: the player is told before anything else opens.
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Croptangle", ("The game cannot start: " + s.error()).c_str(),
                               nullptr);
    }
    return inUse ? 2 : 1;
  }
  engine::SqlitePreferenceStore* store = dataStore.store.get();

  App app(options);
  if (auto s = app.Start(); !s) {
    std::cerr << "croptangle: " << s.error() << "\n";
    return 1;
  }

  // --lang wins over the system's language.
  design_data::Language language = design_data::DetectSystemLanguage();
  if (!options.language.empty()) {
    if (auto parsed = design_data::ParseLanguageCode(options.language)) language = *parsed;
  } else if (auto chosen = store->GetString(shell::GameSession::kLanguageKey)) {
    // The language the player chose in the options.
    if (auto parsed = design_data::ParseLanguageCode(*chosen)) language = *parsed;
  }
  // Headless runs step the engine by fixed frames: the player record's time (harvest dates, countdowns)
  // follows the frames from the current date on, so that an autoplay runs past a harvest interval.
  const player::SystemPlayerClock systemClock;
  std::optional<lobby::EnginePlayerClock> frameClock;
  if (options.headless) {
    const int utcOffset =
        static_cast<int>(systemClock.LocalNow().ToSeconds() - systemClock.UtcNow().ToSeconds());
    frameClock.emplace(app.Engine().GetClock(), systemClock.LocalNow(), utcOffset);
  }
  shell::GameSession session(*store, std::move(tableText), language,
                             frameClock ? &*frameClock : nullptr);
  session.deviceId = device.deviceId;
  session.dataFolder = data.Root().string();
  session.playSeed = options.seed;
  session.farmTestPanel = options.farmTestPanel;
  session.ConnectServer(config, device.deviceId, data.File(server::kDeviceCredentialFileName));
  session.StartAnalytics(data.File(engine::kEventQueueFileName), config, device);
  // The desktop's store: its own file in the data folder, prices in the player's currency.
  {
    engine::Status fileStatus;
    bool fileRecovered = false;
    auto storeFile = engine::SqlitePreferenceStore::OpenOrRecover(data.File(player::LocalStore::kFileName),
                                                                  &fileStatus, &fileRecovered);
    if (!storeFile) {
      engine::LogWarn("local store: {}; the shop sells nothing this time", fileStatus.error());
    } else {
      std::string pricesText, priceError;
      player::StorePriceTable prices;
      if (ReadText(options.assetsDir / "store" / "prices.json", pricesText)) {
        prices = player::StorePriceTable::Parse(pricesText, &priceError);
        if (!priceError.empty()) engine::LogWarn("store prices: {}; prices in US dollars", priceError);
      }
      std::string locale = env.NonEmpty("LC_ALL").value_or(
          env.NonEmpty("LC_MONETARY").value_or(env.NonEmpty("LANG").value_or("")));
      auto store = std::make_unique<player::LocalStore>(*storeFile, session.Spec().specData().specShopProduct,
                                                        prices, prices.CurrencyForLocale(locale));
      store->SetFailPayments(env.NonEmpty("CROPTANGLE_STORE").value_or("") == "fail");
      session.SetStore(std::move(storeFile), std::move(store));
    }
  }
  session.SetMapToolStore(config, data.Root());
  {
    std::filesystem::path promotions;
    if (auto s = data.Subfolder("CrossPromotion", promotions); !s) engine::LogWarn("cross-promotion cache: {}", s.error());
    session.ConfigureOutwardLinks(config, promotions);
  }
  // The cloud save: the configuration's cloudSave.folder, else a folder in the data folder.
  session.SetCloudSaveFolder(config.GetString("cloudSave.folder").empty()
                                 ? data.File("CloudSave")
                                 : std::filesystem::path(config.GetString("cloudSave.folder")));
  session.backgroundByName = [&app](const std::string& name) { return app.Background(name); };
  // The ads' mode: CROPTANGLE_ADS wins over the configuration's ads.mode.
  session.adsMode = env.NonEmpty("CROPTANGLE_ADS").value_or(config.GetString("ads.mode"));
  shell::Application shellApp(app.Engine(), session, &session.Texts());
  shellApp.SetArt(&app.Atlas(),
                  [&app, &session] { return app.Background(session.SelectedBackgroundName()); });
  {
    // The title's background (the screen's size) is painted on a worker thread from here on, while the
    // start-up goes on, so that the first frame finds it painted or nearly.
    const float ppu = app.Engine().PixelsPerUnit();
    const engine::Vec2 screen = app.Engine().Root().Size();
    engine::BackgroundPictures::Shared().Prefetch(app.Background(session.SelectedBackgroundName()),
                                                  std::max(1, static_cast<int>(std::lround(screen.x * ppu))),
                                                  std::max(1, static_cast<int>(std::lround(screen.y * ppu))));
  }
  shellApp.LoadSounds(options.assetsDir / "sounds" / "sounds.json");
  session.Attach(shellApp);
  if (auto target = shell::SceneFromName(options.scene); target && !options.scene.empty()) {
    // --scene: the first-load sequence runs as usual, then this scene instead of the lobby or level 1.
    session.sceneOverride = *target;
  }
  shellApp.StartFirstLoad(session);
  app.SetSettledCheck([&shellApp] {
    const auto& scenes = shellApp.Get().scenes;
    return scenes.CurrentSceneType() != shell::E_SCENE::FirstLoadScene &&
           scenes.CurrentSceneType() != shell::E_SCENE::Null && !scenes.IsSwitching();
  });

  // --ui-script: the script starts once the start-up has reached its scene (or after a minute of frames).
  std::optional<shell::UiScriptRunner> script;
  if (!options.uiScript.empty()) {
    shell::UiScriptHost host{app.Engine(),
                             [&shellApp] {
                               std::vector<shell::E_Popup> kinds;
                               for (const shell::Popup* p : shellApp.Get().popups.OpenPopups()) kinds.push_back(p->type);
                               return kinds;
                             },
                             [&shellApp] { return std::string(shell::SceneName(shellApp.Get().scenes.CurrentSceneType())); },
                             [&session](std::string_view key) { return session.Texts().GetLangValue(key); },
                             [] { return engine::CurlHttpClient::PendingInProcess(); }};
    script.emplace(std::move(host), shell::ParseUiScript(options.uiScript).commands, std::cout, std::cerr);
    auto ready = std::make_shared<bool>(false);
    auto frames = std::make_shared<std::int64_t>(0);
    // The script's frames run as fast as they can, like the autoplay's: what it waits on in wall-clock time
    // (the server's answers) it waits for with wait-network, and the game's own timers (harvests, ad coins)
    // follow the engine's clock headless.
    app.SetAfterFrame([&script, &shellApp, ready, frames] {
      if (!*ready) {
        const auto& scenes = shellApp.Get().scenes;
        *ready = (scenes.CurrentSceneType() != shell::E_SCENE::FirstLoadScene &&
                  scenes.CurrentSceneType() != shell::E_SCENE::Null && !scenes.IsSwitching()) ||
                 ++*frames >= 60 * 60;
        if (!*ready) return true;
      }
      return script->AfterFrame();
    });
  }

  // --exit-when-interactive: the first frame where the lobby takes taps ends the run with the timings. A run
  // that never gets there (a new player goes to level 1) ends with 1 after a minute of frames.
  bool interactive = false;
  if (options.exitWhenInteractive) {
    auto frames = std::make_shared<std::int64_t>(0);
    app.SetAfterFrame([&app, &shellApp, &interactive, frames] {
      auto m = shellApp.Get();
      const shell::SceneClass* lobby = m.scenes.CurrentScene();
      if (m.scenes.CurrentSceneType() == shell::E_SCENE::Lobby && lobby && !lobby->InputLocked() &&
          !m.scenes.IsSwitching() && !m.loading.IsLoading()) {
        interactive = true;
        std::cout << "{\"firstFrameMs\":" << std::llround(app.FirstFrameMs().value_or(0))
                  << ",\"interactiveMs\":" << std::llround(app.MsSinceStart()) << "}" << std::endl;
        return false;
      }
      return ++*frames < 60 * 60;
    });
  }

  if (auto s = app.Run(); !s) {
    std::cerr << "croptangle: " << s.error() << "\n";
    return 1;
  }
  // The quit save; a run whose progress could not be kept does not end as a success.
  session.Player().OnApplicationQuit();
  if (session.Player().LastSaveFailed()) {
    std::cerr << "croptangle: the player's progress could not be saved in " << data.Root().string() << ": "
              << store->LastError() << "\n";
    return 1;
  }
  if (options.exitWhenInteractive && !interactive) {
    std::cerr << "croptangle: the lobby did not take taps within a minute of frames\n";
    return 1;
  }
  return script ? script->ExitCode() : 0;
}

}  // namespace croptangle::app
