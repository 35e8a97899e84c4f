// The popup base: open and close animations, sounds and the close-by-itself rule.
#include "shell/services/popup.h"

#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::shell {

// Plays a popup's opening and closing and passes its close requests to the popup manager. Both
// tweens drive the layer's scale and carry the popup as their target, which is how a new animation
// stops the one before it. A close request counts only for the manager's current popup; the
// closing animation ends by handing the popup back through Deactivate.
engine::Tween Popup::OpenAnimation() {
  return manager_->Services()
      .tweens.Float(0, 1, kOpenTweenSeconds, [this](float s) { SetScale(s); })
      .SetEase(engine::Ease::OutBack)
      .SetUnscaled()
      .SetTarget(this)
      .SetOwner(alive_.Ref());
}

engine::Tween Popup::CloseAnimation() {
  return manager_->Services()
      .tweens.Float(1, 0, kCloseTweenSeconds, [this](float s) { SetScale(s); })
      .SetEase(engine::Ease::InBack)
      .SetUnscaled()
      .SetTarget(this)
      .SetOwner(alive_.Ref());
}

void Popup::OnPopupClose() {
  if (manager_->GetCurrentPopup() != this) return;
  // Runs from a copy, so the callback may replace closeEvent, for instance by setting up this
  // popup again, without destroying the function that is running.
  auto onClose = closeEvent;
  manager_->Close(false, true);
  if (onClose) onClose();
}

void Popup::OnPopupCloseWithData(const std::any&) {
  if (manager_->GetCurrentPopup() != this) return;
  manager_->Close(false, true);
}

void Popup::PlayOpenSound() {
  if (auto* sound = manager_->Services().sound) sound->PlaySFX(E_SFX::kw_common_popup_open);
}

void Popup::PlayCloseSound() {
  if (auto* sound = manager_->Services().sound) sound->PlaySFX(E_SFX::kw_common_popup_close);
}

void Popup::PlayOpenAnimation() {
  // A closing tween left running would fight over the scale, and its completion would deactivate
  // the popup that has just been opened again.
  manager_->Services().tweens.KillTarget(this);
  OnOpenAnimationStart();
  if (isOpenTweening) {
    // Set before the tween's first step, so the popup is not drawn at its previous scale.
    SetScale(0);
    openAnimating_ = true;
    OpenAnimation().OnComplete([this] {
      openAnimating_ = false;
      OnOpenAnimationEnd();
    });
  } else {
    SetScale(1);
    OnOpenAnimationEnd();
  }
}

void Popup::PlayCloseAnimation() {
  manager_->Services().tweens.KillTarget(this);
  // The opening tween may have been stopped before its completion could clear this flag.
  openAnimating_ = false;
  OnCloseAnimationStart();
  if (isCloseTweening) {
    CloseAnimation().OnComplete([this] {
      OnCloseAnimationEnd();
      // Comes after the end hook, so the hook still runs on a popup that is in use.
      manager_->Deactivate(*this);
    });
  } else {
    OnCloseAnimationEnd();
    manager_->Deactivate(*this);
  }
}

void Popup::SetSortingOrder(int order) {
  sortingOrder_ = order;
  layer_->SetSortingOrder(order);
}

void Popup::SetScale(float scale) {
  scale_ = scale;
  layer_->SetScale(scale);
}

void Popup::SetShown(bool shown) {
  shown_ = shown;
  layer_->SetActive(shown);
}

}  // namespace croptangle::shell
