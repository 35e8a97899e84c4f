// The cloud save's screens: ButtonSaveGame's opening step, the game-data popup (the slot's description,
// save and load) and the sign-in popup of the saved-games service.
#pragma once

#include <functional>
#include <string>

#include "engine/input_field.h"
#include "player/cloud_save.h"
#include "shell/services/popup_frame.h"

namespace croptangle::player {
class PlayerDataManager;
class PlayerClock;
}  // namespace croptangle::player

namespace croptangle::shell {

class PopupManager;

struct CloudSaveServices {
  player::GooglePlayManager* manager = nullptr;
  player::PlayerDataManager* player = nullptr;
  const player::PlayerClock* clock = nullptr;
  PopupManager* popups = nullptr;
  std::function<void()> showLoading;
  std::function<void()> hideLoading;
  // After a loaded copy replaced the record and its notice closed: the lobby with the fade.
  std::function<void()> toLobby;
  // After a copy was loaded (the play time of the copy goes on from there).
  std::function<void(double playedSeconds)> loaded;
  // The signed-in account's name shown in the popup; empty: no line.
  std::function<std::string()> accountName;
};

// The save button's step: the loading overlay, the slot opened, then the game-data popup (on failure only
// the overlay goes).
class ButtonSaveGame {
 public:
  explicit ButtonSaveGame(CloudSaveServices services) : services_(std::move(services)) {}
  void OnClick();

 private:
  CloudSaveServices services_;
};

class PopupGameData : public FramedPopup {
 public:
  explicit PopupGameData(CloudSaveServices services);

  void OnPopupOpen() override;
  // Step 4: the record written to the slot with its description.
  void OnClickSave();
  // Step 5: the slot read, the question, then the record replaced.
  void OnClickLoad();

  engine::Button* buttonLoad = nullptr;
  engine::Button* buttonSave = nullptr;
  engine::Label* textGameData = nullptr;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void ShowDescription(const std::string& description);
  void ApplyLoaded(const std::string& text, double playedSeconds);

  CloudSaveServices services_;
  engine::Label* account_ = nullptr;
};

// What one sign-in attempt came to.
enum class CloudSignInAnswer { SignedIn, WrongPassword, Failed };

class PopupCloudSignIn : public FramedPopup {
 public:
  using Attempt = std::function<void(const std::string& name, const std::string& password,
                                     std::function<void(CloudSignInAnswer)> answer)>;
  explicit PopupCloudSignIn(Attempt attempt);

  // `done(true)` once signed in, `done(false)` when the popup closes without.
  void SetDone(std::function<void(bool)> done) { done_ = std::move(done); }
  void OnPopupOpen() override;
  void OnCloseAnimationStart() override;
  void Submit();

  engine::InputField* inputName = nullptr;
  engine::InputField* inputPassword = nullptr;
  engine::Label* textError = nullptr;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void ShowError(std::string_view key);

  Attempt attempt_;
  std::function<void(bool)> done_;
  bool waiting_ = false;
};

void RegisterCloudSavePopups(PopupManager& popups, const CloudSaveServices& services,
                             PopupCloudSignIn::Attempt attempt);

}  // namespace croptangle::shell
