// The options popup's rows and what each does.
#include "shell/services/popup_lobby_option.h"

#include "design_data/localizing_string_manager.h"
#include "design_data/text_key.h"
#include "player/player_data_manager.h"

namespace croptangle::shell {
namespace {

using design_data::Language;
using engine::Color;

constexpr float kRowHeight = 130;
// The language row's name stands above its buttons, in a row of its own.
constexpr float kLanguageLabelHeight = 100;
// The languages offered, each named in its own language.
constexpr Language kLanguages[3] = {Language::en, Language::kr, Language::ja};
// Same order as kLanguages. BuildContent pairs the two by index and stores the button under that
// index in languages_, so a new language needs an entry in each and the loops' count of 3 raised.
constexpr const char* kLanguageNames[3] = {"English", "한국어", "日本語"};

// Picks the language of a button's own name, whatever language the game is in, so the Korean name
// is set as Korean text even while the rest is English. Languages without a case fall back to
// English.
engine::TextLanguage TextLanguageOf(Language language) {
  switch (language) {
    case Language::kr:
      return engine::TextLanguage::Korean;
    case Language::ja:
      return engine::TextLanguage::Japanese;
    default:
      return engine::TextLanguage::English;
  }
}

// The label takes 60% of the width and leaves the right side to the switch: in a body 840 wide it
// spans 20 to 524, and the switch 640 to 820. The text comes through BindText, so it follows a
// language change.
engine::Label* AddRowLabel(PopupFrame& frame, float y, std::string_view key, float height = kRowHeight) {
  auto* label = frame.Body().AddChild<engine::Label>(std::string(key), "", 54);
  label->SetAlignment({0, 0});
  label->SetSize({frame.BodySize().x * 0.6f, height});
  label->SetPosition({20, y});
  label->SetAlign(engine::TextAlign::Left);
  label->SetBold(true);
  label->SetColor(Color::Rgb(110, 74, 44));
  frame.BindText(*label, std::string(key));
  return label;
}

// Left empty and unbound, because these lines join a text with a value; RefreshInfo writes them.
engine::Label* AddInfoLine(PopupFrame& frame, float y) {
  auto* label = frame.Body().AddChild<engine::Label>("Info", "", 44);
  label->SetAlignment({0, 0});
  label->SetSize({frame.BodySize().x, 70});
  label->SetPosition({0, y});
  label->SetColor(Color::Rgb(150, 112, 80));
  label->SetShrinkToFit(true);
  return label;
}

}  // namespace

PopupLobbyOption::PopupLobbyOption(OptionServices services) : services_(std::move(services)) {
  titleKey = design_data::TextKey("Popup_Lobby_Option_Title");
  showCloseButton = true;
}

// Lays the rows out from the top with a running y, which each row shown moves on, so an absent row
// leaves no gap. Optional rows are decided here, once per instance; a service supplied later would
// not add its row.
void PopupLobbyOption::BuildContent(PopupFrame& frame) {
  const float width = frame.BodySize().x;
  float y = 10;
  // The switches: each flips the player's setting (the music one also mutes or unmutes at once).
  AddRowLabel(frame, y, design_data::TextKey("Popup_Lobby_Option_Music"));
  // The starting value is only a placeholder, as OnPopupOpen sets the real one when there is a
  // player.
  music_ = frame.Body().AddChild<engine::Toggle>("MusicToggle", true);
  music_->SetAlignment({0, 0});
  music_->SetSize({180, 96});
  // Centres the switch in its row, (130 - 96) / 2 = 17 from the top, and ends it 20 short of the
  // right edge, matching the label's 20 on the left.
  music_->SetPosition({width - 200, y + (kRowHeight - 96) / 2});
  music_->SetOnValueChanged([this](bool on) {
    if (services_.player) services_.player->SetBGMOn(on);
  });
  y += kRowHeight;
  AddRowLabel(frame, y, design_data::TextKey("Popup_Lobby_Option_Sound"));
  effect_ = frame.Body().AddChild<engine::Toggle>("EffectToggle", true);
  effect_->SetAlignment({0, 0});
  effect_->SetSize({180, 96});
  effect_->SetPosition({width - 200, y + (kRowHeight - 96) / 2});
  effect_->SetOnValueChanged([this](bool on) {
    if (services_.player) services_.player->SetSFXOn(on);
  });
  y += kRowHeight;
  // Both functions are required, one to read the state and one to change it. When either is absent
  // analytics_ is not assigned, and OnPopupOpen relies on that before it calls analyticsEnabled.
  if (services_.analyticsEnabled && services_.setAnalyticsEnabled) {
    AddRowLabel(frame, y, design_data::TextKey("Popup_Lobby_Option_Analytics"));
    analytics_ = frame.Body().AddChild<engine::Toggle>("AnalyticsToggle", true);
    analytics_->SetAlignment({0, 0});
    analytics_->SetSize({180, 96});
    analytics_->SetPosition({width - 200, y + (kRowHeight - 96) / 2});
    analytics_->SetOnValueChanged([this](bool on) { services_.setAnalyticsEnabled(on); });
    y += kRowHeight;
  }

  if (!services_.texts) {
    y += 20;
  } else {
    // The language row: its name, then one button per language under it.
    AddRowLabel(frame, y, design_data::TextKey("Popup_Lobby_Option_Language"), kLanguageLabelHeight);
    y += kLanguageLabelHeight;
    // Three equal buttons with two gaps of 24. For a width of 840 each is 264 wide and they start
    // at 0, 288 and 576, so the last ends exactly at 840.
    const float w = (width - 2 * 24) / 3;
    for (int i = 0; i < 3; ++i) {
      auto* b = frame.Body().AddChild<engine::Button>(kLanguageNames[i], ButtonStyle(ButtonTone::Neutral));
      b->SetAlignment({0, 0});
      b->SetSize({w, 112});
      b->SetPosition({static_cast<float>(i) * (w + 24), y});
      // These buttons sit in the body and are not made by AddButton, so the frame's shared click
      // guard and the click sound have to be attached by hand.
      b->SetClickGuard(frame.Guard());
      engine::Label* name = b->SetLabel(kLanguageNames[i], 48);
      name->SetLanguage(TextLanguageOf(kLanguages[i]));
      name->SetBold(true);
      const Language language = kLanguages[i];
      b->SetOnClick([this, language] {
        if (Frame().playClickSound) Frame().playClickSound();
        SetLanguage(language);
      });
      languages_[i] = b;
    }
    y += 112 + 40;
  }

  // The rows that lead elsewhere.
  struct Row {
    std::string_view key;
    // Points into services_, a member of this popup, so the function stays reachable for as long
    // as the buttons do.
    std::function<void()>* action;
    ButtonTone tone;
  };
  const Row rows[] = {
      {design_data::TextKey("Popup_Lobby_Option_CloudSave"), &services_.cloudSave, ButtonTone::Primary},
      {design_data::TextKey("Popup_Lobby_Option_Rate"), &services_.rate, ButtonTone::Secondary},
      {design_data::TextKey("Popup_Lobby_Option_Support"), &services_.support, ButtonTone::Secondary},
  };
  for (const Row& row : rows) {
    if (!*row.action) continue;  // nothing behind it in this build: not shown
    auto* b = frame.Body().AddChild<engine::Button>(std::string(row.key), ButtonStyle(row.tone));
    b->SetAlignment({0.5f, 0});
    b->SetSize({width * 0.8f, 112});
    b->SetPosition({0, y});
    b->SetClickGuard(frame.Guard());
    engine::Label* label = b->SetLabel("", 50);
    label->SetBold(true);
    frame.BindText(*label, std::string(row.key));
    // Copied out of `row` because the rows array is gone once BuildContent returns, while the
    // click handler lives on.
    std::function<void()>* action = row.action;
    b->SetOnClick([this, action] {
      if (Frame().playClickSound) Frame().playClickSound();
      (*action)();
    });
    // Reached only for a row that was shown: 112 for the button and 26 for the gap, so the next
    // one starts 138 lower.
    y += 112 + 26;
  }

  // Under the rows, where a frame keeps its bottom buttons (this one has none).
  version_ = AddInfoLine(frame, frame.BodySize().y + 10);
  // The version line starts at 10 below the body and is 70 high, so this one follows directly at
  // 80.
  userId_ = AddInfoLine(frame, frame.BodySize().y + 80);
}

void PopupLobbyOption::OnPopupOpen() {
  // The switches show the record as it is now, without flipping anything.
  if (services_.player) {
    music_->SetIsOn(services_.player->IsBGMOn(), /*notify=*/false);
    effect_->SetIsOn(services_.player->IsSFXOn(), /*notify=*/false);
  }
  // Not null only if the row was built, which also means analyticsEnabled was there to call.
  if (analytics_) analytics_->SetIsOn(services_.analyticsEnabled(), /*notify=*/false);
  ShowLanguage();
  RefreshInfo();
}

void PopupLobbyOption::OnCloseAnimationEnd() {
  if (services_.closed) services_.closed();
}

// Composed afresh on each call: a text of "Ver" and a version of "1.2.0" give "Ver. 1.2.0".
std::string PopupLobbyOption::VersionText() const {
  return Text(design_data::TextKey("Popup_Lobby_Option_GameVer")) + ". " + services_.appVersion;
}

std::string PopupLobbyOption::UserIdText() const {
  const int uid = services_.player ? services_.player->UID() : 0;
  // A UID of 0, which is also what a missing player gives, counts as none, and the device id
  // stands in. A UID of 42 shows as "42".
  const std::string id = uid != 0 ? std::to_string(uid) : services_.deviceId;
  return Text(design_data::TextKey("Popup_Lobby_Option_UserId")) + ": " + id;
}

void PopupLobbyOption::RefreshInfo() {
  const engine::TextLanguage lang = Frame().Language();
  version_->SetLanguage(lang);
  version_->SetText(VersionText());
  userId_->SetLanguage(lang);
  userId_->SetText(UserIdText());
}

void PopupLobbyOption::SetLanguage(Language language) {
  if (!services_.texts) return;
  // Must come first, since the steps after it look their texts up in the language now in use.
  // RefreshTexts covers only the bound labels, so the button colours and the two info lines are
  // renewed separately, and the listener is told last, when the popup already shows the new
  // language.
  services_.texts->SetLanguage(language);
  Frame().RefreshTexts();
  ShowLanguage();
  RefreshInfo();
  if (services_.languageChanged) services_.languageChanged(language);
}

engine::Button* PopupLobbyOption::LanguageButton(Language language) const {
  for (int i = 0; i < 3; ++i) {
    if (kLanguages[i] == language) return languages_[i];
  }
  // The language is not one of those offered, so callers must expect null.
  return nullptr;
}

void PopupLobbyOption::ShowLanguage() {
  if (!services_.texts) return;
  // Compared after TextColumnFor, not as the raw setting. If the result is not one of the three
  // offered, every button shows as neutral.
  const Language current = design_data::TextColumnFor(services_.texts->language());
  for (int i = 0; i < 3; ++i) {
    if (!languages_[i]) continue;
    // The language in use shows as the pressed-in green one.
    languages_[i]->Style() =
        ButtonStyle(kLanguages[i] == current ? ButtonTone::Primary : ButtonTone::Neutral);
  }
}

}  // namespace croptangle::shell
