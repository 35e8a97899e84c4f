// The star box on the map.
#include "lobby/meta/ui_star_box.h"

#include <algorithm>

#include "engine/renderer.h"

namespace croptangle::lobby {

using engine::Color;

// Draws a basket with a progress slider and keeps its star count in step with the player data. The
// constructor only prepares the label; on creation the box registers with its view manager, takes
// its visibility from it and reads its level. Setting the level recomputes the text and the slider
// fraction together, and drawing reuses that stored fraction. Taps are passed on only while the
// reward state is set.
UIStarBox::UIStarBox(int id, StarBoxViewManager& manager, const StarBoxDataManager& boxes,
                     const player::PlayerDataManager& player)
    : Button("StarBox" + std::to_string(id)), id_(id), manager_(manager), boxes_(boxes), player_(player) {
  SetSize({260, 240});
  Style().fill = Color::Clear();
  // "{0}/{1}" sits on the slider under the basket, white on the dark track, so it reads over any ground.
  const engine::Rect track = SliderRect();
  txtAmount = AddChild<engine::Label>("Amount", "", 36);
  txtAmount->SetAnchor({0, 0});
  txtAmount->SetPivot({0, 0});
  txtAmount->SetPosition({track.x + 10, track.y});
  txtAmount->SetSize({track.w - 20, track.h});
  txtAmount->SetBold(true);
  txtAmount->SetOutline(4, Color::Rgb(62, 39, 35));
  txtAmount->SetShrinkToFit(true);
  SetOnClick([this] {
    if (_isRewardState && onRewardTap) onRewardTap();
  });
}

void UIStarBox::OnCreated() {
  manager_.AddUIStarBox(id_, *this);
  SetActive(manager_.ShouldShow(id_));
  SetBoxLevel(player_.GetStarBoxLevel(id_));
}

// The manager was handed a reference to this object, so it is withdrawn before the box goes away.
void UIStarBox::OnDestroyed() {
  manager_.RemoveUIStarBox(*this);
}

void UIStarBox::SetBoxLevel(int boxLevel) {
  _currentBoxLevel = std::max(1, boxLevel);
  RefreshAmount();
}

void UIStarBox::RefreshAmount() {
  const SpecStarBox* box = boxes_.GetSpecData(id_);
  // A box without spec data gets a threshold of 0, which the slider line below treats as empty
  // instead of dividing by it.
  const int need = box ? box->GetNextNeedStarAmount(_currentBoxLevel) : 0;
  const int stars = player_.GetStarBoxStarAmount();
  txtAmount->SetText(std::to_string(stars) + "/" + std::to_string(need));
  // 15 stars of 20 give 0.75. With 25 of 20 the bar stops at 1 while the text still reads 25/20.
  slider_ = need > 0 ? std::clamp(static_cast<float>(stars) / static_cast<float>(need), 0.0f, 1.0f) : 0.0f;
}

void UIStarBox::Draw(engine::Renderer& r) {
  const engine::Vec2 s = Size();
  // The basket grows a little with the box level.
  const float grow = 8.0f * static_cast<float>(std::min(_currentBoxLevel, 4));
  // Half the growth goes to each side, so the basket stays centred. At level 4 and above its
  // bottom edge is at 176, just clear of the slider's rim at 178.
  const engine::Rect body{30 - grow / 2, 70 - grow / 2, s.x - 60 + grow, 90 + grow};
  r.DrawLine({60, 80}, {s.x / 2, 20}, 10, Color::Rgb(141, 90, 50));
  r.DrawLine({s.x - 60, 80}, {s.x / 2, 20}, 10, Color::Rgb(141, 90, 50));
  r.FillRoundedRectGradient(body, 26, Color::Rgb(215, 155, 90), Color::Rgb(160, 100, 50));
  for (int i = 1; i < 4; ++i) {
    const float x = body.x + body.w * static_cast<float>(i) / 4;
    r.DrawLine({x, body.y + 8}, {x, body.y + body.h - 8}, 4, Color::Rgb(140, 90, 45));
  }
  if (_isRewardState) r.StrokeRoundedRect(body, 26, 8, Color::Rgb(255, 235, 59));
  // The slider under the basket, with a rim so that it stands out from the map.
  const engine::Rect track = SliderRect();
  r.FillRoundedRect({track.x - 4, track.y - 4, track.w + 8, track.h + 8}, track.h / 2 + 4,
                    Color::Rgb(255, 248, 225));
  r.FillRoundedRect(track, track.h / 2, Color::Rgb(78, 52, 46));
  // The fill is at least as wide as the track is high, which keeps its ends round: 10% of the 212
  // wide track would be 21, so 46 is drawn.
  if (slider_ > 0)
    r.FillRoundedRect({track.x, track.y, std::max(track.h, track.w * slider_), track.h}, track.h / 2,
                      Color::Rgb(255, 179, 0));
}

engine::Rect UIStarBox::SliderRect() const {
  return {24, Size().y - 58, Size().x - 48, 46};
}

}  // namespace croptangle::lobby
