// Background skins: the drawing recipes of assets/art/backgrounds.json (sky gradient, stars, sun or moon
// with glow, clouds, rolling hills with trees, converging field stripes) painted once per screen size into a
// picture, and the node that shows it.
#pragma once

#include <cstdint>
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

  // A plain meadow, for when the recipes file is missing.
  static BackgroundRecipe Fallback();
};

// Reads every recipe of a backgrounds file; a malformed file gives the error and no recipes.
Status LoadBackgroundRecipes(const std::filesystem::path& file, std::vector<BackgroundRecipe>* out);
Status ParseBackgroundRecipes(std::string_view json, std::vector<BackgroundRecipe>* out);

// Paints the recipe at `width` x `height` pixels (RGBA32, opaque).
SurfacePtr PaintBackground(const BackgroundRecipe& recipe, int width, int height);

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
};

}  // namespace croptangle::engine
