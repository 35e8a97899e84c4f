// The area's horizon: the selected background painted at the map's far end, only once it comes into view.
#include "lobby/area_horizon.h"

#include <utility>

#include "engine/renderer.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

AreaHorizon::AreaHorizon(std::function<engine::BackgroundRecipe()> selected, player::PlayerDataManager* player,
                         engine::Color grass)
    : engine::BackgroundImage(engine::BackgroundRecipe::Fallback()),
      selected_(std::move(selected)),
      player_(player),
      grass_(grass) {
  SetName("Horizon");
  SetAnchor({0, 0});
  SetPivot({0, 0});
  Refresh();
}

void AreaHorizon::OnCreated() {
  if (player_) {
    player_->AddEvent(player::PlayerDataManager::EventType::Background_Change, [this] { Refresh(); }, Owner());
  }
}

void AreaHorizon::Refresh() {
  engine::BackgroundRecipe recipe = selected_ ? selected_() : engine::BackgroundRecipe::Fallback();
  if (recipe.sourceName == recipeName_ && !recipeName_.empty()) return;
  recipeName_ = recipe.sourceName;
  SetRecipe(std::move(recipe));
}

void AreaHorizon::Draw(engine::Renderer& r) {
  // Painted and drawn only while some of the band is on screen (the map scrolls vertically only).
  const engine::Affine& t = r.GetTransform();
  if (t.IsAxisAligned() && t.d > 0) {
    const float top = (0 - t.ty) / t.d, bottom = (1920 - t.ty) / t.d;
    if (bottom < 0 || top > Size().y) return;
  }
  engine::BackgroundImage::Draw(r);
  const float h = Size().y;
  r.FillRoundedRectGradient({0, h - kFade, Size().x, kFade}, 0, grass_.WithAlpha(0), grass_);
}

}  // namespace croptangle::lobby
