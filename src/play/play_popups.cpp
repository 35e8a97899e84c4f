// The play screen's popups: their views, the level-end and revive flows, pause and give-up, and the
// in-play tutorials.
//
// Sections: PlayPopup (the frame's buttons and labels); clear; fail; pause; give-up; explanations; item
// introduction; guided tutorial and its steps; registration.
#include "play/play_popups.h"

#include <algorithm>
#include <cmath>

#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/panel.h"
#include "engine/renderer.h"
#include "play/game_define.h"
#include "play/game_item_button.h"
#include "play/play_services.h"
#include "puzzle/game_settings.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::play {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using shell::E_Popup;
using shell::E_SFX;

namespace {

// The size given to the full-screen tutorial popup, and the divisor that turns the coin box's
// world position into fractions of the screen.
constexpr Vec2 kDesign{1080, 1920};

// Without a sound service the popup stays silent and carries on.
void PlaySfx(shell::Popup& p, E_SFX key) {
  if (auto* sound = p.Manager().Services().sound) sound->PlaySFX(key);
}

// A star picture that scales and fades in (PlayStarAni).
class StarImage final : public engine::Node {
 public:
  StarImage() : Node("Star") { SetSize({150, 150}); }
  // The clock starts below zero, so for `delay` seconds OnUpdate holds scale and alpha at 0 and
  // the star stays out of sight.
  void Play(double delay) {
    t_ = -delay;
    playing_ = true;
  }
  void Draw(engine::Renderer& r) override {
    const Rect rect = LocalRect();
    Vec2 c{rect.w / 2, rect.h / 2};
    std::array<Vec2, 10> p;
    for (int i = 0; i < 10; ++i) {
      // Ten outline points start at the top and go round in steps of 36 degrees, even ones on the
      // outer radius and odd ones on the inner. At width 150 the radii are 75 and 33.
      const float a = -1.5708f + static_cast<float>(i) * 0.6283f;
      const float rr = (i % 2 == 0) ? rect.w / 2 : rect.w * 0.22f;
      p[static_cast<std::size_t>(i)] = {c.x + std::cos(a) * rr, c.y + std::sin(a) * rr};
    }
    for (int i = 0; i < 5; ++i) {
      // A star is not convex, so it is filled as five kites: centre, inner point, tip, next inner
      // point. For i = 0 these are the points 9, 0 and 1 around the centre.
      std::array<Vec2, 4> q{c, p[static_cast<std::size_t>((i * 2 + 9) % 10)],
                            p[static_cast<std::size_t>(i * 2)], p[static_cast<std::size_t>(i * 2 + 1)]};
      r.FillConvexPolygon(q, Color::Rgb(255, 205, 40));
    }
    r.FillCircle(c, rect.w * 0.22f, Color::Rgb(255, 225, 90));
    // The sparks last 0.6 s from the moment the star appears. At width 150 they travel from 60 to
    // 150 units from the centre.
    if (playing_ && t_ > 0 && t_ < 0.6) {
      const float k = static_cast<float>(t_ / 0.6);
      for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 0.628f;
        r.FillCircle(c + Vec2{std::cos(a), std::sin(a)} * (rect.w * 0.4f + 90 * k), 9 * (1 - k) + 1,
                     Color{1, 0.95f, 0.5f, 1 - k});
      }
    }
  }

 protected:
  void OnUpdate(double dt) override {
    // A star that was never played keeps the scale and alpha it was given.
    if (!playing_) return;
    t_ += dt;
    const double s = std::clamp(t_ / 0.2, 0.0, 1.0);
    SetScale(static_cast<float>(engine::EaseValue(engine::Ease::InOutQuad, s)));
    SetAlpha(static_cast<float>(std::clamp(t_ / 0.3, 0.0, 1.0)));
  }

 private:
  double t_ = 0;
  bool playing_ = false;
};

// A plain picture box for the explanation popups (three tiles that merge, a full tray, a gold tile).
class ExplainPicture final : public engine::Node {
 public:
  explicit ExplainPicture(int kind) : Node("Picture"), kind_(kind) { SetSize({560, 220}); }
  void SetKind(int kind) { kind_ = kind; }
  void Draw(engine::Renderer& r) override {
    const Rect rect = LocalRect();
    r.FillRoundedRect(rect, 30, Color::Rgb(250, 236, 205));
    // Kind 1 is a row of seven small boxes; the other kinds show three large ones and differ in
    // colour.
    const int n = kind_ == 1 ? 7 : 3;
    const float w = kind_ == 1 ? 64 : 120;
    // Three boxes of 120 with gaps of 10 take 390 of 560, so the row starts at 85; seven boxes of
    // 64 take 518 and start at 21.
    const float x0 = (rect.w - n * (w + 10)) / 2;
    for (int i = 0; i < n; ++i) {
      Color c = kind_ == 2 ? Color::Rgb(255, 200, 40) : Color::Rgb(255, 248, 231);
      if (kind_ == 1) c = Color::Rgb(240, 130, 110);
      if (kind_ == 3) c = Color::Rgb(140, 200, 255);
      r.FillRoundedRect({x0 + static_cast<float>(i) * (w + 10), (rect.h - w) / 2, w, w}, 14, c);
      r.StrokeRoundedRect({x0 + static_cast<float>(i) * (w + 10), (rect.h - w) / 2, w, w}, 14, 4,
                          Color::Rgb(200, 140, 60));
    }
  }

 private:
  int kind_;
};

// The item's button in its unlocked look, for the item introduction.
class ItemPicture final : public engine::Node {
 public:
  explicit ItemPicture(puzzle::GameItemType type) : Node("ItemPicture"), type_(type) { SetSize({200, 200}); }
  void Draw(engine::Renderer& r) override { DrawItemButtonLook(r, type_, LocalRect(), false); }

 private:
  puzzle::GameItemType type_;
};

}  // namespace

// ---- PlayPopup
// ---------------------------------------------------------------------------------------------

engine::Scheduler& PlayPopup::Scheduler() {
  return Manager().Services().scheduler;
}

// The cast is there because Manager() is reached from a const method; nothing is changed through
// it. Without a text service the key and the number are shown, such as "SomeKey 5".
std::string PlayPopup::TextParam(std::string_view key, long long param) const {
  const auto* texts = const_cast<PlayPopup*>(this)->Manager().Services().texts;
  return texts ? texts->GetLangValueParam(key, param) : std::string(key) + " " + std::to_string(param);
}

// Searches the buttons that AddRowButton and AddButton recorded. The first one with the name wins,
// so names should be unique within a popup; an unknown name gives null.
engine::Button* PlayPopup::FindButton(std::string_view name) const {
  for (auto* b : buttons_) {
    if (b->Name() == name) return b;
  }
  return nullptr;
}

// The frame makes the button and places it in its row. This adds the name and the entry in
// buttons_ that FindButton needs.
engine::Button* PlayPopup::AddRowButton(shell::PopupFrame& frame, std::string name, std::string_view key,
                                        shell::ButtonTone tone, std::function<void()> onClick) {
  engine::Button* b = frame.AddButton(key, tone, std::move(onClick));
  b->SetName(std::move(name));
  buttons_.push_back(b);
  return b;
}

// Builds a button inside the body, outside the frame's row, so the frame's click guard, language
// and text binding have to be wired up by hand here.
engine::Button* PlayPopup::AddButton(engine::Node& parent, std::string name, std::string_view key, Vec2 pos,
                                     Vec2 size, shell::ButtonTone tone, std::function<void()> onClick) {
  auto* b = parent.AddChild<engine::Button>(std::move(name), shell::ButtonStyle(tone));
  b->SetPosition(pos);
  b->SetSize(size);
  b->SetClickGuard(Frame().Guard());
  auto* label = b->SetLabel("", 56);
  label->SetBold(true);
  label->SetLanguage(Frame().Language());
  Frame().BindText(*label, std::string(key));
  // The sound comes before the callback, since the callback may close the popup or leave the
  // scene. An empty callback still gives the click sound. The lambda holds `this`, so the button
  // must not outlive the popup.
  b->SetOnClick([this, fn = std::move(onClick)] {
    if (auto* sound = Manager().Services().sound) sound->PlaySFX(E_SFX::kw_ui_click);
    if (fn) fn();
  });
  buttons_.push_back(b);
  return b;
}

// Labels made here wrap by default; callers that need a single line turn that off and, where the
// text may be long, let it shrink.
engine::Label* PlayPopup::AddLabel(engine::Node& parent, std::string name, const std::string& text, Vec2 pos,
                                   Vec2 size, float fontSize, Color color) {
  auto* l = parent.AddChild<engine::Label>(std::move(name), text, fontSize);
  l->SetPosition(pos);
  l->SetSize(size);
  l->SetColor(color);
  l->SetWrap(true);
  l->SetLanguage(Frame().Language());
  return l;
}

