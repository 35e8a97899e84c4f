// Background skins: the drawing recipes of assets/art/backgrounds.json (sky gradient, stars, sun or moon
// with glow, clouds, rolling hills with trees, converging field stripes) painted once per screen size into a
// picture, and the node that shows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/color.h"
#include "engine/image.h"
#include "engine/texture.h"

namespace croptangle::engine {

struct BackgroundRecipe {
  struct Stop {
    float at;
    Color color;
  };
  struct Stars {
    int count = 0;
    Color color = Color::White();
    float minSize = 0.002f, maxSize = 0.004f, top = 0, bottom = 0.5f;
    unsigned seed = 1;
  };
  struct Celestial {
    std::string kind = "sun";
    float x = 0.8f, y = 0.12f, radius = 0.07f;
    Color color = Color::Rgb(255, 242, 168);
    Color glowColor = Color::Rgb(255, 227, 138);
    float glowRadius = 0.2f;
    int rays = 0;
  };
  struct Cloud {
    float x, y, width;
    Color color;
  };
  struct Hill {
    float horizon, amplitude, waves, phase;
    Color color;
  };
  struct Tree {
    int hill;
    float x, size;
    Color trunk, crown;
    std::optional<Color> fruit;
  };
  struct Fields {
    float top = 0.75f, bottom = 1;
    std::vector<Color> colors;
    int stripes = 12;
    float vanishX = 0.5f, vanishY = 0.45f;
  };

  std::string sourceName;
  std::vector<Stop> sky;
  std::optional<Stars> stars;
  std::optional<Celestial> celestial;
  std::vector<Cloud> clouds;
  std::vector<Hill> hills;
  std::vector<Tree> trees;
  std::optional<Fields> fields;
  // What the recipe was read from, hashed (never 0); 0 for a recipe made in code. Pictures of recipes with
  // the same fingerprint are shared and kept on disk (BackgroundPictures).
  std::uint64_t fingerprint = 0;

  // A plain meadow, for when the recipes file is missing.
  static BackgroundRecipe Fallback();
};

// Reads every recipe of a backgrounds file; a malformed file gives the error and no recipes.
Status LoadBackgroundRecipes(const std::filesystem::path& file, std::vector<BackgroundRecipe>* out);
Status ParseBackgroundRecipes(std::string_view json, std::vector<BackgroundRecipe>* out);

// Paints the recipe at `width` x `height` pixels (RGBA32, opaque).
SurfacePtr PaintBackground(const BackgroundRecipe& recipe, int width, int height);

class PictureFileCache;

// The painted pictures of read recipes, shared by every node that shows one at the same pixel size (the
// title, the game screen) and kept in a picture file cache when one is set, so that a later start loads
// them. With painting aside (a window) a missing picture is painted on a worker thread, and Get answers null
// until it is done; otherwise it is painted at once.
class BackgroundPictures {
 public:
  // Bumped whenever PaintBackground paints differently, so that pictures kept on disk are painted again.
  static constexpr std::uint64_t kPainterVersion = 1;
  static constexpr std::size_t kKeptPictures = 6;

  // The process's pictures (a test may make its own, as a new start would have).
  static BackgroundPictures& Shared();
  BackgroundPictures() = default;
  ~BackgroundPictures();
  void SetFileCache(std::shared_ptr<const PictureFileCache> cache);
  void SetPaintAside(bool aside);
  // The picture of a recipe with a fingerprint at that size, or null while it is being painted aside.
  // Without painting aside, a picture being painted ahead (Prefetch) is waited for.
  std::shared_ptr<SDL_Surface> Get(const BackgroundRecipe& recipe, int width, int height);
  // Starts loading or painting a picture that a screen will show soon on a worker thread, whether or not
  // pictures are painted aside, so that its first frame finds it done (or nearly).
  void Prefetch(const BackgroundRecipe& recipe, int width, int height);

 private:
  struct Entry {
    std::uint64_t fingerprint;
    int width, height;
    std::shared_ptr<SDL_Surface> picture;
    std::future<SurfacePtr> job;
  };
  static std::string FileName(const BackgroundRecipe& recipe, int width, int height);
  static SurfacePtr LoadOrPaint(const std::shared_ptr<const PictureFileCache>& files, const BackgroundRecipe& recipe,
                                int width, int height);

  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::shared_ptr<const PictureFileCache> files_;
  bool aside_ = false;
};

// Shows a recipe filling the node; painted at the screen's pixel size on first draw and when that changes.
class BackgroundImage : public Node {
 public:
  explicit BackgroundImage(BackgroundRecipe recipe);
  void SetRecipe(BackgroundRecipe recipe);
  void Draw(Renderer& r) override;

 private:
  BackgroundRecipe recipe_;
  TexturePtr texture_;
  int paintedW_ = 0, paintedH_ = 0;
  std::uint64_t paintedGeneration_ = 0;  // the renderer's device generation the texture was made in
  // The sky's gradient from its first to its last stop: the stand-in while the picture is painted aside.
  void DrawSky(Renderer& r) const;
  // A picture painted aside fades in over the sky's gradient when it arrives.
  static constexpr double kFadeInSeconds = 0.25;
  bool waited_ = false;
  std::optional<std::chrono::steady_clock::time_point> arrived_;
};

}  // namespace croptangle::engine
