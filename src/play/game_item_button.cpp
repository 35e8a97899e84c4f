// The item buttons of the play screen.
#include "play/game_item_button.h"

#include <cmath>

#include "design_data/localizing_string_manager.h"
#include "engine/engine.h"
#include "engine/panel.h"
#include "engine/renderer.h"
#include "play/game_manager.h"
#include "play/play_popups.h"
#include "puzzle/game_item_factory.h"

namespace croptangle::play {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using puzzle::GameItemType;

namespace {

// These strings are part of stored data: UnlockKey builds the preference key from them, so a
// changed name makes an item already introduced count as new. Types outside the five cases come
// out as "NULL".
const char* TypeName(GameItemType t) {
  switch (t) {
    case GameItemType::UNDO:
      return "UNDO";
    case GameItemType::HINT:
      return "HINT";
    case GameItemType::SHUFFLE:
      return "SHUFFLE";
    case GameItemType::STOCK_OVER:
      return "STOCK_OVER";
    case GameItemType::FREE_TICKET:
      return "FREE_TICKET";
    default:
      return "NULL";
  }
}

// The stock-over item has no case of its own and takes the pink default, as do the ticket and
// unknown types.
Color ItemColor(GameItemType t) {
  switch (t) {
    case GameItemType::UNDO:
      return Color::Rgb(90, 170, 250);
    case GameItemType::HINT:
      return Color::Rgb(255, 190, 60);
    case GameItemType::SHUFFLE:
      return Color::Rgb(140, 210, 90);
    default:
      return Color::Rgb(230, 120, 200);
  }
}

// A simple pictogram per item, in a box of `s` units centred at c.
void DrawIcon(engine::Renderer& r, GameItemType t, Vec2 c, float s) {
  const Color w = Color::White();
  switch (t) {
    case GameItemType::UNDO: {
      // Nine chords of 0.32 rad each sweep 2.88 rad, about 165 degrees, from 3.6 on the left over
      // the top to 6.48 on the right, since y grows downward. Each chord starts where the last one
      // ended, so the arc has no gaps.
      for (int i = 0; i < 9; ++i) {
        const float a0 = 3.6f + static_cast<float>(i) * 0.32f, a1 = a0 + 0.32f;
        r.DrawLine(c + Vec2{std::cos(a0), std::sin(a0)} * s * 0.3f,
                   c + Vec2{std::cos(a1), std::sin(a1)} * s * 0.3f, 7, w);
      }
      // The head sits at the arc's start angle, so the arrow points back to the left. Its corner
      // offsets and the line widths are fixed units, and only the radius follows s.
      Vec2 tip = c + Vec2{std::cos(3.6f), std::sin(3.6f)} * s * 0.3f;
      std::array<Vec2, 3> head{tip + Vec2{-14, -8}, tip + Vec2{10, -12}, tip + Vec2{2, 12}};
      r.FillConvexPolygon(head, w);
      break;
    }
    case GameItemType::HINT: {
      // A light bulb: the glass with a glint, its screw base in two bands, and rays around it.
      const Vec2 bulb = c + Vec2{0, -s * 0.07f};
      // The glass radius g is the measure for the whole bulb: a box of 128 gives 25.6, and the
      // rays, base and glint are fractions of it.
      const float g = s * 0.2f;
      const Color base = Color::Rgb(121, 85, 72);
      for (int i = 0; i < 5; ++i) {
        // The five angles run from -2.6 to -0.52 and centre on about -1.56, which is straight up
        // with y growing downward.
        const float a = -2.6f + static_cast<float>(i) * 0.52f;
        const Vec2 dir{std::cos(a), std::sin(a)};
        r.DrawLine(bulb + dir * (g * 1.3f), bulb + dir * (g * 1.65f), 5, w);
      }
      r.FillCircle(bulb, g, w);
      // The neck starts inside the glass and ends at 1.15 g below its centre, just where the first
      // band begins. That band ends at 1.43 g, which leaves a thin slit before the second at 1.5
      // g.
      r.FillRoundedRect({c.x - g * 0.5f, bulb.y + g * 0.6f, g, g * 0.55f}, 3, w);
      r.FillRoundedRect({c.x - g * 0.55f, bulb.y + g * 1.15f, g * 1.1f, g * 0.28f}, 3, base);
      r.FillRoundedRect({c.x - g * 0.45f, bulb.y + g * 1.5f, g * 0.9f, g * 0.28f}, 3, base);
      r.FillCircle(bulb + Vec2{-g * 0.35f, -g * 0.35f}, g * 0.22f, Color::Rgb(255, 236, 179));
      break;
    }
    case GameItemType::SHUFFLE:
      r.DrawLine(c + Vec2{-s * 0.3f, -s * 0.15f}, c + Vec2{s * 0.3f, s * 0.15f}, 7, w);
      r.DrawLine(c + Vec2{-s * 0.3f, s * 0.15f}, c + Vec2{s * 0.3f, -s * 0.15f}, 7, w);
      r.FillCircle(c + Vec2{s * 0.3f, s * 0.15f}, 8, w);
      r.FillCircle(c + Vec2{s * 0.3f, -s * 0.15f}, 8, w);
      break;
    // The stock-over item lands here: three tiles on a shelf. Tiles of 0.18 s at steps of 0.21 s
    // span -0.3 s to 0.3 s, the same width as the line under them.
    default:
      for (int i = 0; i < 3; ++i) {
        r.FillRoundedRect(
            {c.x - s * 0.3f + static_cast<float>(i) * s * 0.21f, c.y - s * 0.12f, s * 0.18f, s * 0.24f}, 4,
            w);
      }
      r.DrawLine(c + Vec2{-s * 0.3f, s * 0.22f}, c + Vec2{s * 0.3f, s * 0.22f}, 5, w);
      break;
  }
}

}  // namespace

// The face is 8 units shorter than the rect and slides down by 6 when pressed, so it stays inside
// the rect. The icon's centre, h / 2 - 4 + sink, is the middle of that face, so both move
// together.
void DrawItemButtonLook(engine::Renderer& r, GameItemType type, const Rect& rect, bool pressed) {
  const float sink = pressed ? 6 : 0;
  const Rect face{rect.x, rect.y + sink, rect.w, rect.h - 8};
  const Color base = ItemColor(type);
  r.FillRoundedRectGradient(face, rect.w * 0.23f, Shade(base, 1.2f), base);
  r.StrokeRoundedRect(face, rect.w * 0.23f, 4, Shade(base, 0.7f));
  DrawIcon(r, type, {rect.x + rect.w / 2, rect.y + rect.h / 2 - 4 + sink}, rect.w);
}

std::string GameItemButton::UnlockKey(GameItemType type) {
  return std::string("Unlock") + TypeName(type);
}

GameItemButton::GameItemButton(GameManager& manager, GameItemType itemType)
    : Node(std::string("ItemButton_") + TypeName(itemType)),
      manager_(manager),
      itemType_(itemType),
      item(puzzle::GameItemFactory::CreateGameItem(itemType)) {
  SetSize({128, 128});
  SetRaycastTarget(true);
  countLabel_ = AddChild<engine::Label>("Count", "0", 30);
  countLabel_->SetAlignment({1, 0});
  countLabel_->SetSize({90, 40});
  countLabel_->SetPosition({18, -14});
  countLabel_->SetBold(true);
  // The name on a dark plate of its own: white on it is above 10:1, whatever the background behind.
  auto* plate = AddChild<engine::Panel>("NamePlate");
  plate->SetAlignment({0.5f, 1});
  plate->SetSize({144, 38});
  plate->SetPosition({0, 36});
  plate->Style().fill = Color::Rgb(62, 39, 35, 235);
  plate->Style().radius = 19;
  // The plate must not take the pointer itself, or a press on the name would land on it instead of
  // the button.
  plate->SetRaycastTarget(false);
  name_ = plate->AddChild<engine::Label>("Name", "", 25);
  name_->SetSize({132, 34});
  name_->SetShrinkToFit(true);
  name_->SetBold(true);
  name_->SetColor(Color::White());
  // Counts can change away from this button, for example through a purchase, so the label follows
  // the player data. The returned id is kept because OnDestroyed needs it to unsubscribe.
  countListener_ = manager_.Services().player->AddEvent(
      player::PlayerDataManager::EventType::Item_Count_Change, [this] { RefreshCount(); }, Owner());
}

void GameItemButton::OnDestroyed() {
  if (auto* player = manager_.Services().player) {
    player->RemoveEvent(player::PlayerDataManager::EventType::Item_Count_Change, countListener_);
  }
  countListener_ = 0;
}

// Two facts decide the look: the player data says whether the item is unlocked, the preferences
// whether it was introduced. A newly unlocked item is still drawn with the lock until PlayUnlock
// turns its look on.
void GameItemButton::OnScreenStart() {
  const auto& s = manager_.Services();
  isUnlocked_ = s.player->IsItemUnlock(itemType_);
  const std::string key = UnlockKey(itemType_);
  const bool introduced = s.preferences && s.preferences->GetInt(key, 0) != 0;
  itemLook_ = isUnlocked_ && introduced;
  name_->SetText(s.texts ? s.texts->GetLangValue(PopupTutorial_Item::NameKey(itemType_))
                         : std::string(PopupTutorial_Item::NameKey(itemType_)));
  RefreshCount();
  if (isUnlocked_ && !introduced) {
    if (s.preferences) {
      // The mark is stored before the popup opens, so leaving the screen while the introduction
      // waits or shows does not bring it back next time.
      s.preferences->SetInt(key, 1);
      s.preferences->Flush();
    }
    if (s.popups) {
      engine::LifetimeRef life = Owner();
      manager_.OpenStartPopup([this, life](std::function<void()> closed) {
        // The start popup queue stands still until closed has run. A dead button, a popup that did
        // not open and a popup that closes each have to call it, or the popups waiting behind
        // would not appear.
        if (!life.Alive()) return closed();
        const auto& services = manager_.Services();
        // The engine pointer is fetched now because the close callback may run after the button is
        // gone. There `this` is touched only behind the life check.
        auto* engine = services.engine;
        auto* intro = services.popups->Open<PopupTutorial_Item>(shell::E_Popup::PopupResponsiveTutorial_item,
                                                                [this, life, engine, closed] {
                                                                  engine->GetScheduler().After(
                                                                      0.5,
                                                                      [this, life] {
                                                                        if (life.Alive()) PlayUnlock();
                                                                      },
                                                                      life, engine::TimeKind::Unscaled);
                                                                  closed();
                                                                });
        if (intro) {
          intro->SetItem(itemType_);
        } else {
          closed();
        }
      });
    } else {
      PlayUnlock();
    }
  }
}

// The look has to be set before RefreshCount, which shows the label only when the item is unlocked
// and has its look.
void GameItemButton::PlayUnlock() {
  if (auto* sound = manager_.Services().sound) sound->PlaySFX(shell::E_SFX::sk_crt_common_unlock);
  itemLook_ = true;
  burst_ = 0.6;
  RefreshCount();
}

// One label serves two purposes. With 3 owned it reads "3" on the badge; with none owned and a
// price of 50 it reads "50" on the price tag. A locked item hides it.
void GameItemButton::RefreshCount() {
  const auto& s = manager_.Services();
  count_ = s.player->GetItemCount(itemType_);
  price_ = manager_.GetItemCost(itemType_);
  countShown_ = isUnlocked_ && count_ > 0;
  countLabel_->SetActive(isUnlocked_ && itemLook_);
  countLabel_->SetText(countShown_ ? std::to_string(count_) : std::to_string(price_));
}

void GameItemButton::UseItem() {
  if (!isUnlocked_ || !item) return;
  // The session checks the item's condition, spends (or buys) one and applies it.
  const puzzle::ItemUse use = manager_.UseItem(itemType_);
  // NoEffect goes on like Used, with sound and a fresh count; other results leave the button as it
  // was.
  if (use != puzzle::ItemUse::Used && use != puzzle::ItemUse::NoEffect) return;
  if (auto* sound = manager_.Services().sound) {
    if (auto key = shell::SfxFromName(item->ItemSoundKey())) sound->PlaySFX(*key);
  }
  RefreshCount();
}

void GameItemButton::OnClick(const engine::PointerEvent& e) {
  // The first click within five frames only, as every button of the game.
  if (e.frame - lastClickFrame_ < 5) return;
  // Only an accepted click moves the mark: after one in frame 200, a click in 204 is dropped and
  // one in 205 counts. The start value of -100 lets a click in frame 0 through.
  lastClickFrame_ = e.frame;
  UseItem();
}

void GameItemButton::OnUpdate(double dt) {
  if (burst_ > 0) burst_ = std::max(0.0, burst_ - dt);
}

void GameItemButton::Draw(engine::Renderer& r) {
  const Rect rect = LocalRect();
  const float sink = pressed_ ? 6 : 0;
  const Rect face{rect.x, rect.y + sink, rect.w, rect.h - 8};
  r.FillRoundedRect({rect.x, rect.y + 8, rect.w, rect.h - 8}, 30, Color::Rgb(60, 40, 20, 160));
  // The look flag decides here, not the unlock state, so the lock stays on screen until the
  // introduction has closed.
  if (!itemLook_) {
    r.FillRoundedRect(face, 30, Color::Rgb(150, 140, 130));
    // The lock.
    Vec2 c{rect.w / 2, rect.h / 2 + sink};
    r.StrokeCircle(c + Vec2{0, -14}, 18, 7, Color::Rgb(230, 230, 230));
    r.FillRoundedRect({c.x - 26, c.y - 8, 52, 40}, 8, Color::Rgb(230, 230, 230));
  } else {
    DrawItemButtonLook(r, itemType_, rect, pressed_);
    // Count badge (owned) or price tag.
    if (countShown_) {
      r.FillCircle({rect.w - 14, 8}, 24, Color::Rgb(230, 60, 60));
    } else {
      r.FillRoundedRect({rect.w - 90, -14, 104, 40}, 20, Color::Rgb(60, 40, 20, 230));
      r.FillCircle({rect.w - 76, 6}, 12, Color::Rgb(255, 200, 40));
    }
  }
  if (burst_ > 0) {
    // k grows from 0 to 1 as burst_ runs down from 0.6. Halfway, at 0.3, the dots are 70 units
    // from the centre, 4.5 in radius and half transparent.
    const float k = static_cast<float>(1 - burst_ / 0.6);
    for (int i = 0; i < 12; ++i) {
      // 0.5236 is a twelfth of a full turn in radians, so the twelve dots form an even ring.
      const float a = static_cast<float>(i) * 0.5236f;
      r.FillCircle(Vec2{rect.w / 2, rect.h / 2} + Vec2{std::cos(a), std::sin(a)} * (30 + 80 * k),
                   7 * (1 - k) + 1, Color{1, 0.9f, 0.4f, 1 - k});
    }
  }
}

}  // namespace croptangle::play