// Holds the button at size zero for a second before it grows, so that the popup's text has a
// moment to be read. Killing the tweens first drops a growth left from an earlier opening, and
// unscaled time keeps it independent of the game's time scale.
void PlayPopup::GrowCloseButton(engine::Button* button) {
  if (!button) return;
  button->SetScale(0.0f);
  button->KillTweens();
  button->ScaleTo({1, 1}, 0.3, engine::Ease::OutBack).SetDelay(1.0).SetUnscaled();
}

namespace {
const Color kBrown = Color::Rgb(110, 60, 20);
// Where the revive button shows what the revive costs.
constexpr Vec2 kReviveOfferAt{0, 42};

// The round gold coin that marks an amount of coins.
engine::Panel* CoinIcon(engine::Node& parent, float diameter) {
  auto* coin = parent.AddChild<engine::Panel>(
      "CoinIcon", engine::PanelStyle{Color::Rgb(255, 205, 40), Color::Rgb(230, 150, 20), diameter / 2});
  coin->SetSize({diameter, diameter});
  return coin;
}

// Centres the coin `icon` and the amount in `label` as one group around `centre` (the digits' width is
// estimated: a label is measured only when drawn). An empty amount hides the icon and centres the label.
void ShowCoinAmount(engine::Label& label, engine::Panel& icon, const std::string& amount, Vec2 centre) {
  label.SetText(amount);
  icon.SetActive(!amount.empty());
  if (amount.empty()) {
    label.SetPosition(centre);
    return;
  }
  // For "900" at size 46 the text is taken as 82.8 wide. With a 44 icon and the gap of 12 the
  // group is 138.8 wide, so around x = 0 the icon's centre falls at -47.4 and the label's at 28.
  // The size counts bytes, which fits plain digits.
  const float textWidth = 0.6f * label.FontSize() * static_cast<float>(amount.size());
  const float gap = 12, iconWidth = icon.Size().x;
  const float left = centre.x - (iconWidth + gap + textWidth) / 2;
  icon.SetPosition({left + iconWidth / 2, centre.y});
  label.SetPosition({left + iconWidth + gap + textWidth / 2, centre.y});
}

// Returns the label inside the box, as the amount is what callers change later; the box itself
// belongs to `parent`.
engine::Label* CoinBox(engine::Node& parent, Vec2 pos, Vec2 size, engine::TextLanguage language) {
  engine::PanelStyle style{Color::Rgb(120, 80, 40), Color::Rgb(95, 60, 28), size.y / 2};
  style.gloss = 0;
  auto* box = parent.AddChild<engine::Panel>("CoinBox", style);
  box->SetPosition(pos);
  box->SetSize(size);
  auto* coin = CoinIcon(*box, size.y * 0.72f);
  coin->SetAlignment({0, 0.5f});
  coin->SetPosition({size.y * 0.14f, 0});
  auto* label = box->AddChild<engine::Label>("Coin", "0", size.y * 0.6f);
  // The label is narrower than the box by one box height and shifted right by 0.4 of it, which
  // leaves room for the coin. A 520 by 110 box gives a 410 wide label, 44 to the right.
  label->SetPosition({size.y * 0.4f, 0});
  label->SetSize({size.x - size.y, size.y});
  label->SetColor(Color::Rgb(255, 220, 90));
  label->SetBold(true);
  label->SetShrinkToFit(true);
  label->SetLanguage(language);
  return label;
}
}  // namespace

// ---- clear
// -------------------------------------------------------------------------------------------------

PopupInGameClear::PopupInGameClear() {
  titleKey = design_data::TextKey("Popup_Game_Clear_Title");
}

// Most labels start empty because the level and its result are not known yet; SetReward fills
// them, so it must run after the view is built.
void PopupInGameClear::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  for (int i = 0; i < 3; ++i) {
    auto* s = body.AddChild<StarImage>();
    // The three stars stand at x = -190, 0 and 190, the middle one 30 units higher.
    s->SetPosition({static_cast<float>(i - 1) * 190, i == 1 ? -290.0f : -260.0f});
    stars_.push_back(s);
  }
  result_ = AddLabel(body, "Result", "", {0, -130}, {760, 80}, 64, kBrown);
  result_->SetBold(true);
  coin_ = CoinBox(body, {0, -20}, {520, 110}, frame.Language());
  nextTitle_ = AddLabel(body, "NextTitle", "", {0, 100}, {760, 70}, 50, kBrown);
  // "Entry fee" to the left of the middle, the coin and the amount to its right.
  nextPrice_ = AddLabel(body, "NextPrice", "", {-198, 165}, {380, 60}, 40, kBrown);
  nextPrice_->SetAlign(engine::TextAlign::Right);
  nextPriceCoin_ = CoinIcon(body, 42);
  nextPriceCoin_->SetPosition({26, 165});
  nextPriceAmount_ = AddLabel(body, "NextPriceAmount", "", {240, 165}, {380, 60}, 44, kBrown);
  nextPriceAmount_->SetAlign(engine::TextAlign::Left);
  nextPriceAmount_->SetBold(true);
  // These sit in fixed rows close together, so a long translation shrinks instead of wrapping into
  // the next row.
  for (engine::Label* single : {result_, nextTitle_, nextPrice_, nextPriceAmount_}) {
    single->SetWrap(false);
    single->SetShrinkToFit(true);
  }
  AddRowButton(frame, "Lobby", design_data::TextKey("Popup_Game_Clear_Lobby"), shell::ButtonTone::Secondary,
               [this] { OnClickLobby(); });
  next_ = AddRowButton(frame, "Next", design_data::TextKey("Popup_Game_Clear_Next"),
                       shell::ButtonTone::Primary, [this] { OnClickNext(); });
}

// Hides stars left from an earlier opening until SetReward shows the earned ones. The two flags
// turn off closing by the back button or the back block, which leaves the popup's own buttons as
// the way on.
void PopupInGameClear::OnPopupOpen() {
  for (auto* s : stars_) s->SetActive(false);
  canBackButtonClose = false;
  useBackBlockClose = false;
}

// Fills the popup for one finished level and starts its timeline: jingle and stars at once, the
// star sound near the last star, then the payment and the count-up. The delayed parts share the
// opening's lifetime and run on unscaled time.
void PopupInGameClear::SetReward(int gid, int starCnt, int achiveCoin) {
  gid_ = gid;
  // The clamp keeps the number within the three stars of the view and the result texts numbered 0
  // to 3.
  starCnt_ = std::clamp(starCnt, 0, 3);
  reward_ = achiveCoin;
  paid_ = false;
  for (int i = 0; i < 3; ++i) stars_[static_cast<std::size_t>(i)]->SetActive(i < starCnt_);
  result_->SetText(Text("Popup_Game_Level_Clear_result" + std::to_string(starCnt_)));
  // The same gid + 1 gives the number in this title and the map looked up below for the price:
  // with gid 7 both use 8.
  nextTitle_->SetText(TextParam(design_data::TextKey("Popup_Revival_Title"), gid + 1));
  coin_->SetText("0");
  auto nextLevel = design_data::MapDataManager::GetMapData(gid + 1);
  // After the last level there is no map for gid + 1, and label, coin and amount disappear
  // together.
  for (engine::Node* n : std::initializer_list<engine::Node*>{nextPrice_, nextPriceCoin_, nextPriceAmount_})
    n->SetActive(nextLevel.has_value());
  if (nextLevel) {
    nextPrice_->SetText(Text(design_data::TextKey("Popup_Game_Clear_Next_Price")));
    nextPriceAmount_->SetText(GameDefine::GetPriceString(nextLevel->rewardCoin));
  }
  auto* game = Game();
  auto* player = game ? &game->Player() : nullptr;
  // The decision needs the player's data, so with the screen gone the button stays hidden.
  const bool showNext = player && ShowNextLevelButton(player->GetMaxStage(),
                                                      design_data::OptionDataManager::GetStartPackOpenStage(),
                                                      gid, player->GetClearedLevelCount(gid));
  next_->SetActive(showNext);
  // Must follow the change to next_, so that the row is laid out for the buttons now visible.
  Frame().LayoutButtons();

  // The popup's animation: the jingle, then the stars one by one, then the star sound.
  PlayJingleSound();
  PlayStarAni(starCnt_);
  // The time matches the start of the last star in PlayStarAni: with three stars both come at 0.6
  // s, with one star both at 0.4 s.
  Scheduler().After(
      0.1 * starCnt_ + 0.3, [this] { PlayStarSound(); }, OpeningLifetime(), engine::TimeKind::Unscaled);

  Scheduler().After(
      kPayDelay,
      [this] {
        // The screen is asked for again because it may have gone away during the delay; without it
        // nothing is paid and paid_ stays false.
        auto* g = Game();
        if (!g) return;
        auto* p = &g->Player();
        // The left middle of the coin label, passed on as fractions of the design size with y
        // counted from the bottom: a world point of 270, 480 becomes 0.25, 0.75.
        Vec2 mark = coin_->LocalToWorld({0, coin_->Size().y / 2});
        // The coins are credited here, when the delay is over, and saved straight after; SetReward
        // itself only remembers the amount. The label's count-up below is display alone.
        p->GainCoin(reward_, true, player::EarnedBy::Level, mark.x / kDesign.x, 1 - mark.y / kDesign.y, 0.5f);
        p->SaveData();
        paid_ = true;
        // The progress is on the heap because it has to survive between frames, outside the
        // callback that creates it.
        auto fraction = std::make_shared<double>(0);
        // Copied, so that a later SetReward cannot change the target of a count already running.
        const int reward = reward_;
        Scheduler().EveryFrame(
            [this, fraction, reward](double dt) {
              // The callback stays registered until the lifetime ends and does nothing more once
              // the count is full.
              if (*fraction >= 1) return;
              *fraction = std::min(1.0, *fraction + 1.5 * dt);
              // At 1.5 per second the count takes about 0.67 s. Rounding down means the full
              // amount shows only at the end: halfway to 25 the label reads 12.
              coin_->SetText(GameDefine::GetPriceString(std::floor(reward * *fraction)));
            },
            OpeningLifetime(), engine::TimeKind::Unscaled);
      },
      OpeningLifetime(), engine::TimeKind::Unscaled);
}

