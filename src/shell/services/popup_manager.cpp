// The popup stack: opening, closing, back blocks, the back key, pooling and toasts.
#include "shell/services/popup_manager.h"

#include <algorithm>
#include <cassert>

#include "design_data/localizing_string_manager.h"
#include "engine/base/logging.h"

namespace croptangle::shell {

// Opens popups by kind on a stack, dims the screen below the top one, and shows toasts apart from
// the stack. Open takes an idle instance from the pool or makes one from the kind's template,
// pushes it and a back block, and then runs the popup's hooks; Close pops both and hands the
// dimming to the block below. The pool owns the popups while the stack only points at them, so
// closing keeps an instance for reuse. Blocks move between the open, fading and free lists. A kind
// needs its template before it can be opened.
PopupManager::PopupManager(PopupServices services, PopupLayerFactory layers)
    : services_(services), layers_(std::move(layers)) {
  if (!layers_) layers_ = [](PopupLayerRole) { return std::make_unique<PlainPopupLayer>(); };
}

PopupManager::~PopupManager() {
  // Tweens may still point at popups and layers that die with the manager.
  alive_.End();
  // Block fades and toast moves belong to alive_; tweens that target a popup are found by that
  // popup instead.
  for (auto& [kind, popup] : pool_) services_.tweens.KillTarget(popup.get());
}

void PopupManager::SetPopupList(const std::vector<E_Popup>& kinds, std::vector<PopupTemplate> templates) {
  assert(kinds.size() == templates.size());
  // With lists of unequal length and asserts off, the shorter one decides. Kinds that are not
  // listed keep their template.
  for (std::size_t i = 0; i < kinds.size() && i < templates.size(); ++i) {
    popupList_[kinds[i]] = std::move(templates[i]);
  }
}

void PopupManager::SetTemplate(E_Popup kind, PopupTemplate popupTemplate) {
  popupList_[kind] = std::move(popupTemplate);
  // Idle instances were made by the earlier template (which may have bound them to a screen that is gone):
  // the next opening makes a fresh one.
  auto [first, last] = pool_.equal_range(kind);
  for (auto it = first; it != last;) {
    // An instance in use stays, because the stack may still point at it.
    if (it->second->InUse()) {
      ++it;
      continue;
    }
    services_.tweens.KillTarget(it->second.get());
    it = pool_.erase(it);
  }
}

// Reuses the first idle instance of the kind and makes one only when all are in use. The kind must
// have a template, since at() throws otherwise; Open checks that first.
Popup* PopupManager::TakeInstance(E_Popup type) {
  auto [first, last] = pool_.equal_range(type);
  for (auto it = first; it != last; ++it) {
    if (!it->second->InUse()) return it->second.get();
  }
  const auto& tmpl = popupList_.at(type);
  auto popup = tmpl.create();
  if (!popup) return nullptr;
  popup->manager_ = this;
  popup->layer_ = layers_(PopupLayerRole::Popup);
  popup->layer_->SetActive(false);
  popup->type = type;
  // The creation hook builds the widgets, which need the template's size.
  popup->size_ = tmpl.size;
  popup->layer_->SetSize(tmpl.size);
  Popup* raw = popup.get();
  // The move empties `popup`, so the raw pointer is taken before it. OnCreate comes last, when
  // manager, layer, type and size are all set.
  pool_.emplace(type, std::move(popup));
  raw->OnCreate();
  return raw;
}

Popup* PopupManager::Open(E_Popup type, std::function<void()> closeEvent) {
  if (!HasTemplate(type)) {
    engine::LogError("popup {} has no template in the popup list", PopupName(type));
    assert(false && "opening a popup kind without a template");
    return nullptr;
  }
  AskSceneUILayer();
  Popup* popup = TakeInstance(type);
  if (!popup) {
    engine::LogError("the template of popup {} made nothing", PopupName(type));
    return nullptr;
  }
  // Marked before any hook runs: an opening of the same kind from inside a hook then gets another
  // instance.
  popup->inUse_ = true;
  popup->opening_.Renew();
  popup->SetShown(true);
  popup->type = type;
  popup->closeEvent = std::move(closeEvent);
  // Counted before the push. With one popup already open this gives order 3, and the new block
  // gets 2, both above the first pair at 1 and 0.
  const int below = GetOpendPopupCount();
  popup->SetSortingOrder(2 * below + 1);
  if (popup->isPlayOpenSound) popup->PlayOpenSound();
  popup->size_ = popupList_.at(type).size;
  popup->layer_->SetSize(popup->size_);
  // Close reads the same flag of the closed popup to show the hidden one again.
  if (!popup->canOverlapPopup && !stack_.empty()) stack_.back()->SetShown(false);
  stack_.push_back(popup);

  // One dim layer at a time: the new block takes over from the one below (or from one still fading out),
  // starting at the darkness shown now so the screen does not flash or darken twice.
  float shownAlpha = 0;
  if (!backBlocks_.empty()) {
    BackBlock* below = backBlocks_.back().get();
    // A fade still running would write its own alpha over the zero set below.
    services_.tweens.KillTarget(below);
    shownAlpha = below->color.a;
    below->SetColor(below->color.WithAlpha(0));
  }
  // The darkest block counts. The loop after this ends because RecycleFading erases each block it
  // is given from fading_.
  for (auto& f : fading_) shownAlpha = std::max(shownAlpha, f->color.a);
  while (!fading_.empty()) RecycleFading(fading_.back().get());

  auto block = TakeBackBlock();
  BackBlock* blockRaw = block.get();
  PopupLayer& layer = *block->layer;
  layer.SetSortingOrder(2 * BackBlockCount());
  layer.SetActive(true);
  layer.SetTouchable(popup->useBackBlockRayCastTarget);
  layer.SetClickHandler([this] { CloseByBackBlock(); });
  const engine::Color color = popup->colorBackBlock;
  // Kept apart from the current colour, so that RemoveTopBackBlock can restore the dimming after a
  // popup above has set it to zero.
  block->target = color;
  services_.tweens.KillTarget(blockRaw);
  if (popup->isOpenTweening) {
    // The start never exceeds the popup's own dimming: with 0.6 shown and 0.5 asked for, the block
    // stays at 0.5.
    FadeBlock(*blockRaw, std::min(shownAlpha, color.a), color.a);
  } else {
    blockRaw->SetColor(color);
  }
  backBlocks_.push_back(std::move(block));

  // The stack and the blocks are complete by now, so a hook may open another popup on top, as the
  // shop does with the coin package.
  popup->OnPopupOpen();
  popup->OnPopupShow();
  popup->PlayOpenAnimation();
  return popup;
}

void PopupManager::Close(bool closeImmediate, bool playCloseSound) {
  if (stack_.empty()) return;
  AskSceneUILayer();
  Popup* closed = stack_.back();
  stack_.pop_back();
  closed->opening_.End();
  if (playCloseSound && closed->isPlayCloseSound) closed->PlayCloseSound();
  if (!stack_.empty()) {
    Popup* top = stack_.back();
    // The popup below gets OnPopupShow in either case, but it is shown and animated again only if
    // the closed one had hidden it.
    if (!closed->canOverlapPopup) {
      top->SetShown(true);
      top->PlayOpenAnimation();
    }
    top->OnPopupShow();
  }
  if (closeImmediate) {
    Deactivate(*closed);
    RemoveTopBackBlock(false);
  } else {
    // The instance is still marked in use while it animates, so TakeInstance passes over it.
    closed->PlayCloseAnimation();
    RemoveTopBackBlock(closed->isCloseTweening);
  }
}

void PopupManager::CloseAllPopup(bool closeImmediate, bool playCloseSound) {
  while (!stack_.empty()) Close(closeImmediate, playCloseSound);
}

void PopupManager::CloseByBackBlock() {
  Popup* top = GetCurrentPopup();
  // A quick second tap of the one that opened the popup lands on its back block while it still grows:
  // it must not close what it just opened.
  if (top && top->useBackBlockClose && !top->IsOpenAnimating()) top->OnPopupClose();
}

Popup* PopupManager::OpenUnlessOnTop(E_Popup type, std::function<void()> closeEvent) {
  // Null here also means "already on top", and closeEvent is then dropped. The same kind lower in
  // the stack does not prevent a second one.
  if (IsSamePopUpWithCurrentPopUp(type)) return nullptr;
  return Open(type, std::move(closeEvent));
}

PopupManager::BackKey PopupManager::OnBackKey() {
  Popup* top = GetCurrentPopup();
  if (!top) return BackKey::NoPopup;
  if (!top->canBackButtonClose) return BackKey::Blocked;
  top->OnPopupClose();
  return BackKey::Closed;
}

void PopupManager::Deactivate(Popup& popup) {
  services_.tweens.KillTarget(&popup);
  // Killing the tweens can cut the open animation short, so its flag is cleared by hand.
  popup.openAnimating_ = false;
  popup.SetShown(false);
  popup.inUse_ = false;
}

// A reused block still has the colours of its last use; Open sets both again.
std::unique_ptr<PopupManager::BackBlock> PopupManager::TakeBackBlock() {
  if (!freeBackBlocks_.empty()) {
    auto block = std::move(freeBackBlocks_.back());
    freeBackBlocks_.pop_back();
    return block;
  }
  auto block = std::make_unique<BackBlock>();
  block->layer = layers_(PopupLayerRole::BackBlock);
  return block;
}

// Ownership moves to the free list before the erase, so the block itself lives on at the same
// address.
void PopupManager::RecycleFading(BackBlock* b) {
  b->layer->SetActive(false);
  for (auto it = fading_.begin(); it != fading_.end(); ++it) {
    if (it->get() == b) {
      services_.tweens.KillTarget(b);
      freeBackBlocks_.push_back(std::move(*it));
      fading_.erase(it);
      return;
    }
  }
}

// The raw pointer stays valid while the block moves between lists, since only its unique_ptr
// moves. The first colour is set at once rather than left to the tween's first step.
engine::Tween PopupManager::FadeBlock(BackBlock& block, float from, float to) {
  BackBlock* raw = &block;
  const engine::Color base = block.target;
  raw->SetColor(base.WithAlpha(from));
  return services_.tweens
      .Fade(from, to, kBackBlockFadeSeconds, [raw, base](float a) { raw->SetColor(base.WithAlpha(a)); })
      .SetUnscaled()
      .SetTarget(raw)
      .SetOwner(alive_.Ref());
}

void PopupManager::RemoveTopBackBlock(bool fade) {
  if (backBlocks_.empty()) return;
  auto block = std::move(backBlocks_.back());
  backBlocks_.pop_back();
  BackBlock* raw = block.get();
  services_.tweens.KillTarget(raw);
  // A block that is fading out must not take a tap, which would close the next popup.
  raw->layer->SetTouchable(false);
  raw->layer->SetClickHandler({});
  fading_.push_back(std::move(block));
  // The block below takes the dimming back from the darkness shown now; the closed one goes at once, so
  // that two dim layers never add up.
  if (!backBlocks_.empty()) {
    BackBlock* below = backBlocks_.back().get();
    services_.tweens.KillTarget(below);
    // Read before the recycling. A block closed at 0.2 while still fading in, over one that wants
    // 0.6, makes the lower one fade from 0.2 to 0.6.
    const float shown = raw->color.a;
    RecycleFading(raw);
    if (fade) {
      FadeBlock(*below, std::min(shown, below->target.a), below->target.a);
    } else {
      below->SetColor(below->target);
    }
    return;
  }
  if (!fade) {
    RecycleFading(raw);
    return;
  }
  // The colour the block has now (it may still be fading in) fades to nothing.
  FadeBlock(*raw, raw->color.a, 0).OnComplete([this, raw] { RecycleFading(raw); });
}

// Reuses an idle toast or adds one, so several can show together. The callbacks keep raw pointers,
// which hold when toasts_ grows because each toast is allocated on its own.
void PopupManager::ShowToastMessage(engine::Vec2 target, std::string msg) {
  Toast* toast = nullptr;
  for (auto& t : toasts_) {
    if (!t->active) {
      toast = t.get();
      break;
    }
  }
  if (!toast) {
    toasts_.push_back(std::make_unique<Toast>());
    toast = toasts_.back().get();
    toast->layer = layers_(PopupLayerRole::Toast);
  }
  toast->active = true;
  PopupLayer* layer = toast->layer.get();
  layer->SetSortingOrder(kToastSortingOrder);
  layer->SetTouchable(false);
  layer->SetText(msg);
  layer->SetPosition(target);
  layer->SetActive(true);
  // Up is towards smaller y: a toast at y 960 ends at 768.
  toast->move = services_.tweens
                    .Move(target, {target.x, target.y - kToastRise}, kToastSeconds,
                          [layer](engine::Vec2 p) { layer->SetPosition(p); })
                    .SetUnscaled()
                    .SetOwner(alive_.Ref())
                    .OnComplete([toast] {
                      toast->active = false;
                      toast->layer->SetActive(false);
                    });
}

void PopupManager::ShowToastMessageLocalKey(engine::Vec2 target, std::string_view localKey) {
  ShowToastMessage(target, Text(localKey));
}

int PopupManager::ActiveToastCount() const {
  int n = 0;
  for (const auto& t : toasts_) n += t->active ? 1 : 0;
  return n;
}

int PopupManager::OverPopupSortingOrder(int ownOrder) const {
  const Popup* top = GetCurrentPopup();
  return top ? top->GetSortingOrder() + 1 : ownOrder;
}

int PopupManager::OverPopupParticleSortingOrder(int ownOrder) const {
  const Popup* top = GetCurrentPopup();
  return top ? top->GetSortingOrder() : ownOrder;
}

// Without a text table the key itself is shown, as in "Key : UI_Common_OK".
std::string PopupManager::Text(std::string_view key) const {
  if (services_.texts) return services_.texts->GetLangValue(key);
  return "Key : " + std::string(key);
}

}  // namespace croptangle::shell
