// The far end of a world map area: the player's selected background (sky, hills, fields) as the horizon
// above the last stage, fading into the area's grass, redrawn when the player picks another background.
#pragma once

#include <functional>
#include <string>

#include "engine/background_painter.h"
#include "engine/color.h"

namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::lobby {

class AreaHorizon final : public engine::BackgroundImage {
 public:
  // The band's height in map units, from the top of the area's content.
  static constexpr float kHeight = 820;
  // The lower part of the band that fades into the grass.
  static constexpr float kFade = 240;

  // `selected` gives the recipe of the player's background; `grass` is the area's grass at its far end.
  AreaHorizon(std::function<engine::BackgroundRecipe()> selected, player::PlayerDataManager* player,
              engine::Color grass);

  const std::string& RecipeName() const { return recipeName_; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnCreated() override;

 private:
  void Refresh();

  std::function<engine::BackgroundRecipe()> selected_;
  player::PlayerDataManager* player_;
  engine::Color grass_;
  std::string recipeName_;
};

}  // namespace croptangle::lobby