void PopupInGameClear::PlayJingleSound() {
  PlaySfx(*this, E_SFX::kw_in_clear_popup_jingle);
}

// Zero stars share the sound for one star, as the last branch takes everything below two.
void PopupInGameClear::PlayStarSound() {
  if (starCnt_ >= 3) {
    PlaySfx(*this, E_SFX::kw_clear_get_3_star);
  } else if (starCnt_ == 2) {
    PlaySfx(*this, E_SFX::kw_clear_get_2_star);
  } else {
    PlaySfx(*this, E_SFX::kw_clear_get_1_star);
  }
}

void PopupInGameClear::PlayStarAni(int starCnt) {
  for (int i = 0; i < starCnt && i < 3; ++i) {
    // The cast relies on BuildView putting nothing but StarImage nodes into stars_.
    auto* s = static_cast<StarImage*>(stars_[static_cast<std::size_t>(i)]);
    s->SetActive(true);
    // Set here because the star is made active at once, while OnUpdate first sets a scale on the
    // next update.
    s->SetScale(0.0f);
    s->Play(0.4 + 0.1 * i);
  }
}

// Counts active stars, including those still waiting at size zero for their turn in PlayStarAni.
int PopupInGameClear::StarsShown() const {
  return static_cast<int>(
      std::count_if(stars_.begin(), stars_.end(), [](const engine::Node* n) { return n->ActiveSelf(); }));
}

// False before the view is built, as next_ is still null then.
bool PopupInGameClear::NextButtonShown() const {
  return next_ && next_->ActiveSelf();
}
bool PopupInGameClear::NextPriceShown() const {
  return nextPrice_ && nextPrice_->ActiveSelf();
}

void PopupInGameClear::OnClickNext() {
  auto* g = Game();
  if (!g) return;
  // Next does not start a level from here: it leaves a request with the player data and goes to
  // the lobby. The flag has to be set before the lobby is loaded.
  g->Player().NeedNextLevelAutoPopUp = true;
  g->Navigation().ShowLobbyCoinDisplay(true);
  g->Navigation().LoadLobby();
}

// Takes the same way out as OnClickNext but leaves NeedNextLevelAutoPopUp as it is.
void PopupInGameClear::OnClickLobby() {
  auto* g = Game();
  if (!g) return;
  g->Navigation().ShowLobbyCoinDisplay(true);
  g->Navigation().LoadLobby();
}

// ---- fail
// --------------------------------------------------------------------------------------------------

PopupInGameFail::PopupInGameFail() {
  titleKey = design_data::TextKey("Popup_Game_Fail_Title");
}

void PopupInGameFail::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  AddLabel(body, "Desc", Text(design_data::TextKey("Popup_Game_Fail_Desc")), {0, -230}, {720, 150}, 46,
           kBrown);
  coin_ = CoinBox(body, {0, -90}, {480, 100}, frame.Language());
  auto* revive = AddButton(body, "Revive", design_data::TextKey("Popup_Game_Fail_Revive"), {0, 110},
                           {560, 180}, shell::ButtonTone::Primary, [this] { OnClickRevive(); });
  // The caption moves up by 28 to make room for the offer, which sits 42 below the middle of the
  // same button.
  revive->GetLabel()->SetPosition({0, -28});
  revive_ = AddLabel(*revive, "Offer", "", kReviveOfferAt, {460, 60}, 46, Color::Rgb(255, 255, 220));
  revive_->SetBold(true);
  revive_->SetWrap(false);
  // The coin is a child of the button like the offer label, so ShowCoinAmount can place both in
  // one coordinate space.
  reviveCoin_ = CoinIcon(*revive, 44);
  AddRowButton(frame, "Close", design_data::TextKey("Popup_Game_Fail_Give_Up"), shell::ButtonTone::Danger,
               [this] { OnClickClose(); });
}

engine::Tween PopupInGameFail::OpenAnimation() {
  // The usual opening, held back by 0.7 s, so the popup does not cover the board at the very
  // moment of losing.
  return Popup::OpenAnimation().SetDelay(0.7);
}

void PopupInGameFail::OnPopupOpen() {
  canBackButtonClose = false;
  useBackBlockClose = false;
  if (auto* g = Game()) {
    // The offer depends on how many set-aside items the player owns, which can change while the
    // popup is open. The subscription carries the opening's lifetime because OnPopupOpen adds a
    // new one at each opening.
    g->Player().AddEvent(
        player::PlayerDataManager::EventType::Item_Count_Change, [this] { RefreshReviveOffer(); },
        OpeningLifetime());
  }
  RefreshReviveOffer();
}

void PopupInGameFail::RefreshReviveOffer() {
  auto* g = Game();
  // Does nothing without a screen or before the view exists, so callers need not check either.
  if (!g || !revive_) return;
  const int owned = g->Player().GetItemCount(puzzle::GameItemType::STOCK_OVER);
  // An owned set-aside item is named with its count; a bought one shows the coin and its price.
  if (owned > 0) {
    // This call empties the label's text as well as hiding the coin and centring the label, so the
    // item's name has to be set after it.
    ShowCoinAmount(*revive_, *reviveCoin_, "", kReviveOfferAt);
    revive_->SetText(Text(design_data::TextKey("Reward_ItemStockOver")) + " x" + std::to_string(owned));
  } else {
    // With none owned the button shows the price the screen currently asks for the item.
    ShowCoinAmount(*revive_, *reviveCoin_,
                   GameDefine::GetPriceString(g->GetItemCost(puzzle::GameItemType::STOCK_OVER)), kReviveOfferAt);
  }
}

// The level number is passed for the shape of the call; SetReward ignores its first argument.
void PopupInGameFail::SetGainedCoins(int coins) {
  auto* g = Game();
  SetReward(g ? g->LevelNumber() : 0, coins);
}

// Shows the coins and pays nothing. After 1.2 s the amount counts up from 0 in about 0.67 s.
void PopupInGameFail::SetReward(int, int achiveCoin) {
  coin_->SetText("0");
  RefreshReviveOffer();
  Scheduler().After(
      1.2,
      [this, achiveCoin] {
        auto fraction = std::make_shared<double>(0);
        Scheduler().EveryFrame(
            [this, fraction, achiveCoin](double dt) {
              if (*fraction >= 1) return;
              *fraction = std::min(1.0, *fraction + 1.5 * dt);
              // Requested on each frame of the count; the early return above ends the sound's
              // requests together with the count.
              PlaySfx(*this, E_SFX::kw_coin_count_loop);
              coin_->SetText(GameDefine::GetPriceString(std::floor(achiveCoin * *fraction)));
            },
            OpeningLifetime(), engine::TimeKind::Unscaled);
      },
      OpeningLifetime(), engine::TimeKind::Unscaled);
}

void PopupInGameFail::OnClickRevive() {
  auto* g = Game();
  // Ignores a tap while another popup is on top, or once this one is no longer the current popup.
  if (!g || Manager().GetCurrentPopup() != this) return;
  // The revive belongs to this play: it runs 0.3 s from now, once the popup is out of the way, and spends
  // its stock-over then; a restart or a scene change before that drops it and spends nothing.
  if (!g->RequestRevive()) return;
  // Closed only after the request was accepted; a refused revive leaves the popup open, so the
  // player can still give up.
  OnPopupClose();
}

void PopupInGameFail::OnClickClose() {
  auto* g = Game();
  if (!g || Manager().GetCurrentPopup() != this) return;
  // The popup closes before the exit starts, so that whatever GameExit opens or loads does not
  // find it still current.
  OnPopupClose();
  g->GameExit(true);
}

// ---- pause
// -------------------------------------------------------------------------------------------------

PopupGamePause::PopupGamePause() {
  titleKey = design_data::TextKey("Popup_GamePause_Title");
}

