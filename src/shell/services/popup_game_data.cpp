// The cloud save's screens: the save button's step, the game-data popup and the sign-in popup.
#include "shell/services/popup_game_data.h"

#include "design_data/text_key.h"
#include "engine/engine.h"
#include "player/date_time.h"
#include "player/player_data_manager.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_notice.h"

namespace croptangle::shell {
namespace {

using engine::Color;

constexpr float kCardHeight = 300;
constexpr float kFieldHeight = 120;
// Checked in Submit before anything is sent: a shorter password gets the invalid message and never
// reaches attempt_.
constexpr std::size_t kMinPasswordLength = 6;

// The description as a label shows it: the tab before "Star" as a wide gap.
std::string DisplayedDescription(const std::string& description) {
  // Works on a copy for the label, so the description held by the slot keeps its tab. "12\tStar"
  // comes out as "12", six spaces, "Star"; every other character passes through unchanged.
  std::string out;
  for (char c : description) {
    if (c == '\t') out += "      ";
    else out += c;
  }
  return out;
}

// The key serves twice, as the node's name and as the bound text. The label starts empty, and
// BindText fills it at once and refills it when the popup shows, so callers set no text of their
// own.
engine::Label* AddFieldName(PopupFrame& frame, float y, std::string_view key) {
  auto* label = frame.Body().AddChild<engine::Label>(std::string(key), "", 46);
  label->SetAlignment({0, 0});
  label->SetSize({frame.BodySize().x - 40, 70});
  label->SetPosition({20, y});
  label->SetAlign(engine::TextAlign::Left);
  label->SetBold(true);
  label->SetColor(Color::Rgb(110, 74, 44));
  frame.BindText(*label, std::string(key));
  return label;
}

// The field spans the whole body width from `y` down by kFieldHeight.
// PopupCloudSignIn::BuildContent steps its running y by the same constant, so a height changed
// only here would make the next widget overlap or drift.
engine::InputField* AddField(PopupFrame& frame, float y, std::string_view name, std::string_view placeholderKey) {
  auto* field = frame.Body().AddChild<engine::InputField>(std::string(name), 48);
  field->SetAlignment({0, 0});
  field->SetSize({frame.BodySize().x, kFieldHeight});
  field->SetPosition({0, y});
  field->SetPlaceholder(frame.Text(placeholderKey));
  return field;
}

}  // namespace

// ---- ButtonSaveGame ---------------------------------------------------------------------------------------

void ButtonSaveGame::OnClick() {
  // Both are needed: the slot is opened through `manager`, and the success callback uses `popups`
  // without checking it again.
  if (!services_.manager || !services_.popups) return;
  if (services_.showLoading) services_.showLoading();
  // The callbacks hold this copy and not `this`, so an answer that comes after the button is gone
  // still finds its functions. The managers behind the copied pointers must still outlive the
  // request.
  CloudSaveServices s = services_;
  s.manager->OpenSave(
      [s] {
        // The overlay goes before the popup opens. The failure callback hides it too, so neither
        // outcome leaves the screen covered.
        if (s.hideLoading) s.hideLoading();
        s.popups->OpenUnlessOnTop(E_Popup::PopupGameData);
      },
      [s] {
        if (s.hideLoading) s.hideLoading();
      });
}

// ---- PopupGameData ----------------------------------------------------------------------------------------

PopupGameData::PopupGameData(CloudSaveServices services) : services_(std::move(services)) {
  titleKey = design_data::TextKey("Popup_GameData_Title");
  showCloseButton = true;
}

// Builds the widgets once per instance and leaves their texts empty; OnPopupOpen fills in what can
// differ between openings. The stored pointers are plain references to nodes of the body and the
// button row.
void PopupGameData::BuildContent(PopupFrame& frame) {
  const float width = frame.BodySize().x;
  // The slot's description on a light card.
  auto* card = frame.Body().AddChild<engine::Panel>("GameDataCard");
  card->SetAlignment({0.5f, 0});
  card->SetSize({width, kCardHeight});
  card->SetPosition({0, 20});
  card->Style().fill = Color::Rgb(255, 248, 232);
  card->Style().border = Color::Rgb(226, 200, 160);
  card->Style().borderWidth = 4;
  card->Style().radius = 30;
  card->Style().shadow = Color::Clear();
  card->Style().gloss = 0;
  textGameData = card->AddChild<engine::Label>("textGameData", "", 50);
  textGameData->SetAlignment({0.5f, 0.5f});
  // Centred with 60 less width and 40 less height than the card, which leaves 30 at each side and
  // 20 above and below.
  textGameData->SetSize({width - 60, kCardHeight - 40});
  textGameData->SetColor(Color::Rgb(96, 64, 38));
  textGameData->SetWrap(true);
  textGameData->SetShrinkToFit(true);
  account_ = frame.Body().AddChild<engine::Label>("textAccount", "", 40);
  account_->SetAlignment({0.5f, 0});
  account_->SetSize({width, 64});
  // Just below the card: 20 for its top, 300 for its height and a gap of 24 put the line at 344.
  account_->SetPosition({0, 20 + kCardHeight + 24});
  account_->SetColor(Color::Rgb(150, 112, 80));
  account_->SetShrinkToFit(true);
  buttonSave = frame.AddButton(design_data::TextKey("Popup_GameData_Save"), ButtonTone::Primary,
                               [this] { OnClickSave(); });
  buttonSave->SetName("buttonSave");
  buttonLoad = frame.AddButton(design_data::TextKey("Popup_GameData_Load"), ButtonTone::Secondary,
                               [this] { OnClickLoad(); });
  buttonLoad->SetName("buttonLoad");
}

void PopupGameData::OnPopupOpen() {
  // With no manager the result is an empty optional. The conditional makes a temporary, and
  // binding it to a const reference keeps it alive to the end of the method.
  const auto& slot = services_.manager ? services_.manager->loadedData() : std::nullopt;
  ShowDescription(slot ? slot->description : std::string());
  const std::string name = services_.accountName ? services_.accountName() : std::string();
  account_->SetLanguage(Frame().Language());
  // This label is not bound to a key because it joins a text with a name, so it is composed again
  // at each opening. An empty name blanks the whole line, so no lone colon is left.
  account_->SetText(name.empty() ? std::string() : Text(design_data::TextKey("Popup_GameData_Account")) + ": " + name);
}

// Shared by the opening and by a completed save. An empty description shows the "empty" text in
// its place, and the language is set again because a pooled popup may open after a language
// change.
void PopupGameData::ShowDescription(const std::string& description) {
  textGameData->SetLanguage(Frame().Language());
  textGameData->SetText(description.empty() ? Text(design_data::TextKey("Popup_Game_Data_Empty"))
                                            : DisplayedDescription(description));
}

void PopupGameData::OnClickSave() {
  if (!services_.manager || !services_.player) return;
  if (services_.showLoading) services_.showLoading();
  // The clock service takes precedence; without one the player's own clock gives the local time.
  const player::DateTime now = services_.clock ? services_.clock->LocalNow() : services_.player->Clock().LocalNow();
  // Built from the coins and stars of this moment, together with the record text passed below, so
  // the description matches the record it stands for.
  const std::string desc =
      player::SaveDescription(now, services_.player->GetCoinAmount(), services_.player->GetStarAmount());
  // Stands for this opening only. If the popup has closed by the time the save completes, the
  // description label is left alone, but the overlay still goes and the success notice still
  // opens.
  auto alive = OpeningLifetime();
  services_.manager->SaveGame(
      services_.player->GetUserDataString(), desc,
      [this, alive](const player::SavedGameMetadata& written) {
        if (services_.hideLoading) services_.hideLoading();
        // Shows the description that came back with the written slot, not the `desc` sent.
        if (alive.Alive()) ShowDescription(written.description);
        if (auto* notice = services_.popups->Open<PopupNotice>(E_Popup::PopupNotice))
          notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Save_Success"));
      },
      [this] {
        if (services_.hideLoading) services_.hideLoading();
      });
}

void PopupGameData::OnClickLoad() {
  // Only while a slot is open (a completed save or load closes it until the popup is opened again).
  if (!services_.manager || !services_.manager->loadedData()) return;
  if (services_.showLoading) services_.showLoading();
  // Read before the load starts, because a completed load closes the slot and loadedData() would
  // then have nothing to give.
  const double played = services_.manager->loadedData()->playedSeconds;
  services_.manager->LoadGame(
      [this, played](const std::string& text) {
        if (services_.hideLoading) services_.hideLoading();
        auto* ask = services_.popups->Open<PopupAsk>(E_Popup::PopupAsk);
        // Without the question there is no consent, so the loaded text is dropped and the record
        // stays.
        if (!ask) return;
        // The text and play time are copied into the handler, since the player may answer long
        // after the load callback has returned. Until then nothing in the record changes.
        ask->SetAskSetting(design_data::TextKey("Popup_Ask_Load"), true, true,
                           [this, text, played] { ApplyLoaded(text, played); });
      },
      [this] {
        if (services_.hideLoading) services_.hideLoading();
      });
}

void PopupGameData::ApplyLoaded(const std::string& text, double playedSeconds) {
  // This call both judges the text and replaces the record. On false the method ends here, so
  // neither `loaded` nor `toLobby` runs for a rejected copy.
  if (!services_.player->ChageGameData(text)) {
    // Not a player record: the record stays as it was.
    if (auto* notice = services_.popups->Open<PopupNotice>(E_Popup::PopupNotice))
      notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Load_Fail"));
    return;
  }
  // Runs as soon as the record is replaced, while the way to the lobby waits for the notice.
  if (services_.loaded) services_.loaded(playedSeconds);
  // Copied out so that the notice's handler holds the function itself and does not need this popup
  // when it runs.
  auto toLobby = services_.toLobby;
  if (auto* notice = services_.popups->Open<PopupNotice>(E_Popup::PopupNotice, [toLobby] {
        if (toLobby) toLobby();
      })) {
    notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Load_Success"));
  }
}

// ---- PopupCloudSignIn -------------------------------------------------------------------------------------

PopupCloudSignIn::PopupCloudSignIn(Attempt attempt) : attempt_(std::move(attempt)) {
  titleKey = design_data::TextKey("Popup_CloudSignIn_Title");
  showCloseButton = true;
}

// Stacks the widgets from the top with a running y. The name label starts at 170 and its field at
// 246; the password label follows at 396 and its field at 472; the error line takes 612 to 722.
void PopupCloudSignIn::BuildContent(PopupFrame& frame) {
  const float width = frame.BodySize().x;
  auto* desc = frame.Body().AddChild<engine::Label>("textSignInDesc", "", 42);
  desc->SetAlignment({0.5f, 0});
  desc->SetSize({width, 150});
  desc->SetPosition({0, 0});
  desc->SetWrap(true);
  desc->SetShrinkToFit(true);
  desc->SetColor(Color::Rgb(130, 96, 66));
  frame.BindText(*desc, std::string(design_data::TextKey("Popup_CloudSignIn_Desc")));
  float y = 170;
  AddFieldName(frame, y, design_data::TextKey("Popup_CloudSignIn_Name"));
  inputName = AddField(frame, y + 76, "inputName", design_data::TextKey("Popup_CloudSignIn_Name_Hint"));
  inputName->SetCharacterLimit(24);
  // A label with its gap takes 76 and the field 120, then 30 separates the groups: 170 + 226 =
  // 396.
  y += 76 + kFieldHeight + 30;
  AddFieldName(frame, y, design_data::TextKey("Popup_CloudSignIn_Password"));
  inputPassword =
      AddField(frame, y + 76, "inputPassword", design_data::TextKey("Popup_CloudSignIn_Password_Hint"));
  inputPassword->SetCharacterLimit(64);
  inputPassword->SetMasked(true);
  // Submitting from the keyboard takes the same path as the sign-in button, so the checks and the
  // waiting flag in Submit cover both.
  inputPassword->SetOnSubmit([this](const std::string&) { Submit(); });
  inputName->SetOnSubmit([this](const std::string&) {
    // Submitting the name only moves on to the password. The engine can be null for nodes outside
    // an engine tree, and the focus then stays as it is.
    if (auto* engine = inputPassword->GetEngine()) engine->SetFocus(inputPassword);
  });
  y += 76 + kFieldHeight + 20;
  textError = frame.Body().AddChild<engine::Label>("textError", "", 42);
  textError->SetAlignment({0.5f, 0});
  textError->SetSize({width, 110});
  textError->SetPosition({0, y});
  textError->SetWrap(true);
  textError->SetShrinkToFit(true);
  textError->SetBold(true);
  textError->SetColor(Color::Rgb(214, 64, 52));
  frame.AddButton(design_data::TextKey("UI_Common_Cancel"), ButtonTone::Secondary, [this] { OnPopupClose(); });
  frame.AddButton(design_data::TextKey("Popup_CloudSignIn_SignIn"), ButtonTone::Primary, [this] { Submit(); })
      ->SetName("buttonSignIn");
}

void PopupCloudSignIn::OnPopupOpen() {
  // The password never stays in a field from one opening to the next.
  inputPassword->SetText({});
  textError->SetText({});
  for (auto* field : {inputName, inputPassword}) field->SetLanguage(Frame().Language());
  // An answer meant for an earlier opening returns before it clears the flag, so without this
  // reset a reused popup could refuse every attempt.
  waiting_ = false;
}

// Clears the password and reports false if `done_` is still set, which means the popup is closing
// without a sign-in. A successful sign-in empties `done_` first, so it is not reported here.
void PopupCloudSignIn::OnCloseAnimationStart() {
  inputPassword->SetText({});
  if (auto done = std::move(done_)) {
    // A moved-from std::function has no guaranteed state, so it is cleared explicitly. Doing so
    // before the call also lets `done` set a new callback without losing it.
    done_ = nullptr;
    done(false);
  }
}

// Writes any message to the line under the fields; Submit also uses it for the loading text, which
// the next answer replaces or the next opening clears.
void PopupCloudSignIn::ShowError(std::string_view key) {
  textError->SetLanguage(Frame().Language());
  textError->SetText(Text(key));
}

void PopupCloudSignIn::Submit() {
  // One attempt at a time: a second press or keyboard submit is ignored until the answer arrives.
  if (waiting_) return;
  const std::string name = inputName->Text();
  const std::string password = inputPassword->Text();
  // With a name filled in, "abcde" stops here and "abcdef" goes on.
  if (name.empty() || password.size() < kMinPasswordLength) {
    ShowError(design_data::TextKey("Popup_CloudSignIn_Invalid"));
    return;
  }
  if (!attempt_) return;
  // Set before attempt_ is called, because the answer may come during that call and must find the
  // flag already up to clear it.
  waiting_ = true;
  ShowError(design_data::TextKey("UI_Common_Loading"));
  auto alive = OpeningLifetime();
  attempt_(name, password, [this, alive](CloudSignInAnswer answer) {
    // The popup was closed meanwhile, so a late answer must not touch the fields or the callback
    // of a newer opening.
    if (!alive.Alive()) return;
    waiting_ = false;
    switch (answer) {
      case CloudSignInAnswer::SignedIn: {
        // Taken out before OnPopupClose so that OnCloseAnimationStart finds nothing to report.
        // Otherwise the same sign-in could be announced as false and then as true.
        auto done = std::move(done_);
        done_ = nullptr;
        OnPopupClose();
        if (done) done(true);
        return;
      }
      case CloudSignInAnswer::WrongPassword:
        // Only the password is cleared. The name and `done_` stay, so the player can try again in
        // the same opening.
        inputPassword->SetText({});
        ShowError(design_data::TextKey("Popup_CloudSignIn_Wrong_Password"));
        return;
      case CloudSignInAnswer::Failed:
        // Both fields keep their contents here, so the same attempt can be repeated with one
        // press.
        ShowError(design_data::TextKey("Popup_CloudSignIn_Failed"));
        return;
    }
  });
}

void RegisterCloudSavePopups(PopupManager& popups, const CloudSaveServices& services,
                             PopupCloudSignIn::Attempt attempt) {
  // The factory holds its own copy of the services, and each instance gets another. Changes the
  // caller makes to its struct after this call do not reach the popup.
  popups.SetTemplate(E_Popup::PopupGameData,
                     {[services] { return std::make_unique<PopupGameData>(services); }, {940, 880}});
  // An empty attempt leaves the sign-in popup without a template from here, as it would have
  // nothing to submit to.
  if (attempt) {
    popups.SetTemplate(E_Popup::PopupCloudSignIn,
                       {[attempt] { return std::make_unique<PopupCloudSignIn>(attempt); }, {940, 1140}});
  }
}

}  // namespace croptangle::shell
