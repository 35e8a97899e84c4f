// The meta game's dialogs, drawn in the shared popup frame: the crop-complete popup of a finished star box,
// the pick game, the new-crop popup and the harvest popup.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "lobby/meta/farm_manager.h"
#include "lobby/meta/pick_game_model.h"
#include "lobby/meta/star_box_data_manager.h"
#include "lobby/meta/ui_farm_field.h"
#include "shell/services/popup_frame.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_keys.h"

namespace croptangle::lobby {

class UIPickGameRewardItem;

// What the meta game's popups use. Everything but the tutorials must outlive the popups.
struct MetaPopupContext {
  player::PlayerDataManager& player;
  FarmManager& farms;
  MetaServerReports& server;
  MetaAnalytics& analytics;
  HarvestRewardedAd& ad;
  LobbyTutorials* tutorials = nullptr;
  std::function<void(shell::E_SFX)> playSfx;  // may be empty
  std::function<unsigned()> seed;             // the pick game's random seed; empty: from the device
};

class PopupStarBoxCropComplete : public shell::FramedPopup {
 public:
  PopupStarBoxCropComplete();
  void SetData(const SpecStarBox& box, int boxLevel, int starBoxStar);
  const std::string& StarText() const { return txtStar->Text(); }
  const std::string& DescText() const { return txtDesc->Text(); }
  int ShownBasket() const;
  engine::Button& PickButton() { return *btnPickCrops; }

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  engine::Button* btnPickCrops = nullptr;
  std::vector<engine::Node*> goBaskets;  // one basket picture per box level
  engine::Label* txtStar = nullptr;
  engine::Label* txtDesc = nullptr;
};

class PopupPickGame : public shell::FramedPopup {
 public:
  static constexpr int kItemCount = 6;

  explicit PopupPickGame(MetaPopupContext& context);
  // Right after opening. `boxID` is the star box whose pick-game reward this is.
  void SetData(const design_data::SpecPickGame& data, CropsType cropType, int pickCount, int boxLevel,
               int boxID);
  void TapItem(int item);
  void OnClickCollect();
  const PickGameSession& Session() const { return session_; }
  engine::Button& CollectButton() { return *btnCollect; }
  // The face-down crop i (0 to kItemCount - 1); hidden once picked or revealed.
  engine::Button& PickItem(int i) { return *uiPickItems[static_cast<std::size_t>(i)]; }
  const std::string& PickCountText() const { return txtPickCount->Text(); }
  // The reward view of item i: shown, and at full or half opacity.
  bool RewardShown(int i) const;
  float RewardAlpha(int i) const;
  // A revealed reward that was not picked (shown under a grey veil).
  bool RewardMissed(int i) const;
  const std::string& HintText() const { return txtHint_->Text(); }

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  void RefreshHint();
  void ShowReward(int view, const RewardData& reward, bool picked);
  // The face-down card of item `view` turns over to its reward, after `delay` seconds (a drawn tree only).
  void FlipToReward(int view, double delay);
  // A picked reward's picture flies from its card into the collect button.
  void FlyToCollect(int view);
  void Finish();

  MetaPopupContext& context_;
  PickGameSession session_;
  std::vector<engine::Button*> uiPickItems;
  std::vector<engine::Label*> pickCrops_;  // the crop picture on each face-down card
  std::vector<UIPickGameRewardItem*> uiRewardItems;
  std::vector<engine::Label*> goInBasket;  // the basket's slot pictures, filled one per pick
  engine::Node* basket = nullptr;
  engine::Button* btnCollect = nullptr;
  engine::Label* txtPickCount = nullptr;
  engine::Label* txtHint_ = nullptr;
  bool finished_ = false;
};

class PopupNewCrop : public shell::FramedPopup {
 public:
  explicit PopupNewCrop(MetaPopupContext& context);
  void SetCrop(CropsType type);
  const std::string& DescText() const { return txtDesc->Text(); }
  CropsType ShownCrop() const { return crop_; }
  void OnPopupShow() override;
  void OnPopupClose() override;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  MetaPopupContext& context_;
  engine::Label* txtDesc = nullptr;
  engine::Label* txtCropName = nullptr;
  engine::Label* iconCrop = nullptr;
  CropsType crop_ = CropsType::None;
};

class PopupInHarvest : public shell::FramedPopup {
 public:
  explicit PopupInHarvest(MetaPopupContext& context);
  void OnPopupOpen() override;
  void OnClickCollect();
  void OnClickAdHarvest();
  const std::string& RewardCoinText() const { return txtRewardCoin->Text(); }
  bool AdButtonShown() const { return adHarvestBtn->ActiveSelf(); }
  engine::Button& CollectButton() { return *btnCollect; }
  bool TutorialMode() const { return goTutorialFinger->ActiveSelf(); }
  std::vector<CropsType> ShownCrops() const;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  // Places the shown crops in one centred row.
  void LayoutCrops();

  MetaPopupContext& context_;
  std::vector<engine::Node*> dicIconCrops;  // index: crop kind
  engine::Label* txtDesc = nullptr;
  engine::Label* txtRewardCoin = nullptr;
  engine::Node* goTutorialFinger = nullptr;
  engine::Button* btnCollect = nullptr;
  engine::Button* adHarvestBtn = nullptr;
  bool collected_ = false;
};

// Money format "{0:##,##0}": thousands separated by commas.
std::string MoneyText(long long value);

// Registers the four popups with the popup manager.
void RegisterMetaPopups(shell::PopupManager& popups, MetaPopupContext& context);

}  // namespace croptangle::lobby