void PopupGamePause::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  AddButton(body, "Resume", design_data::TextKey("Popup_GamePause_Resume"), {0, -230}, {520, 130},
            shell::ButtonTone::Primary, [this] { OnPopupClose(); });
  // The options open over the pause popup, which keeps the play paused beneath them.
  AddButton(body, "btnOption", design_data::TextKey("Popup_Lobby_Option_Title"), {0, 250}, {520, 130},
            shell::ButtonTone::Neutral, [this] { Manager().OpenUnlessOnTop(E_Popup::PopupLobbyOption); });
  AddButton(body, "Restart", design_data::TextKey("Popup_GamePause_Restart"), {0, -70}, {520, 130},
            shell::ButtonTone::Neutral, [this] {
              // Has to be set before OnPopupClose: OnCloseAnimationStart reads it and would
              // otherwise lift the pause itself.
              handedOver_ = true;
              OnPopupClose();
              if (auto* g = Game()) {
                // With the close no longer lifting the pause, the restart has to do it here,
                // before the new play begins.
                g->PauseGame(false);
                g->RestartGame();
              }
            });
  AddButton(body, "Lobby", design_data::TextKey("Popup_GamePause_Lobby"), {0, 90}, {520, 130},
            shell::ButtonTone::Secondary, [this] {
              // The play stays paused while the give-up popup takes over; that popup then either
              // resumes the play or leaves it.
              handedOver_ = true;
              OnPopupClose();
              auto* g = Game();
              if (!g) return;
              if (auto* giveUp = Manager().Open<PopupInGameGiveUp>(E_Popup::PopupInGameGiveUp)) {
                // The amount is filled in after opening because the label it goes into is made by
                // the popup's BuildView.
                giveUp->SetReward(g->StarGrade(), g->GetAchiveCoin());
              }
            });
}

void PopupGamePause::OnPopupOpen() {
  // The flag is cleared at each opening, so a hand-over from an earlier one cannot keep the play
  // paused after Resume.
  handedOver_ = false;
  if (auto* g = Game()) g->PauseGame(true);
}

void PopupGamePause::OnCloseAnimationStart() {
  // A plain close, by Resume or otherwise, lifts the pause as the closing animation starts.
  // Restart and Lobby have already decided what happens to it.
  if (handedOver_) return;
  if (auto* g = Game()) g->PauseGame(false);
}

// ---- give-up
// -----------------------------------------------------------------------------------------------

PopupInGameGiveUp::PopupInGameGiveUp() {
  titleKey = design_data::TextKey("Popup_Game_GiveUp_Title");
}

void PopupInGameGiveUp::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  AddLabel(body, "Desc", Text(design_data::TextKey("Popup_Game_GiveUp_Desc")), {0, -80}, {720, 170}, 46,
           kBrown);
  coin_ = CoinBox(body, {0, 90}, {480, 100}, frame.Language());
  AddRowButton(frame, "Exit", design_data::TextKey("Popup_Game_GiveUp_Exit"), shell::ButtonTone::Danger,
               [this] {
                 OnPopupClose();
                 // Leaves with false, where the fail popup's give-up passes true to the same
                 // GameExit.
                 if (auto* g = Game()) g->GameExit(false);
               });
  AddRowButton(frame, "Resume", design_data::TextKey("Popup_Game_GiveUp_Resume"), shell::ButtonTone::Primary,
               [this] {
                 OnPopupClose();
                 // Ends the pause that began with the pause popup and was kept across the
                 // hand-over to this one.
                 if (auto* g = Game()) g->PauseGame(false);
               });
}

// The amount appears at once, with no count-up; the first argument is not used.
void PopupInGameGiveUp::SetReward(int, int nowCoin) {
  coin_->SetText(GameDefine::GetPriceString(nowCoin));
}

// ---- explanations
// ------------------------------------------------------------------------------------------

PopupTutorialExplain::PopupTutorialExplain(shell::E_Popup kind) : kind_(kind) {
  titleKey = design_data::TextKey("Popup_Tutorial_Title");
}

void PopupTutorialExplain::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  // One class serves three popup kinds, and this number picks the picture: 0 for a match, 1 for
  // the full tray, 2 for the bonus. Picture 3 is reached through SetBonusSystem(false).
  const int kind =
      kind_ == E_Popup::PopupTutorialMatch ? 0 : (kind_ == E_Popup::PopupTutorialGameOver ? 1 : 2);
  auto* picture = body.AddChild<ExplainPicture>(kind);
  picture->SetPosition({0, -120});
  picture_ = picture;
  // A bonus popup also gets the game-over text here for the moment; OnPopupOpen replaces it
  // through SetBonusSystem.
  std::string_view key = kind_ == E_Popup::PopupTutorialMatch
                             ? design_data::TextKey("Popup_Tutorial_Match_Desc")
                             : design_data::TextKey("Popup_Tutorial_GameOver_Desc");
  desc_ = AddLabel(body, "Desc", Text(key), {0, 110}, {720, 200}, 42, kBrown);
  close_ = AddRowButton(frame, "Close", design_data::TextKey("UI_Common_OK"), shell::ButtonTone::Primary,
                        [this] { OnPopupClose(); });
}

void PopupTutorialExplain::OnPopupOpen() {
  isLucky_ = true;
  // Each opening starts with the lucky bonus, so a caller that wants the target bonus has to call
  // SetBonusSystem(false) after opening.
  if (kind_ == E_Popup::PopupTutorialBonusSystem) SetBonusSystem(true);
  GrowCloseButton(close_);
}

void PopupTutorialExplain::SetBonusSystem(bool isLucky) {
  isLucky_ = isLucky;
  // The other two kinds keep their picture and text, though isLucky_ is recorded for them too.
  if (kind_ != E_Popup::PopupTutorialBonusSystem || !desc_) return;
  desc_->SetText(Text(isLucky ? design_data::TextKey("Tutorial_luckyBonus_Desc")
                              : design_data::TextKey("Tutorial_TargetBonus_Desc")));
  // The cast holds because BuildView stores nothing but an ExplainPicture in picture_.
  static_cast<ExplainPicture*>(picture_)->SetKind(isLucky ? 2 : 3);
}

// ---- item introduction
// -------------------------------------------------------------------------------------

std::string_view PopupTutorial_Item::NameKey(puzzle::GameItemType type) {
  // STOCK_OVER goes through the default branch, so a new item type would carry its name until it
  // gets a case here and in DescKey.
  switch (type) {
    case puzzle::GameItemType::UNDO:
      return design_data::TextKey("Reward_ItemUndo");
    case puzzle::GameItemType::HINT:
      return design_data::TextKey("Reward_ItemHint");
    case puzzle::GameItemType::SHUFFLE:
      return design_data::TextKey("Reward_ItemShuffle");
    default:
      return design_data::TextKey("Reward_ItemStockOver");
  }
}

std::string_view PopupTutorial_Item::DescKey(puzzle::GameItemType type) {
  switch (type) {
    case puzzle::GameItemType::UNDO:
      return design_data::TextKey("Tutorial_Undo_Desc");
    case puzzle::GameItemType::HINT:
      return design_data::TextKey("Tutorial_Hint_Desc");
    case puzzle::GameItemType::SHUFFLE:
      return design_data::TextKey("Tutorial_Shuffle_Desc");
    default:
      return design_data::TextKey("Tutorial_StockOver_Desc");
  }
}

PopupTutorial_Item::PopupTutorial_Item() {
  titleKey = design_data::TextKey("Popup_Tutorial_Item_Title");
}

void PopupTutorial_Item::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  // Name and description stay empty until SetItem, which also adds the picture between them.
  name_ = AddLabel(body, "Name", "", {0, -250}, {700, 80}, 60, Color::Rgb(200, 90, 30));
  name_->SetBold(true);
  desc_ = AddLabel(body, "Desc", "", {0, 150}, {720, 180}, 44, kBrown);
  close_ = AddRowButton(frame, "Close", design_data::TextKey("UI_Common_OK"), shell::ButtonTone::Primary,
                        [this] { OnPopupClose(); });
}

void PopupTutorial_Item::OnPopupOpen() {
  GrowCloseButton(close_);
  // The play stops while the item is introduced and goes on as soon as the closing animation
  // starts, not when it ends.
  if (auto* g = Game()) g->PauseGame(true);
}

void PopupTutorial_Item::OnCloseAnimationStart() {
  if (auto* g = Game()) g->PauseGame(false);
}

void PopupTutorial_Item::SetItem(puzzle::GameItemType itemType) {
  item_ = itemType;
  name_->SetText(Text(NameKey(itemType)));
  desc_->SetText(Text(DescKey(itemType)));
  // The item's own button, alone: a picture of it in its unlocked look.
  if (icon_) icon_->Destroy();
  icon_ = nullptr;
  if (auto* g = Game()) {
    // The picture appears only for an item that has a button on this play screen; the texts are
    // shown either way.
    if (g->HasItemButton(itemType)) {
      auto* picture = Frame().Body().AddChild<ItemPicture>(itemType);
      picture->SetPosition({0, -60});
      icon_ = picture;
    }
  }
}

// ---- video tutorial
// ----------------------------------------------------------------------------------------

