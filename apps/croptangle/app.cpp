// App: start-up of the engine and the shared art, the frame loop and scene switching.
#include "app.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <vector>
#include <thread>

#include "engine/base/environment.h"
#include "engine/base/logging.h"
#include "engine/picture_file_cache.h"

namespace croptangle::app {

using namespace croptangle::engine;

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() {
  if (scene_) scene_->Unload();
  scene_.reset();
}

TextLanguage App::Language() const {
  return TextLanguageFromCode(options_.language);
}

const BackgroundRecipe& App::Background(std::string_view sourceName) const {
  for (const auto& b : backgrounds_) {
    if (b.sourceName == sourceName) return b;
  }
  return backgrounds_.front();
}

Status App::Start() {
  EngineConfig config;
  config.headless = options_.headless;
  config.audio = !options_.headless;
  engine_ = std::make_unique<engine::Engine>(config);
  if (Status s = engine_->Start(); !s) return s;
  // Headless frames are drawn only when something reads them (shots, --screenshot, a script's shot), except
  // when frame times are taken: their figure is a window's frame, the drawing list included. UI scripts and
  // the autoplay wait for the server's answers by condition (wait-network, the bot's wait before it quits),
  // not by a count of frames, so undrawn frames passing quickly lose them nothing.
  engine_->SetDrawOnDemand(options_.headless && options_.frameTimes.empty());

  // Painted pictures (the backgrounds, the tile atlas) are kept for the next start. In a window a
  // background not kept yet is painted on a worker thread, so that the first frame does not wait for it;
  // headless runs paint at once, so that every frame they write is the same.
  pictureFiles_ = std::make_shared<PictureFileCache>(PictureCacheFolder(options_.dataDir, Environment::System()));
  BackgroundPictures::Shared().SetFileCache(pictureFiles_);
  BackgroundPictures::Shared().SetPaintAside(!options_.headless);

  const auto art = options_.assetsDir / "art";
  if (Status s = atlas_.LoadDefinitions(art / "tile_arts.json"); !s) {
    LogWarn("tile art sets: {}; using the built-in fruits", s.error());
  }
  // The atlas is drawn (or loaded) on a worker thread from here on: the title needs no tiles, and the
  // first tile drawn before it is there waits for it.
  if (Status s = LoadBackgroundRecipes(art / "backgrounds.json", &backgrounds_); !s) {
    LogWarn("backgrounds: {}; using a plain meadow", s.error());
  }
  if (backgrounds_.empty()) backgrounds_.push_back(BackgroundRecipe::Fallback());
  BuildDeferredArt();
  // The sounds are loaded by the shell's sound manager from the sound list.
  return Status::Ok();
}

std::filesystem::path PictureCacheFolder(const std::filesystem::path& dataDir, const Environment& env) {
  // A data folder given by name keeps its own cache, so that a run on a folder of its own (a test) leaves
  // the user's cache alone.
  if (!dataDir.empty()) return dataDir / "Cache";
  if (auto xdg = env.NonEmpty("XDG_CACHE_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / "croptangle";
  if (auto home = env.NonEmpty("HOME")) return std::filesystem::path(*home) / ".cache" / "croptangle";
  return std::filesystem::temp_directory_path() / "croptangle-cache";
}

double App::MsSinceStart() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - options_.startTime).count();
}

void App::BuildDeferredArt() {
  if (atlasBuilt_) return;
  atlasBuilt_ = true;
  if (Status s = atlas_.BeginBuild(engine_->Fonts(), &engine_->GetRenderer(), pictureFiles_.get()); !s) {
    LogWarn("tile atlas: {}", s.error());
  }
}

bool App::ChangeScene(std::string_view name) {
  if (!factory_) return false;
  std::unique_ptr<Scene> next = factory_(name, *this);
  if (!next) return false;
  pending_ = std::move(next);
  return true;
}

void App::ApplyPendingScene() {
  if (!pending_) return;
  if (scene_) scene_->Unload();
  if (sceneRoot_) sceneRoot_->Destroy();
  scene_ = std::move(pending_);
  auto* root = engine_->Root().AddChild<Canvas>(std::string(scene_->Name()), 0);
  root->StretchToParent();
  sceneRoot_ = root;
  scene_->Load(*engine_, *root);
}

namespace {

// CPU time of this thread: what a frame costs, whatever else the machine runs.
double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

Status App::Run() {
  engine::Engine& e = *engine_;
  ApplyPendingScene();
  std::int64_t frames = 0;
  std::int64_t settledFrames = 0;
  std::vector<double> frameTimes;
  auto last = std::chrono::steady_clock::now();
  while (!e.QuitRequested() && (options_.frames <= 0 || frames < options_.frames)) {
    double dt = engine::Engine::kFixedStep;
    if (!options_.headless) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    const double cpuBefore = options_.frameTimes.empty() ? 0.0 : ThreadCpuMilliseconds();
    e.Step(dt);
    if (!firstFrameMs_) {
      firstFrameMs_ = MsSinceStart();
    } else if (!atlasFinished_) {
      // The atlas's texture is made on the frame after it is drawn (or at its first use).
      atlasFinished_ = atlas_.BuildReady();
    } else if (preparingFaces_) {
      // The title's frames have time to spare: the text faces the next screen draws with open one a frame.
      preparingFaces_ = e.Fonts().PrepareSharedFace();
    }
    if (scene_) scene_->Update(e.GetClock().DeltaTime());
    ApplyPendingScene();
    if (!options_.frameTimes.empty()) frameTimes.push_back(ThreadCpuMilliseconds() - cpuBefore);
    ++frames;
    if (afterFrame_ && !afterFrame_()) break;
    if (options_.untilSettled) {
      constexpr std::int64_t kSettleFrames = 60, kMaxFrames = 60 * 60;
      settledFrames = settled_ && settled_() ? settledFrames + 1 : 0;
      if (settledFrames >= kSettleFrames || frames >= kMaxFrames) break;
    }
    if (!options_.headless) {
      // Vsync paces most renderers; a software window gets a cap of about 60 frames a second.
      auto spent = std::chrono::steady_clock::now() - last;
      if (spent < std::chrono::milliseconds(16))
        std::this_thread::sleep_for(std::chrono::milliseconds(16) - spent);
    }
  }
  if (!options_.frameTimes.empty()) {
    std::ofstream out(options_.frameTimes, std::ios::binary | std::ios::trunc);
    for (const double ms : frameTimes) out << ms << "\n";
    if (!out.flush()) return Status::Error("could not write " + options_.frameTimes.string());
  }
  if (!options_.screenshot.empty()) {
    if (Status s = e.SaveScreenshot(options_.screenshot); !s) return s;
  }
  return Status::Ok();
}

}  // namespace croptangle::app
