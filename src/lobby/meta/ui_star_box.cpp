// The star box on the map.
#include "lobby/meta/ui_star_box.h"

#include <algorithm>

#include "engine/renderer.h"

namespace croptangle::lobby {

using engine::Color;

UIStarBox::UIStarBox(int id, StarBoxViewManager& manager, const StarBoxDataManager& boxes,
                     const player::PlayerDataManager& player)
    : Button("StarBox" + std::to_string(id)), id_(id), manager_(manager), boxes_(boxes), player_(player) {
  SetSize({260, 240});
  Style().fill = Color::Clear();
  txtAmount = AddChild<engine::Label>("Amount", "", 42);
  txtAmount->SetSize({260, 60});
  txtAmount->SetPosition({0, 95});
  txtAmount->SetOutline(4, Color::Rgb(93, 64, 55));
  SetOnClick([this] {
    if (_isRewardState && onRewardTap) onRewardTap();
  });
}

void UIStarBox::OnCreated() {
  manager_.AddUIStarBox(id_, *this);
  SetActive(manager_.ShouldShow(id_));
  SetBoxLevel(player_.GetStarBoxLevel(id_));
}

void UIStarBox::OnDestroyed() {
  manager_.RemoveUIStarBox(*this);
}

void UIStarBox::SetBoxLevel(int boxLevel) {
  _currentBoxLevel = std::max(1, boxLevel);
  RefreshAmount();
}

void UIStarBox::RefreshAmount() {
  const SpecStarBox* box = boxes_.GetSpecData(id_);
  const int need = box ? box->GetNextNeedStarAmount(_currentBoxLevel) : 0;
  const int stars = player_.GetStarBoxStarAmount();
  txtAmount->SetText(std::to_string(stars) + "/" + std::to_string(need));
  slider_ = need > 0 ? std::clamp(static_cast<float>(stars) / static_cast<float>(need), 0.0f, 1.0f) : 0.0f;
}

void UIStarBox::Draw(engine::Renderer& r) {
  const engine::Vec2 s = Size();
  // The basket grows a little with the box level.
  const float grow = 8.0f * static_cast<float>(std::min(_currentBoxLevel, 4));
  const engine::Rect body{30 - grow / 2, 70 - grow / 2, s.x - 60 + grow, 90 + grow};
  r.DrawLine({60, 80}, {s.x / 2, 20}, 10, Color::Rgb(141, 90, 50));
  r.DrawLine({s.x - 60, 80}, {s.x / 2, 20}, 10, Color::Rgb(141, 90, 50));
  r.FillRoundedRectGradient(body, 26, Color::Rgb(215, 155, 90), Color::Rgb(160, 100, 50));
  for (int i = 1; i < 4; ++i) {
    const float x = body.x + body.w * static_cast<float>(i) / 4;
    r.DrawLine({x, body.y + 8}, {x, body.y + body.h - 8}, 4, Color::Rgb(140, 90, 45));
  }
  if (_isRewardState) r.StrokeRoundedRect(body, 26, 8, Color::Rgb(255, 235, 59));
  // The slider under the basket.
  const engine::Rect track{20, s.y - 40, s.x - 40, 28};
  r.FillRoundedRect(track, 14, Color::Rgb(78, 52, 46));
  if (slider_ > 0)
    r.FillRoundedRect({track.x, track.y, track.w * slider_, track.h}, 14, Color::Rgb(255, 202, 40));
}

}  // namespace croptangle::lobby