namespace {

// The clips use this to turn the clock into the progress of one movement: (t - 0.8) / 0.4 stays 0
// until 0.8 s, is 0.5 at 1.0 s and stays 1 from 1.2 s on.
float Clamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}
Vec2 Mix2(Vec2 a, Vec2 b, float t) {
  return a + (b - a) * t;
}

}  // namespace

// One clip: a scripted replay of the kind, looping every few seconds, drawn into its own picture.
class TutorialVideo final : public engine::Node {
 public:
  // The scripted times in DrawClip must fit inside this span. The longest script ends at 2.4 s,
  // which leaves a pause before the replay.
  static constexpr double kLoop = 3.2;
  TutorialVideo() : Node("Video") {
    // The picture is drawn at video size into its own target and shown 1.6 times as large.
    SetSize({PopupTutorial::kVideoWidth * 1.6f, PopupTutorial::kVideoHeight * 1.6f});
  }
  // Clearing prepared_ hides the video until the new kind has been drawn once, so the last picture
  // of the old clip does not flash up. The target is kept and reused.
  void Load(puzzle::TutorialType kind) {
    kind_ = kind;
    t_ = 0;
    prepared_ = false;
  }
  bool Prepared() const { return prepared_; }
  void SetArt(const engine::TileAtlas* atlas) { atlas_ = atlas; }

  void Draw(engine::Renderer& r) override {
    // Made on the first draw because it needs the renderer. If that fails nothing is drawn,
    // prepared_ stays false and the next frame tries again.
    if (!target_) target_ = r.CreateTarget(PopupTutorial::kVideoWidth, PopupTutorial::kVideoHeight);
    if (!target_) return;
    // The clip has coordinates of its own, from 0 to the video size with no tint, so the node's
    // transform and tint are set aside and put back once the target is popped.
    const engine::Affine saved = r.GetTransform();
    const Color tint = r.GetTint();
    r.PushTarget(target_, 1.0f);
    r.SetTransform(engine::Affine{});
    r.SetTint(Color::White());
    DrawClip(r);
    r.PopTarget();
    r.SetTransform(saved);
    r.SetTint(tint);
    if (!prepared_) {
      prepared_ = true;  // the first picture is ready: it shows from the next frame
      return;
    }
    r.FillRoundedRect({-8, -8, Size().x + 16, Size().y + 16}, 24, Color::Rgb(120, 78, 40));
    r.DrawTexture(*target_, {}, LocalRect());
  }

 protected:
  // Wrapping by remainder keeps what runs past the end: 3.1 s plus 0.2 s goes on at 0.1 s.
  void OnUpdate(double dt) override { t_ = std::fmod(t_ + dt, kLoop); }

 private:
  void Tile(engine::Renderer& r, Vec2 c, float size, int art, float alpha = 1, float rotation = 0) const {
    const Rect rect{c.x - size / 2, c.y - size / 2, size, size};
    // Fading works through the tint, which is then set to white rather than to its former value.
    // That suits DrawClip, which Draw enters with a white tint.
    r.SetTint(Color{1, 1, 1, alpha});
    if (atlas_) {
      (void)rotation;
      atlas_->DrawTile(r, rect, "", art, true);
    } else {
      static const Color kColors[] = {Color::Rgb(240, 120, 110), Color::Rgb(120, 200, 110),
                                      Color::Rgb(110, 160, 240)};
      r.FillRoundedRect(rect, size * 0.18f, Color::Rgb(255, 248, 231));
      // Without an atlas, coloured dots stand for the pictures, so the kinds 0, 1 and 2 used by
      // the clips can still be told apart.
      r.FillCircle(c, size * 0.28f, kColors[art % 3]);
    }
    r.SetTint(Color::White());
  }
  void Finger(engine::Renderer& r, Vec2 at, bool pressing) const {
    const float s = pressing ? 0.85f : 1.0f;
    r.FillCircle(at + Vec2{6, 10}, 22 * s, Color{0, 0, 0, 0.25f});
    r.FillCircle(at, 22 * s, Color::Rgb(255, 224, 196));
    r.FillRoundedRect({at.x - 12 * s, at.y, 24 * s, 60 * s}, 10, Color::Rgb(255, 224, 196));
  }
  void Icon(engine::Renderer& r, Vec2 c, puzzle::GameItemType type) const {
    DrawItemButtonLook(r, type, {c.x - 32, c.y - 32, 64, 64}, false);
  }

  // The whole picture follows from kind_ and t_ alone, with nothing kept from frame to frame. A
  // loop or a new clip therefore needs no reset, and a script is changed by changing its times.
  void DrawClip(engine::Renderer& r) const {
    const float W = PopupTutorial::kVideoWidth, H = PopupTutorial::kVideoHeight;
    r.FillRoundedRectGradient({0, 0, W, H}, 0, Color::Rgb(160, 215, 250), Color::Rgb(140, 205, 110));
    // Board: a row of three of one kind and a row of others; the tray below.
    const float ts = 74;
    // Six tiles in two rows of three, given by their centres: tile 4 is in column 1, row 1, at
    // 183, 190.
    auto board = [&](int i) {
      return Vec2{70.0f + static_cast<float>(i % 3) * 113, 90.0f + static_cast<float>(i / 3) * 100};
    };
    // The tray has the game's seven slots (GameSettings' capacity).
    const Vec2 trayOrigin{38, 320};
    constexpr int kSlots = puzzle::GameSettings::gameOverStockCount;
    constexpr float kPitch = 42, kSlot = 38;
    // Slot centres, 42 apart: slot 0 at 59, 350 and slot 6 at 311, 350.
    auto slot = [&](int i) { return trayOrigin + Vec2{21.0f + static_cast<float>(i) * kPitch, 30}; };
    r.FillRoundedRect({trayOrigin.x - 8, trayOrigin.y - 8, kSlots * kPitch + 12, 76}, 16, Color::Rgb(120, 78, 40));
    for (int i = 0; i < kSlots; ++i)
      r.FillRoundedRect({slot(i).x - kSlot / 2, slot(i).y - kSlot / 2, kSlot, kSlot}, 7, Color::Rgb(90, 56, 26));
    const double t = t_;
    // The upper row holds the three equal tiles that will match; the lower row has no three of a
    // kind and mostly serves as background.
    const int arts[6] = {0, 0, 0, 1, 2, 1};
    auto flight = [&](int i, int s, double start) {  // board tile i to slot s from `start`, 0.4 s
      const float k = Clamp01((t - start) / 0.4);
      Vec2 p = Mix2(board(i), slot(s), k);
      // Since y grows downward, subtracting lifts the path into an arc, 60 units high halfway. At
      // k = 0 and k = 1 the lift is practically 0, so the tile starts and lands exactly.
      p.y -= std::sin(k * 3.14159f) * 60;
      return p;
    };
    using puzzle::TutorialType;
    switch (kind_) {
      case TutorialType::Item_StockOver: {
        const float k = Clamp01((t - 0.8) / 0.4);
        for (int i = 3; i < 6; ++i) Tile(r, board(i), ts, arts[i]);
        for (int s = 0; s < 3; ++s) {
          Vec2 row{70.0f + static_cast<float>(s) * 62, 268};
          // Adding s to three equal arts gives 0, 1 and 2: tiles that do not match, as in a tray
          // that needs emptying. They move from the slots to the row above the tray between 0.8
          // and 1.2 s.
          Tile(r, Mix2(slot(s), row, k), 52, arts[s] + s);
        }
        Icon(r, {300, 410}, puzzle::GameItemType::STOCK_OVER);
        // The finger reaches the button at 0.5 s and lifts at 0.8 s, just as the tiles begin to
        // move.
        Finger(r, Mix2(Vec2{200, 440}, Vec2{300, 410}, Clamp01(t / 0.5)), t > 0.45 && t < 0.8);
        break;
      }
      case TutorialType::Item_Shuffle: {
        const float k = Clamp01((t - 0.7) / 0.6);
        for (int i = 0; i < 6; ++i) {
          // A shift by two places is one to one, so no place is left empty or taken twice: tile 0
          // goes to place 2 and tile 5 to place 1.
          const int j = (i + 2) % 6;
          Vec2 p = Mix2(board(i), board(j), k);
          // The picture changes halfway, when the sine below has shrunk the tile to 70% of its
          // size, which makes the swap hard to notice.
          const int art = k < 0.5f ? arts[i] : arts[(i + 1) % 6];
          Tile(r, p, ts * (1 - 0.3f * std::sin(k * 3.14159f)), art);
        }
        Icon(r, {300, 410}, puzzle::GameItemType::SHUFFLE);
        Finger(r, Mix2(Vec2{200, 440}, Vec2{300, 410}, Clamp01(t / 0.5)), t > 0.45 && t < 0.8);
        break;
      }
      case TutorialType::Item_Hint: {
        for (int i = 3; i < 6; ++i) Tile(r, board(i), ts, arts[i]);
        for (int i = 0; i < 3; ++i) {
          // The tiles leave at 0.7, 0.8 and 0.9 s, and the last one lands at 1.3 s. They rest
          // until 1.6 s, then grow and fade together until 1.9 s.
          const double start = 0.7 + 0.1 * i;
          const float pop = Clamp01((t - 1.6) / 0.3);
          if (pop >= 1) continue;
          Tile(r, flight(i, i, start), t < start + 0.4 ? ts : kSlot * (1 + pop * 0.3f), arts[i], 1 - pop);
        }
        Icon(r, {300, 410}, puzzle::GameItemType::HINT);
        Finger(r, Mix2(Vec2{200, 440}, Vec2{300, 410}, Clamp01(t / 0.5)), t > 0.45 && t < 0.75);
        break;
      }
      case TutorialType::Item_Undo: {
        for (int i = 1; i < 6; ++i) Tile(r, board(i), ts, arts[i]);
        const float back = Clamp01((t - 1.6) / 0.4);
        // Before 1.6 s the tile flies into slot 0, from 0.4 to 0.8 s, and rests there; after that
        // it slides straight back to its place by 2.0 s.
        Vec2 p = t < 1.6 ? flight(0, 0, 0.4) : Mix2(slot(0), board(0), back);
        // Drawn at slot size between landing and the middle of the way back, and at board size
        // otherwise.
        Tile(r, p, t < 0.8 || back > 0.5f ? ts : kSlot, arts[0]);
        Icon(r, {300, 410}, puzzle::GameItemType::UNDO);
        // The finger does two jobs in one clip: it taps the tile at about 0.4 s, waits there until
        // 0.8 s and reaches the undo button at 1.4 s. It presses that until 1.6 s, when the tile
        // sets off.
        Vec2 finger = t < 0.5 ? Mix2(Vec2{200, 440}, board(0), Clamp01(t / 0.35))
                              : Mix2(board(0), Vec2{300, 410}, Clamp01((t - 0.8) / 0.6));
        Finger(r, finger + Vec2{0, 12}, (t > 0.35 && t < 0.5) || (t > 1.4 && t < 1.6));
        break;
      }
      default: {  // GamePlay: three taps, three tiles in the tray, and they vanish
        for (int i = 3; i < 6; ++i) Tile(r, board(i), ts, arts[i]);
        const float pop = Clamp01((t - 2.1) / 0.3);
        for (int i = 0; i < 3; ++i) {
          // The tiles start at 0.3, 0.9 and 1.5 s. The last lands at 1.9 s, and all three vanish
          // together from 2.1 to 2.4 s.
          const double start = 0.3 + 0.6 * i;
          if (pop >= 1) continue;
          Tile(r, t < start ? board(i) : flight(i, i, start), t < start + 0.3 ? ts : kSlot * (1 + pop * 0.3f),
               arts[i], 1 - pop);
        }
        // The finger moves to the next tile every 0.6 s, 0.2 s ahead of that tile's start: at 0.8
        // s the step is 1 while tile 1 leaves at 0.9 s. After the third tile it stays where it is.
        const int step = std::min(2, static_cast<int>((t - 0.1) / 0.6));
        const Vec2 target = board(std::max(0, step));
        // The press falls 0.15 to 0.3 s into each step, so for the first tile from 0.25 to 0.4 s,
        // around its start at 0.3 s. The limit of 1.9 s prevents a fourth press.
        Finger(r, target + Vec2{0, 14},
               std::fmod(t - 0.1, 0.6) > 0.15 && std::fmod(t - 0.1, 0.6) < 0.3 && t < 1.9);
        break;
      }
    }
  }

