// The base of every popup panel: its flags, its drawing layer, the open and close animations on unscaled
// time, and the hooks the popup manager calls while opening, showing and closing it.
#pragma once

#include <any>
#include <functional>
#include <memory>

#include "engine/base/lifetime.h"
#include "engine/base/tween.h"
#include "engine/color.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup_layer.h"

namespace croptangle::shell {

class PopupManager;

class Popup {
 public:
  Popup() = default;
  virtual ~Popup() = default;
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;

  E_Popup type = E_Popup::Null;
  std::function<void()> closeEvent;  // run after the popup closed itself through OnPopupClose()
  bool isOpenTweening = true;
  bool isCloseTweening = true;
  bool useBackBlockRayCastTarget = true;
  bool useBackBlockClose = true;
  engine::Color colorBackBlock{0, 0, 0, 200.0f / 255.0f};
  bool isPlayOpenSound = true;
  bool isPlayCloseSound = true;
  bool canOverlapPopup = false;  // false: the popup below is hidden while this one is on top
  bool canBackButtonClose = true;

  static constexpr double kOpenTweenSeconds = 0.2;
  static constexpr double kCloseTweenSeconds = 0.2;

  virtual void OnOpenAnimationStart() {}
  virtual void OnOpenAnimationEnd() {}
  // The opening tween: a scale from 0 to 1 with an out-back ease on unscaled time.
  virtual engine::Tween OpenAnimation();
  virtual void OnCloseAnimationStart() {}
  virtual void OnCloseAnimationEnd() {}
  // The closing tween: a scale from 1 to 0 with an in-back ease on unscaled time.
  virtual engine::Tween CloseAnimation();
  // Runs once, when the instance is first created (instances are pooled: per-opening state belongs in
  // OnPopupOpen or with the opener).
  virtual void OnCreate() {}
  virtual void SetUILayer() {}
  virtual void OnPopupOpen() {}
  // Each time the popup becomes the top one (after opening and when the one above closed).
  virtual void OnPopupShow() { SetUILayer(); }
  // Closes this popup when it is on top, then runs closeEvent. Close buttons call it.
  virtual void OnPopupClose();
  // The same close without running closeEvent; the data is for subclasses that hand a result over.
  template <class T>
  void OnPopupClose(const T& data) {
    OnPopupCloseWithData(std::any(data));
  }
  virtual void PlayOpenSound();
  virtual void PlayCloseSound();

  void PlayOpenAnimation();
  void PlayCloseAnimation();
  // Replaces closeEvent.
  void OnPopUpCloseEvent(std::function<void()> onClose) { closeEvent = std::move(onClose); }
  void SetSortingOrder(int order);
  int GetSortingOrder() const { return sortingOrder_; }

  // The popup is on the stack or still playing its closing animation.
  bool InUse() const { return inUse_; }
  // Shown on screen (a popup under a non-overlapping one is hidden).
  bool IsShown() const { return shown_; }
  // Its opening tween still runs (a tap on the back block then belongs to the tap that opened it).
  bool IsOpenAnimating() const { return openAnimating_; }
  float Scale() const { return scale_; }
  engine::Vec2 Size() const { return size_; }
  PopupLayer& Layer() { return *layer_; }
  PopupManager& Manager() { return *manager_; }
  // Ends with each closing: timers and tweens of one opening hang on it.
  engine::LifetimeRef OpeningLifetime() const { return opening_.Ref(); }

 protected:
  virtual void OnPopupCloseWithData(const std::any& data);
  void SetScale(float scale);

 private:
  friend class PopupManager;
  void SetShown(bool shown);

  PopupManager* manager_ = nullptr;
  std::unique_ptr<PopupLayer> layer_;
  engine::Lifetime alive_;
  engine::Lifetime opening_;
  int sortingOrder_ = 0;
  bool inUse_ = false;
  bool shown_ = false;
  bool openAnimating_ = false;
  float scale_ = 1;
  engine::Vec2 size_;
};

}  // namespace croptangle::shell
