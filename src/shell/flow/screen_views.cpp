// The title, placeholder and transition overlay views.
#include "shell/flow/screen_views.h"

#include "engine/panel.h"
#include "engine/renderer.h"
#include "shell/services/popup_frame.h"

namespace croptangle::shell {
namespace {

using engine::Color;
using engine::Vec2;

// The logo: the name in thick golden letters on a cream ribbon.
engine::Label* AddLogo(engine::Node& parent, float top) {
  auto* ribbon = parent.AddChild<engine::Panel>("LogoRibbon");
  ribbon->SetSize({880, 300});
  // Anchor and pivot are both the middle of the top edge, so the position puts the ribbon's top
  // edge `top` units below the parent's.
  ribbon->SetAnchor({0.5f, 0});
  ribbon->SetPivot({0.5f, 0});
  ribbon->SetPosition({0, top});
  engine::PanelStyle rs;
  rs.fill = Color::Rgb(255, 246, 220, 240);
  rs.fillBottom = Color::Rgb(255, 226, 172, 240);
  rs.radius = 90;
  rs.border = Color::Rgb(255, 255, 255);
  rs.borderWidth = 10;
  rs.depth = 20;
  rs.depthColor = Color::Rgb(214, 150, 80);
  rs.shadowOffset = {0, 20};
  rs.shadowSpread = 26;
  ribbon->SetStyle(rs);
  auto* logo = ribbon->AddChild<engine::Label>("Logo", kGameLogo, 156);
  logo->SetSize({830, 220});
  logo->SetPosition({0, -8});
  logo->SetBold(true);
  logo->SetColor(Color::Rgb(255, 186, 40));
  logo->SetOutline(13, Color::Rgb(124, 72, 28));
  // The label is 50 units narrower than the ribbon; a wider text is made smaller instead of
  // running past its box.
  logo->SetShrinkToFit(true);
  return logo;
}

}  // namespace

TitleScreen::TitleScreen(engine::BackgroundRecipe background, std::function<std::string()> progressText,
                         engine::TextLanguage language)
    : Node("TitleScreen"),
      background_(std::move(background)),
      progressText_(std::move(progressText)),
      language_(language) {}

void TitleScreen::OnCreated() {
  StretchToParent();
  // Added first, so that the logo, the pill and the version come after it in the child order.
  auto* bg = AddChild<engine::BackgroundImage>(background_);
  bg->StretchToParent();
  // The logo stands at its full size from the first frame: the title shows only until the start-up is
  // through, and the dissolve into the next scene carries the picture that stands when it begins.
  logo_ = AddLogo(*this, 470);

  // The progress text on a soft dark pill near the bottom.
  auto* pill = AddChild<engine::Panel>("ProgressPill");
  engine::PanelStyle ps;
  ps.fill = Color::Rgb(40, 70, 30, 150);
  ps.radius = 50;
  ps.gloss = 0;
  ps.shadow = Color::Clear();
  pill->SetStyle(ps);
  pill->SetSize({620, 100});
  // Anchored to the bottom edge, so the negative y moves the pill 300 units up from it.
  pill->SetAnchor({0.5f, 1});
  pill->SetPosition({0, -300});
  progress_ = pill->AddChild<engine::Label>("Progress", "", 50);
  progress_->SetSize({560, 80});
  // Left-aligned so that the start of the text stays put while its end changes, as with a growing
  // row of dots.
  progress_->SetAlign(engine::TextAlign::Left);
  progress_->SetPosition({30, 0});
  progress_->SetBold(true);
  progress_->SetColor(Color::White());
  progress_->SetLanguage(language_);

  // The two literals are joined by the compiler, so CROPTANGLE_VERSION must be defined as a quoted
  // string.
  auto* version = AddChild<engine::Label>("Version", "v" CROPTANGLE_VERSION, 34);
  version->SetSize({300, 50});
  version->SetAlignment({1, 1});
  version->SetPosition({-30, -24});
  version->SetAlign(engine::TextAlign::Right);
  version->SetColor(Color::Rgb(255, 255, 255, 220));
  version->SetOutline(3, Color::Rgb(40, 80, 30, 200));
}

// Asks for the text each frame but sets the label only on a change. Without a text source the
// label keeps what it has, which is empty at the start.
void TitleScreen::OnUpdate(double) {
  if (progress_ && progressText_) {
    std::string text = progressText_();
    if (text != progress_->Text()) progress_->SetText(std::move(text));
  }
  // The parent is the pill, so an empty text hides the dark shape too. This runs in the title's
  // own update, not the pill's, and can therefore show the pill again once there is text.
  if (progress_) progress_->Parent()->SetActive(!progress_->Text().empty());
}

TransitionOverlay::TransitionOverlay(SceneLoading& transitions, Loading& loading,
                                     std::function<const engine::TexturePtr&()> dissolvePicture)
    : Canvas("TransitionOverlay", kSortingOrder),
      transitions_(transitions),
      loading_(loading),
      dissolvePicture_(std::move(dissolvePicture)) {
  // Makes the overlay a candidate for touches; HitTest then takes them at any point, but only
  // while Covering is true.
  SetRaycastTarget(true);
}

void TransitionOverlay::OnCreated() {
  StretchToParent();
  loadingLabel_ = AddChild<engine::Label>("LoadingText", "", 56);
  loadingLabel_->SetSize({900, 100});
  loadingLabel_->SetBold(true);
  loadingLabel_->SetOutline(5, Color::Rgb(30, 30, 30));
  loadingLabel_->SetActive(false);
}

// Goes by whether a cover is shown, not by its alpha: touches are caught even in a frame where a
// fade or dissolve has alpha 0 and draws nothing.
bool TransitionOverlay::Covering() const {
  return transitions_.IsShown(LoadingType::Fade_Default) || transitions_.IsShown(LoadingType::Dissolve) ||
         loading_.IsLoading();
}

void TransitionOverlay::OnUpdate(double) {
  if (!loadingLabel_) return;
  // Text and alpha are refreshed only while loading. The old text stays in the hidden label and is
  // compared again when the next loading starts.
  loadingLabel_->SetActive(loading_.IsLoading());
  if (loading_.IsLoading()) {
    if (loadingLabel_->Text() != loading_.Text()) loadingLabel_->SetText(loading_.Text());
    loadingLabel_->SetAlpha(loading_.Alpha());
  }
}

// Paints from back to front: the dissolve picture, then the fade colour, then the loading cover,
// so a later one lies over those before it when several show at once.
void TransitionOverlay::Draw(engine::Renderer& r) {
  const engine::Rect screen = LocalRect();
  // Past the design area, for screens of another shape.
  const engine::Rect bleed{screen.x - 2000, screen.y - 2000, screen.w + 4000, screen.h + 4000};
  if (transitions_.IsShown(LoadingType::Dissolve)) {
    const float a = transitions_.CoverAlpha(LoadingType::Dissolve);
    // One branch is a reference and the other a temporary, so the result is a new TexturePtr,
    // which this reference keeps alive to the end of the block. With no source or no capture the
    // pointer is null and nothing is drawn.
    const engine::TexturePtr& picture = dissolvePicture_ ? dissolvePicture_() : engine::TexturePtr();
    if (picture && a > 0) {
      engine::QuadOptions q;
      q.tint = Color::White().WithAlpha(a);
      r.DrawTexture(*picture, {}, screen, q);
    }
  }
  if (transitions_.IsShown(LoadingType::Fade_Default)) {
    const float a = transitions_.CoverAlpha(LoadingType::Fade_Default);
    if (a > 0) r.FillRoundedRect(bleed, 0, Color::Rgb(24, 30, 22).WithAlpha(a));
  }
  if (loading_.IsLoading() && loading_.Alpha() > 0) {
    // At full alpha the black covers 60 percent, so the scene stays visible below; halfway
    // through, at alpha 0.5, it covers 30 percent.
    r.FillRoundedRect(bleed, 0, Color{0, 0, 0, 0.6f * loading_.Alpha()});
  }
}

}  // namespace croptangle::shell