  puzzle::TutorialType kind_ = puzzle::TutorialType::GamePlay;
  const engine::TileAtlas* atlas_ = nullptr;
  engine::TexturePtr target_;
  double t_ = 0;
  bool prepared_ = false;
};

PopupTutorial::PopupTutorial()
    : clips_{puzzle::TutorialType::GamePlay, puzzle::TutorialType::Item_Undo, puzzle::TutorialType::Item_Hint,
             puzzle::TutorialType::Item_Shuffle, puzzle::TutorialType::Item_StockOver} {
  titleKey = design_data::TextKey("Popup_Tutorial_Title");
}

void PopupTutorial::BuildView(shell::PopupFrame& frame) {
  engine::Node& body = frame.Body();
  video_ = body.AddChild<TutorialVideo>();
  video_->SetPosition({0, -60});
  caption_ = AddLabel(body, "Caption", "", {0, 380}, {740, 110}, 40, kBrown);
  AddRowButton(frame, "Next", design_data::TextKey("Popup_Tutorial_Next"), shell::ButtonTone::Primary,
               [this] { OnClickNext(); });
}

// Kinds outside clips_ are passed over by SetTutorial and OnClickNext, so a new clip needs an
// entry there as well as a case in DrawClip.
bool PopupTutorial::HasClip(puzzle::TutorialType kind) const {
  return std::find(clips_.begin(), clips_.end(), kind) != clips_.end();
}

void PopupTutorial::SetTutorial(puzzle::TutorialType kind) {
  SetTutorial(std::vector<puzzle::TutorialType>{kind});
}

// Starts at the first kind that has a clip. If none has, the index ends at the list's size, Load
// hides the video and CurrentKind gives Null, while the popup stays open until Next is pressed.
void PopupTutorial::SetTutorial(std::vector<puzzle::TutorialType> kinds) {
  kinds_ = std::move(kinds);
  index_ = 0;
  while (index_ < kinds_.size() && !HasClip(kinds_[index_])) ++index_;
  Load(index_);
}

void PopupTutorial::Load(std::size_t index) {
  // Nothing can be loaded before BuildView has made the video node.
  if (!video_) return;
  // The atlas is fetched again for each clip, so the video draws with the art the screen has at
  // that time.
  if (auto* g = Game()) video_->SetArt(g->Atlas());
  // Past the end only the video is hidden; the caption keeps its last text.
  if (index >= kinds_.size()) {
    video_->SetActive(false);
    return;
  }
  video_->SetActive(true);
  video_->Load(kinds_[index]);
  // The table is indexed by the number of the TutorialType, so its order must follow the enum. A
  // value past its end, or an empty entry, gives an empty caption.
  static constexpr std::string_view kCaptions[] = {"",
                                                   design_data::TextKey("Popup_Tutorial_Match_Desc"),
                                                   design_data::TextKey("Tutorial_Undo_Desc"),
                                                   design_data::TextKey("Tutorial_Hint_Desc"),
                                                   design_data::TextKey("Tutorial_Shuffle_Desc"),
                                                   design_data::TextKey("Tutorial_StockOver_Desc")};
  const auto k = static_cast<std::size_t>(kinds_[index]);
  caption_->SetText(k < std::size(kCaptions) && !kCaptions[k].empty() ? Text(kCaptions[k]) : std::string());
}

puzzle::TutorialType PopupTutorial::CurrentKind() const {
  return index_ < kinds_.size() ? kinds_[index_] : puzzle::TutorialType::Null;
}

// Stays false after Load until the clip's first picture has been drawn, even though the node is
// already active.
bool PopupTutorial::VideoShown() const {
  return video_ && video_->ActiveSelf() && video_->Prepared();
}

void PopupTutorial::OnClickNext() {
  ++index_;
  while (index_ < kinds_.size() && !HasClip(kinds_[index_])) ++index_;
  if (index_ >= kinds_.size()) {
    // Only the last popup closing plays the closing animation.
    isCloseTweening = Manager().GetOpendPopupCount() == 1;
    // The index stays past the end here, so a further press in the same opening leads to this
    // branch again and not to another clip.
    OnPopupClose();
    return;
  }
  Load(index_);
}

void PopupTutorial::OnPopupOpen() {
  // OnClickNext may have switched the closing animation off the last time, so each opening turns
  // it on again.
  isCloseTweening = true;
  if (auto* g = Game()) g->PauseGame(true);
}

void PopupTutorial::OnCloseAnimationStart() {
  // Paired with the pause in OnPopupOpen; it runs at the start of the closing, so the play does
  // not wait for the animation.
  if (auto* g = Game()) g->PauseGame(false);
}

// ---- guided tutorial
// ----------------------------------------------------------------------------------------------

void TileTutorialStep::EndEvent() {
  // The hook runs before the click, while the tile is still untouched. The click then goes through
  // the screen like a normal tap, and is dropped if the screen is gone.
  if (before_) before_();
  if (auto* g = screen_.Get()) g->ClickTile(pos_);
}

// A null result is allowed: PopupResponsiveTutorial then hides its window, centres the message and
// lets a touch anywhere move on.
engine::Node* TileTutorialStep::GetBlockerTarget() {
  auto* g = screen_.Get();
  return g ? g->GetTileView(pos_) : nullptr;
}

