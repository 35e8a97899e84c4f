// The popup manager: opens popups by kind from the popup list, keeps the stack of open popups and of their
// back blocks (sorting orders 2n + 1 and 2n), closes the top one by its buttons, the back block or the back
// key, pools the instances, and shows toasts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/scheduler.h"
#include "engine/base/tween.h"
#include "engine/base/vec2.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup.h"
#include "shell/services/popup_layer.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::shell {

class SoundManager;

// What popups use of the rest of the process. The sound manager and the texts may be absent (tests).
struct PopupServices {
  engine::Scheduler& scheduler;
  engine::TweenManager& tweens;
  SoundManager* sound = nullptr;
  const design_data::LocalizingStringManager* texts = nullptr;
};

struct PopupTemplate {
  std::function<std::unique_ptr<Popup>()> create;
  engine::Vec2 size{1080, 1920};
};

class PopupManager {
 public:
  static constexpr double kBackBlockFadeSeconds = 0.3;
  static constexpr double kToastSeconds = 1.0;
  // Toasts rise by one world unit of the popup camera, whose view is ten units high.
  static constexpr float kToastRise = 192.0f;
  static constexpr int kToastSortingOrder = 10000;

  PopupManager(PopupServices services, PopupLayerFactory layers);
  ~PopupManager();
  PopupManager(const PopupManager&) = delete;
  PopupManager& operator=(const PopupManager&) = delete;

  // The popup list, from two parallel lists (a kind and its template at the same index).
  void SetPopupList(const std::vector<E_Popup>& kinds, std::vector<PopupTemplate> templates);
  void SetTemplate(E_Popup kind, PopupTemplate popupTemplate);
  bool HasTemplate(E_Popup kind) const { return popupList_.count(kind) != 0; }
  // Asked before every open and close: the current scene sets its UI layer.
  void SetSceneUILayerHook(std::function<void()> hook) { sceneUILayer_ = std::move(hook); }

  // Null when the kind has no template (an error of the scene set-up).
  Popup* Open(E_Popup type, std::function<void()> closeEvent = {});
  template <class T>
  T* Open(E_Popup type, std::function<void()> closeEvent = {}) {
    return dynamic_cast<T*>(Open(type, std::move(closeEvent)));
  }
  void Close(bool closeImmediate = false, bool playCloseSound = true);
  void CloseAllPopup(bool closeImmediate = false, bool playCloseSound = true);
  // A touch on the dimmed area: closes the top popup through its OnPopupClose when it allows that.
  void CloseByBackBlock();
  // An open button: opens `type` unless the popup on top is already of that kind.
  Popup* OpenUnlessOnTop(E_Popup type, std::function<void()> closeEvent = {});

  enum class BackKey { NoPopup, Closed, Blocked };
  // The back key with popups open: the top one closes when it allows that. NoPopup leaves the key to the
  // scene.
  BackKey OnBackKey();

  Popup* GetCurrentPopup() const { return stack_.empty() ? nullptr : stack_.back(); }
  E_Popup GetCurrentPopupType() const { return stack_.empty() ? E_Popup::Null : stack_.back()->type; }
  bool IsSamePopUpWithCurrentPopUp(E_Popup type) const { return GetCurrentPopupType() == type; }
  int GetOpendPopupCount() const { return static_cast<int>(stack_.size()); }
  const std::vector<Popup*>& OpenPopups() const { return stack_; }

  // The back blocks of the open popups, bottom first.
  int BackBlockCount() const { return static_cast<int>(backBlocks_.size()); }
  PopupLayer& BackBlockAt(int index) { return *backBlocks_.at(static_cast<std::size_t>(index))->layer; }
  // Back blocks still fading out after their popup closed.
  int FadingBackBlockCount() const { return static_cast<int>(fading_.size()); }

  // A toast at `target` (design units) that rises and goes away after a second. Not part of the stack.
  void ShowToastMessage(engine::Vec2 target, std::string msg);
  void ShowToastMessageLocalKey(engine::Vec2 target, std::string_view localKey);
  int ActiveToastCount() const;

  // The sorting order of an element marked to sit over popups: one above the top popup, or its own order
  // when none is open. A particle effect marked likewise takes the top popup's order itself.
  int OverPopupSortingOrder(int ownOrder) const;
  int OverPopupParticleSortingOrder(int ownOrder) const;

  PopupServices& Services() { return services_; }
  std::string Text(std::string_view key) const;

 private:
  friend class Popup;
  struct BackBlock {
    std::unique_ptr<PopupLayer> layer;
    engine::Color color;
    engine::Color target;  // the dimming its popup asks for
    void SetColor(const engine::Color& c) {
      color = c;
      layer->SetColor(c);
    }
  };
  struct Toast {
    std::unique_ptr<PopupLayer> layer;
    engine::Tween move;
    bool active = false;
  };

  Popup* TakeInstance(E_Popup type);
  void Deactivate(Popup& popup);
  std::unique_ptr<BackBlock> TakeBackBlock();
  void RemoveTopBackBlock(bool fade);
  void RecycleFading(BackBlock* block);
  engine::Tween FadeBlock(BackBlock& block, float from, float to);
  void AskSceneUILayer() {
    if (sceneUILayer_) sceneUILayer_();
  }

  PopupServices services_;
  PopupLayerFactory layers_;
  std::function<void()> sceneUILayer_;
  std::map<E_Popup, PopupTemplate> popupList_;
  std::multimap<E_Popup, std::unique_ptr<Popup>> pool_;
  std::vector<Popup*> stack_;
  std::vector<std::unique_ptr<BackBlock>> backBlocks_;
  std::vector<std::unique_ptr<BackBlock>> fading_;
  std::vector<std::unique_ptr<BackBlock>> freeBackBlocks_;
  std::vector<std::unique_ptr<Toast>> toasts_;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
