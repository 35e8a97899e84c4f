// The star box on the map: a basket picture of its box level, "{0}/{1}" of the star-box stars against the
// next threshold, a slider, and the tap that resumes an unfinished reward sequence.
#pragma once

#include <functional>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/meta/star_box_view_manager.h"

namespace croptangle::lobby {

class UIStarBox : public engine::Button, public StarBoxView {
 public:
  UIStarBox(int id, StarBoxViewManager& manager, const StarBoxDataManager& boxes,
            const player::PlayerDataManager& player);
  int Id() const override { return id_; }
  void SetShown(bool shown) override { SetActive(shown); }
  void SetBoxLevel(int boxLevel) override;
  void SetRewardState(bool on) override { _isRewardState = on; }
  bool RewardState() const { return _isRewardState; }
  const std::string& AmountText() const { return txtAmount->Text(); }
  float SliderValue() const { return slider_; }
  // A tap while the box waits for its sequence.
  std::function<void()> onRewardTap;
  void Draw(engine::Renderer& r) override;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  void RefreshAmount();
  engine::Rect SliderRect() const;

  int id_;
  StarBoxViewManager& manager_;
  const StarBoxDataManager& boxes_;
  const player::PlayerDataManager& player_;
  engine::Label* txtAmount = nullptr;
  int _currentBoxLevel = 1;
  float slider_ = 0;
  bool _isRewardState = false;
};

}  // namespace croptangle::lobby