// Each step carries the function that makes its successor, so later steps do not exist until they
// are due, and a null function ends the chain. The positions are fixed places on the board and
// have to agree with the level this runs on. The screen reference is captured by value because the
// functions outlive this call.
std::unique_ptr<ITutorial> Tutorial_FirstGame_1(const PlayScreenRef& screen) {
  return std::make_unique<TileTutorialStep>(
      screen, puzzle::TilePos(1, 9, 7, 0), std::string(design_data::TextKey("Tutorial_FirstGame_1")),
      [screen] {
        return std::make_unique<TileTutorialStep>(
            screen, puzzle::TilePos(1, 13, 7, 0), std::string(design_data::TextKey("Tutorial_FirstGame_2")),
            [screen] {
              return std::make_unique<TileTutorialStep>(
                  screen, puzzle::TilePos(1, 17, 7, 0),
                  std::string(design_data::TextKey("Tutorial_FirstGame_3")), nullptr);
            });
      },
      [screen] {
        // Only the first step gets this hook, so the funnel records the first guided tap and not
        // the two after it.
        if (auto* g = screen.Get()) g->FunnelStep("Tap_Tile");
      });
}

// Chained like Tutorial_FirstGame_1 but with no hook before the taps. Its three positions likewise
// depend on the level's layout.
std::unique_ptr<ITutorial> Tutorial_GoldTile_1(const PlayScreenRef& screen) {
  return std::make_unique<TileTutorialStep>(
      screen, puzzle::TilePos(3, 11, 9, 0), std::string(design_data::TextKey("Tutorial_GoldTile_1")), [screen] {
        return std::make_unique<TileTutorialStep>(
            screen, puzzle::TilePos(3, 17, 9, 0), std::string(design_data::TextKey("Tutorial_GoldTile_2")),
            [screen] {
              return std::make_unique<TileTutorialStep>(
                  screen, puzzle::TilePos(1, 13, 4, 1),
                  std::string(design_data::TextKey("Tutorial_GoldTile_3")), nullptr);
            });
      });
}

namespace {

// The dimming around the touch window, with the window itself left clear.
class TutorialDimmer final : public engine::Node {
 public:
  // How far the dimming reaches past the layer, so that a wider screen and the last pixel rows are dimmed.
  static constexpr float kBleed = 2000;
  // The window is only looked at, not owned. It has to live as long as this node, which holds
  // while both are children of the same panel.
  explicit TutorialDimmer(const engine::Node* window) : Node("Dimmer"), window_(window) {}
  void Draw(engine::Renderer& r) override {
    const Rect all = LocalRect();
    const Color dim{0, 0, 0, 0.6f};
    // With no target to point at, the whole screen is dimmed and no bands or rim are needed.
    if (!window_->ActiveSelf()) {
      r.FillRoundedRect({all.x - kBleed, all.y - kBleed, all.w + 2 * kBleed, all.h + 2 * kBleed}, 0, dim);
      return;
    }
    // Four bands around the window, each the whole dimming cut by a pixel clip: clips are exact pixel
    // rectangles, so bands meeting at the window's edges (snapped to whole output pixels) neither overlap
    // nor leave a gap, and no soft shape edge lies on screen. (Shapes meeting there left a seam.)
    const engine::Affine& m = r.GetTransform();
    const float ppu = r.PixelsPerUnit();
    // Takes a coordinate to output pixels, rounds it and brings it back. With 1.5 pixels per unit
    // and no offset, 101 becomes 151.5, rounds to 152 and returns as 101.33. A zero scale gives
    // the value back unchanged, which avoids dividing by 0. It handles scale and offset only, so
    // the layer must not be rotated.
    const auto snap = [ppu](float v, float scale, float offset) {
      const float k = scale * ppu, o = offset * ppu;
      return k != 0 ? (std::round(k * v + o) - o) / k : v;
    };
    // The window's position is in the panel's space. It can be used here unchanged because the
    // dimmer is stretched over that same panel.
    const Vec2 p0 = window_->Position(), p1 = p0 + window_->Size();
    const float x0 = snap(p0.x, m.a, m.tx), x1 = snap(p1.x, m.a, m.tx);
    const float y0 = snap(p0.y, m.d, m.ty), y1 = snap(p1.y, m.d, m.ty);
    // A hundredth of a pixel inwards, so that rounding a clip's sides out keeps them on the snapped edge.
    const float e = ppu > 0 ? 0.01f / (ppu * std::max(std::fabs(m.a), 1e-3f)) : 0;
    const Rect whole{all.x - kBleed, all.y - kBleed, all.w + 2 * kBleed, all.h + 2 * kBleed};
    const float left = whole.x, top = whole.y, right = whole.x + whole.w, bottom = whole.y + whole.h;
    // The upper and lower bands take the full width and the side bands only the window's height,
    // so the corners are dimmed once and not twice.
    const Rect bands[4] = {{left, top, right - left, y0 - top - e},
                           {left, y1 + e, right - left, bottom - y1 - e},
                           {left, y0 + e, x0 - left - e, y1 - y0 - 2 * e},
                           {x1 + e, y0 + e, right - x1 - e, y1 - y0 - 2 * e}};
    for (const Rect& band : bands) {
      // A window reaching beyond the dimmed area would give a band of negative size, which must
      // not become a clip.
      if (band.w <= 0 || band.h <= 0) continue;
      r.PushClip(band);
      r.FillRoundedRect(whole, 0, dim);
      r.PopClip();
    }
    r.StrokeRoundedRect({x0 - 6, y0 - 6, x1 - x0 + 12, y1 - y0 + 12}, 20, 6, Color::Rgb(255, 230, 90));
  }

 private:
  const engine::Node* window_;
};

class TouchWindow final : public engine::Node {
 public:
  explicit TouchWindow(std::function<void()> onTouch) : Node("Window"), onTouch_(std::move(onTouch)) {
    SetRaycastTarget(true);
  }
  void OnClick(const engine::PointerEvent&) override {
    if (onTouch_) onTouch_();
  }
  void Draw(engine::Renderer& r) override {
    // The arrow points at the window from below.
    const Rect rect = LocalRect();
    // The arrow swings 10 units up and down, about once a second.
    const float bob = static_cast<float>(std::sin(t_ * 6) * 10);
    // The tip hangs 20 below the window and the shaft ends 108 below the tip. At the lowest swing
    // the arrow reaches 138 below, which the gap of 170 in PlaceMessage clears.
    Vec2 tip{rect.w / 2, rect.h + 20 + bob};
    std::array<Vec2, 3> head{tip, tip + Vec2{-34, 50}, tip + Vec2{34, 50}};
    r.FillConvexPolygon(head, Color::Rgb(255, 230, 90));
    r.FillRoundedRect({tip.x - 12, tip.y + 48, 24, 60}, 6, Color::Rgb(255, 230, 90));
  }
  bool showArrow = true;

 protected:
  void OnUpdate(double dt) override { t_ += dt; }

 private:
  std::function<void()> onTouch_;
  double t_ = 0;
};

// Draws nothing and only catches touches. PopupResponsiveTutorial stretches it over the panel and
// makes it active when AnywhereTouch allows.
class AnywhereButton final : public engine::Node {
 public:
  explicit AnywhereButton(std::function<void()> onTouch) : Node("Anywhere"), onTouch_(std::move(onTouch)) {
    SetRaycastTarget(true);
  }
  void OnClick(const engine::PointerEvent&) override {
    if (onTouch_) onTouch_();
  }

 private:
  std::function<void()> onTouch_;
};

}  // namespace

namespace {
// Used both to make the message box and to place it; PlaceMessage's arithmetic is right only while
// the two agree.
constexpr Vec2 kMessageSize{940, 230};
}  // namespace

PopupResponsiveTutorial::PopupResponsiveTutorial() {
  // A guided step must be carried out, so closing from outside is off. The usual opening animation
  // is off too, as OnPopupOpen fades in the dimming instead.
  useBackBlockClose = false;
  canBackButtonClose = false;
  isOpenTweening = false;
  // The tutorial dims the screen itself, around its window.
  colorBackBlock = Color::Clear();
}

void PopupResponsiveTutorial::OnCreate() {
  engine::Node& content = Layer().Content();
  panel_ = content.AddChild<engine::Node>("Tutorial");
  panel_->StretchToParent();
  // The panel takes touches itself, so that taps on the dimmed area do not reach the board while
  // the anywhere button is off.
  panel_->SetRaycastTarget(true);
  anywhere_ = panel_->AddChild<AnywhereButton>([this] { Advance(); });
  anywhere_->StretchToParent();
  // The dimmer needs the window's address, yet the window has to come after it among the panel's
  // children. So the window is made first and attached last. Between release and Attach nothing
  // owns it, so no early exit may go in there.
  auto* window = std::make_unique<TouchWindow>([this] { Advance(); }).release();
  dimmer_ = panel_->AddChild<TutorialDimmer>(window);
  dimmer_->StretchToParent();
  window_ = panel_->Attach(std::unique_ptr<engine::Node>(window));
  // With this alignment the position counts from the panel's corner, which is what StartPlacement
  // works out.
  window_->SetAlignment({0, 0});
  messageText_ = shell::AddTutorialMessage(*panel_, "Message", kMessageSize);
  // The label sits inside a box, and it is the box that is shown, moved and scaled.
  message_ = messageText_->Parent();
  message_->SetActive(false);
}

// Takes ownership of the step and destroys the one before it, so nothing of the old step may be
// used after this call.
void PopupResponsiveTutorial::SetTutorial(std::unique_ptr<ITutorial> step) {
  step_ = std::move(step);
  advancing_ = false;
  StartPlacement();
}

void PopupResponsiveTutorial::OnPopupOpen() {
  // Nothing to fade if OnCreate has not built the panel.
  if (!dimmer_) return;
  dimmer_->KillTweens();
  dimmer_->SetAlpha(0);
  dimmer_->FadeTo(1, 0.2).SetUnscaled();
}

engine::Tween PopupResponsiveTutorial::CloseAnimation() {
  // The popup itself does not move on closing. The empty interval only keeps it alive for the 0.2
  // s that the fade and the shrinking message take in OnCloseAnimationStart, so the three times
  // have to stay equal.
  return Manager().Services().tweens.Interval(0.2).SetUnscaled().SetTarget(this);
}

void PopupResponsiveTutorial::OnCloseAnimationStart() {
  if (dimmer_) dimmer_->FadeTo(0, 0.2).SetUnscaled();
  if (message_ && message_->ActiveSelf()) message_->ScaleTo({0, 0}, 0.2, engine::Ease::InBack).SetUnscaled();
}

void PopupResponsiveTutorial::OnPopupShow() {
  // Placed again because the target may have moved, or gone, while the popup was not showing.
  Popup::OnPopupShow();
  StartPlacement();
}

void PopupResponsiveTutorial::StartPlacement() {
  // Drops a placement still waiting for the next frame, so that two calls in a row do not place
  // the window for an outdated target.
  placement_.Renew();
  if (!window_ || !step_) return;
  // First frame: show or hide the window; next frame: place it over the target.
  engine::Node* target = step_->GetBlockerTarget();
  window_->SetActive(target != nullptr);
  const std::string key = step_->GetTutorialKey();
  message_->SetActive(!key.empty());
  const std::string text = key.empty() ? std::string() : Manager().Text(key);
  // The message grows in only when its text is new. SetTutorial and OnPopupShow can both come here
  // for the same step, and the second call must not start the animation again.
  if (!key.empty() && messageText_->Text() != text) {
    messageText_->SetLanguage(shell::LabelLanguage(Manager().Services().texts));
    messageText_->SetText(text);
    message_->KillTweens();
    message_->SetScale(0.0f);
    message_->ScaleTo({1, 1}, 0.2, engine::Ease::OutBack).SetUnscaled();
  }
  // Without a target no later callback will place the message, so it is centred here with an empty
  // window.
  if (!target) PlaceMessage({});
  anywhere_->SetActive(AnywhereTouch());
  if (!target) return;
  // The callback holds a plain pointer to the target, which may be destroyed before the next
  // frame. This reference tells it whether the pointer can still be used.
  engine::LifetimeRef targetLife = target->Owner();
  Manager().Services().scheduler.AfterFrames(
      1,
      [this, target, targetLife] {
        // Checked before the pointer is touched; step_ can also be gone by then if the tutorial
        // has ended.
        if (!targetLife.Alive() || !step_) return;
        const Vec2 pad = step_->GetPadding();
        const Vec2 a = target->LocalToWorld({0, 0});
        const Vec2 b = target->LocalToWorld(target->Size());
        // Sorting the two corners gives a proper rectangle even if the target is mirrored.
        const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
        const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        const Vec2 pos = panel_->WorldToLocal(lo) - pad;
        window_->SetPosition(pos);
        // The padding counts on both sides: a target from 300 to 400 with a padding of 10 gives a
        // window from 290 to 410.
        window_->SetSize(hi - lo + pad * 2);
        // The message comes last because its place depends on the window's final position and
        // size.
        PlaceMessage({pos.x, pos.y, window_->Size().x, window_->Size().y});
      },
      placement_.Ref());
}

void PopupResponsiveTutorial::PlaceMessage(Rect window) {
  const Vec2 area = panel_->Size();
  // Clear of the window and of the arrow under it (about 130 units), never off screen.
  constexpr float kGap = 170;
  // With no window the message goes to the middle, with a window in the upper half below it, and
  // otherwise above it. On a panel 1920 high, a window at y 300 and 120 high puts the message at
  // 590; one at 1200 puts it at 800.
  float y = window.h <= 0                          ? area.y * 0.5f - kMessageSize.y / 2
            : window.y + window.h / 2 < area.y / 2 ? window.y + window.h + kGap
                                                     : window.y - kGap - kMessageSize.y;
  // Keeps 40 units free at the top and bottom. std::clamp needs its lower limit not to exceed the
  // upper, so the panel must be at least 310 high.
  y = std::clamp(y, 40.0f, area.y - kMessageSize.y - 40);
  // The pivot in the middle makes the message grow and shrink around its centre, which is why half
  // its height is added to y below.
  message_->SetPivot({0.5f, 0.5f});
  message_->SetPosition({area.x / 2, y + kMessageSize.y / 2});
}

bool PopupResponsiveTutorial::AnywhereTouch() const {
  // A step whose target is gone can only go on by a touch anywhere; otherwise the player would be stuck.
  if (!step_) return true;
  // The target is looked up anew on each call, so the answer follows a tile that has since left
  // the board.
  return step_->CanAnywhereTouch() || step_->GetBlockerTarget() == nullptr;
}

// Gives the window in world coordinates, unlike the node's own position within the panel, and an
// empty rectangle while it is hidden.
Rect PopupResponsiveTutorial::Window() const {
  if (!WindowShown()) return {};
  const Vec2 a = window_->LocalToWorld({0, 0});
  const Vec2 b = window_->LocalToWorld(window_->Size());
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

bool PopupResponsiveTutorial::WindowShown() const {
  return window_ && window_->ActiveSelf();
}

void PopupResponsiveTutorial::Advance() {
  // A touch counts only while a step is waiting and this popup is the current one. The flag stops
  // a second entry, since EndEvent clicks a tile and may set off more before it returns.
  if (!step_ || advancing_ || Manager().GetCurrentPopup() != this) return;
  advancing_ = true;
  // A placement still pending belongs to the step that is ending, so it is dropped before the tile
  // is clicked.
  placement_.Renew();
  step_->EndEvent();
  // The next step is kept in a local because SetTutorial replaces, and so destroys, the step that
  // made it.
  std::unique_ptr<ITutorial> next = step_->NextTutorial();
  advancing_ = false;
  if (next) {
    SetTutorial(std::move(next));
  } else {
    // With the step gone, further touches during the closing animation stop at the first test in
    // this method.
    step_.reset();
    OnPopupClose();
  }
}

// ---- registration
// ---------------------------------------------------------------------------------------------------

void RegisterPlayPopups(shell::PopupManager& popups, const PlayScreenRef& screen) {
  // Every popup of the play screen reaches the screen that registered it, and only while it lives.
  auto make = [screen](auto create) {
    // Wraps a plain maker so that the popup knows its screen before its view is built or it is
    // opened. The screen reference is copied into the factory, as the factory stays with the popup
    // manager after this function returns.
    return [screen, create]() -> std::unique_ptr<shell::Popup> {
      auto popup = create();
      popup->SetScreen(screen);
      return popup;
    };
  };
  popups.SetTemplate(E_Popup::PopupInGameClear,
                     {make([] { return std::make_unique<PopupInGameClear>(); }), {900, 1100}});
  popups.SetTemplate(E_Popup::PopupInGameFail,
                     {make([] { return std::make_unique<PopupInGameFail>(); }), {900, 1000}});
  popups.SetTemplate(E_Popup::PopupGamePause,
                     {make([] { return std::make_unique<PopupGamePause>(); }), {800, 960}});
  popups.SetTemplate(E_Popup::PopupInGameGiveUp,
                     {make([] { return std::make_unique<PopupInGameGiveUp>(); }), {880, 780}});
  for (E_Popup kind :
       {E_Popup::PopupTutorialMatch, E_Popup::PopupTutorialGameOver, E_Popup::PopupTutorialBonusSystem}) {
    // The kind is captured by value, since the loop variable is gone by the time the popup is
    // made. It tells the shared class which of the three explanations it is.
    popups.SetTemplate(kind,
                       {make([kind] { return std::make_unique<PopupTutorialExplain>(kind); }), {880, 860}});
  }
  popups.SetTemplate(E_Popup::PopupResponsiveTutorial_item,
                     {make([] { return std::make_unique<PopupTutorial_Item>(); }), {880, 900}});
  popups.SetTemplate(E_Popup::PopupTutorial,
                     {make([] { return std::make_unique<PopupTutorial>(); }), {900, 1300}});
  // This popup is not given the screen: its tile steps bring a reference of their own. It covers
  // the full design size because it dims and places things across the whole screen.
  popups.SetTemplate(E_Popup::PopupResponsiveTutorial,
                     {[] { return std::make_unique<PopupResponsiveTutorial>(); }, kDesign});
}

}  // namespace croptangle::play
