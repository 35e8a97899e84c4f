// The skin popups, their list and tap rules, and the unlock check after a clear.
#include "shell/services/popup_skins.h"

#include <algorithm>

#include "design_data/text_key.h"
#include "engine/panel.h"
#include "engine/renderer.h"
#include "player/player_data_manager.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_notice.h"
#include "shell/services/sound_manager.h"

namespace croptangle::shell {
namespace {

using design_data::SpecSkin;
using engine::Color;
using engine::Vec2;

// The branch on kind is repeated by the helpers below, so the rest of the code can treat tile arts
// and backgrounds alike. The table is handed out by reference, and callers that reorder it must
// copy it first, as ChooseList does.
const std::vector<SpecSkin>& Skins(SkinKind kind, const player::PlayerDataManager& player) {
  return kind == SkinKind::TileArt ? player.Design().TileArts() : player.Design().Backgrounds();
}

// A linear search by id. The pointer refers to the entry inside the design table and is not owned
// by the caller; null means the table has no such id, and both callers test for it.
const SpecSkin* FindSkin(SkinKind kind, const player::PlayerDataManager& player, int id) {
  for (const SpecSkin& s : Skins(kind, player)) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

bool Unlocked(SkinKind kind, const player::PlayerDataManager& player, int id) {
  return kind == SkinKind::TileArt ? player.IsUnlockedTileArt(id) : player.IsUnlockedBackground(id);
}

bool Selected(SkinKind kind, const player::PlayerDataManager& player, int id) {
  return kind == SkinKind::TileArt ? player.IsSelectedTileArtID(id) : player.IsSelectedBackgroundID(id);
}

// A tile art's preview: its first pictures drawn as tiles by the atlas, greyed while locked.
class TileArtPreview final : public engine::Node {
 public:
  // The atlas is borrowed, not owned, so it has to outlive this node. The set name is kept as the
  // node's own string.
  TileArtPreview(const engine::TileAtlas* atlas, std::string set) : Node("Preview"), atlas_(atlas), set_(std::move(set)) {}
  void Draw(engine::Renderer& r) override {
    // Without a built atlas the preview stays blank, while the row around it still works.
    if (!atlas_ || !atlas_->Built()) return;
    // Tiles are squares of 90% of the height, 8 apart, and centred vertically. For a 440 x 110
    // preview w is 99 and the step 107, so the fourth tile ends at 3 x 107 + 99 = 420, inside the
    // width. Four tiles need about 3.6 times the height plus 24, so keep that ratio when changing
    // the sizes passed in.
    const float w = Size().y * 0.9f;
    for (int i = 0; i < 4; ++i) {
      atlas_->DrawTile(r, {static_cast<float>(i) * (w + 8), (Size().y - w) / 2, w, w}, set_, i);
    }
  }

 private:
  const engine::TileAtlas* atlas_;
  std::string set_;
};

// Returns a newly allocated node that the caller must take over; both callers wrap it in a
// unique_ptr at once and attach it to a parent.
engine::Node* MakePreview(const SkinServices& s, SkinKind kind, const SpecSkin& skin, Vec2 size) {
  engine::Node* preview = nullptr;
  if (kind == SkinKind::TileArt) {
    preview = new TileArtPreview(s.atlas, skin.sourceName);
  } else {
    // With no background callback set, the fallback recipe is drawn instead.
    auto* bg = new engine::BackgroundImage(s.background ? s.background(skin.sourceName)
                                                        : engine::BackgroundRecipe::Fallback());
    bg->SetClipChildren(true);
    preview = bg;
  }
  preview->SetSize(size);
  return preview;
}

// The price field has two readings: a number of stars for Star skins and a number of coins for
// CoinBuy skins.
std::string UnlockText(const SpecSkin& skin, const PopupFrame& frame) {
  switch (skin.GetUnlockType()) {
    case SpecSkin::UnlockType::Star: {
      std::string t = frame.Text(design_data::TextKey("UI_Skin_Unlock_Star"));
      // With a price of 30, the first "{0}" becomes "30". A translation without the placeholder is
      // left as it is; the npos test is needed because replace throws when given a position past
      // the end.
      if (auto at = t.find("{0}"); at != std::string::npos) t.replace(at, 3, std::to_string(skin.price));
      return "\u2B50 " + t;
    }
    case SpecSkin::UnlockType::CoinBuy:
      return "\U0001FA99 " + std::to_string(skin.price);
    default:
      return frame.Text(design_data::TextKey("UI_Common_Free"));
  }
}

}  // namespace

// Backgrounds keep their table order. Tile arts are listed with the unlocked ones first and in
// random order within each group, by sorting on the pair (0 or 1, random number). For example,
// unlocked A (0, 900), locked B (1, 5) and unlocked C (0, 40) come out as C, A, B.
std::vector<SpecSkin> ChooseList(SkinKind kind, const player::PlayerDataManager& player, std::mt19937& random) {
  std::vector<SpecSkin> list = Skins(kind, player);
  if (kind == SkinKind::Background) return list;
  std::vector<std::pair<std::pair<int, unsigned>, SpecSkin>> keyed;
  // The random number is drawn once per skin before sorting, because a comparator that drew
  // numbers itself would give inconsistent answers and break the sort.
  for (const SpecSkin& s : list) keyed.push_back({{Unlocked(kind, player, s.id) ? 0 : 1, random()}, s});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.clear();
  for (auto& [key, skin] : keyed) list.push_back(std::move(skin));
  return list;
}

// Decides and carries out what a tap on a skin means, and saves only when something changed.
// Buying does not select: after Bought, a further tap on the now unlocked skin is what selects it.
SkinTap TapSkin(SkinKind kind, int id, player::PlayerDataManager& player) {
  const SpecSkin* skin = FindSkin(kind, player, id);
  if (!skin) return SkinTap::Unknown;
  // Ownership is tested before the price, so a skin that is already unlocked is selected without
  // being charged again.
  if (Unlocked(kind, player, id)) {
    if (Selected(kind, player, id)) return SkinTap::AlreadySelected;
    if (kind == SkinKind::TileArt) {
      player.ChangeSelectedTileArtID(id, false);
    } else {
      player.ChangeSelectedBackgroundID(id, false);
    }
    player.SaveData();
    return SkinTap::Selected;
  }
  // Star skins leave here, so coins can't buy them however large the balance is.
  if (skin->GetUnlockType() == SpecSkin::UnlockType::Star) return SkinTap::NeedStars;
  // A balance equal to the price is enough: at a price of 500, 499 coins give NeedCoins and 500 go
  // on to the purchase.
  if (player.GetCoinAmount() < skin->price) return SkinTap::NeedCoins;
  if (kind == SkinKind::TileArt) {
    // The full price is credited as unlock progress in one step, and the same amount is taken in
    // coins. Keep the two amounts equal and both calls ahead of the single save below, so that the
    // unlock and the payment are stored together.
    player.AddTileArtUnlockProgress(id, skin->price);
    player.UseCoin(skin->price, player::ConsumedBy::Unlock_Tile);
  } else {
    player.AddBackgroundUnlockProgress(id, skin->price);
    player.UseCoin(skin->price, player::ConsumedBy::Unlock_Back);
  }
  player.SaveData();
  return SkinTap::Bought;
}

// Opens one popup per newly unlocked skin, tile arts before backgrounds. SetSkin follows Open
// because it writes into content the popup must already have built. If Open yields no popup, that
// skin goes unannounced and the loop continues.
void CheckSkinUnlocks(player::PlayerDataManager& player, PopupManager& popups) {
  auto announce = [&](const std::vector<int>& ids, E_Popup kind) {
    for (int id : ids) {
      if (auto* p = popups.Open<PopupUnlockSkin>(kind)) p->SetSkin(id);
    }
  };
  announce(player.CheckUnlockedTileArts(), E_Popup::PopupUnlockTileArt);
  announce(player.CheckUnlockedBackgrounds(), E_Popup::PopupUnlockBackground);
  // Saved on every call, even when both lists were empty.
  player.SaveData();
}

// ---- the choose popup ---------------------------------------------------------------------------------

PopupSelectSkin::PopupSelectSkin(SkinServices services, SkinKind kind) : services_(std::move(services)), kind_(kind) {
  titleKey = kind == SkinKind::TileArt ? design_data::TextKey("Popup_Select_TileArt_Title")
                                       : design_data::TextKey("Popup_Select_Background_Title");
  showCloseButton = true;
}

void PopupSelectSkin::BuildContent(PopupFrame& frame) {
  // The other kind's list, as a tab under the title.
  const bool tiles = kind_ == SkinKind::TileArt;
  frame.AddButton(tiles ? design_data::TextKey("Popup_Select_Background_Title")
                        : design_data::TextKey("Popup_Select_TileArt_Title"),
                  ButtonTone::Neutral, [this, tiles] {
                    // This popup closes before the other list opens. The handler still reads
                    // services_ afterwards, so the popup object has to stay alive until the
                    // handler returns.
                    OnPopupClose();
                    if (services_.popups)
                      services_.popups->Open(tiles ? E_Popup::PopupSelectBackground : E_Popup::PopupSelectTileArt);
                  })
      ->SetName("btnOtherSkins");
}

void PopupSelectSkin::OnPopupOpen() {
  Fill();
}

// Rebuilds all rows from the player's current state instead of patching single ones. Tap calls it
// too, from the click of a button inside one of these rows, which matters when changing how rows
// are removed. Each rebuild calls ChooseList again, so tile arts may change places within their
// group.
void PopupSelectSkin::Fill() {
  for (engine::Node* row : rows_) row->Destroy();
  rows_.clear();
  // Tested after the old rows are gone, so without a player the list is simply empty.
  if (!services_.player) return;
  PopupFrame& frame = Frame();
  const float width = frame.BodySize().x;
  float y = 0;
  for (const SpecSkin& skin : ChooseList(kind_, *services_.player, random_)) {
    const bool unlocked = Unlocked(kind_, *services_.player, skin.id);
    const bool selected = Selected(kind_, *services_.player, skin.id);
    engine::PanelStyle style;
    // Selected takes precedence over unlocked throughout the row: in the colours here, and in the
    // button's tone and text below.
    style.fill = selected ? Color::Rgb(232, 245, 233) : Color::Rgb(255, 244, 222);
    style.border = selected ? Color::Rgb(102, 187, 106) : Color::Rgb(232, 205, 160);
    style.borderWidth = selected ? 8 : 4;
    style.radius = 28;
    style.gloss = 0;
    auto* row = frame.Body().AddChild<engine::Panel>("SkinItem_" + std::to_string(skin.id), style);
    row->SetAlignment({0, 0});
    row->SetPosition({0, y});
    row->SetSize({width, 250});
    rows_.push_back(row);
    engine::Node* preview = row->Attach(std::unique_ptr<engine::Node>(
        MakePreview(services_, kind_, skin, kind_ == SkinKind::TileArt ? Vec2{440, 110} : Vec2{150, 210})));
    preview->SetAlignment({0, 0});
    preview->SetPosition({24, 20});
    preview->SetColor(unlocked ? Color::White() : Color::Rgb(150, 150, 150));
    auto* name = row->AddChild<engine::Label>("txtName", frame.Text(skin.localizeKey), 48);
    name->SetAlignment({0, 0});
    name->SetSize({width * 0.55f, 70});
    // A tile art preview is wide and low, ending at y = 20 + 110 = 130, so the name goes beneath
    // it at 140. A background preview is narrow and tall, ending at x = 24 + 150 = 174, so the
    // texts stand beside it from 200.
    name->SetPosition({kind_ == SkinKind::TileArt ? 24.0f : 200.0f, kind_ == SkinKind::TileArt ? 140.0f : 40.0f});
    name->SetAlign(engine::TextAlign::Left);
    name->SetBold(true);
    name->SetLanguage(frame.Language());
    name->SetColor(Color::Rgb(110, 74, 44));
    auto* info = row->AddChild<engine::Label>("txtUnlock", unlocked ? "" : UnlockText(skin, frame), 40);
    info->SetAlignment({0, 0});
    info->SetSize({width * 0.5f, 60});
    info->SetPosition({kind_ == SkinKind::TileArt ? 24.0f : 200.0f, kind_ == SkinKind::TileArt ? 200.0f : 120.0f});
    info->SetAlign(engine::TextAlign::Left);
    info->SetLanguage(frame.Language());
    info->SetColor(Color::Rgb(150, 112, 80));
    auto* button = row->AddChild<engine::Button>("btnSkin_" + std::to_string(skin.id),
                                                 ButtonStyle(selected ? ButtonTone::Neutral
                                                                      : unlocked ? ButtonTone::Primary
                                                                                 : ButtonTone::Secondary));
    button->SetAlignment({1, 0.5f});
    button->SetPosition({-24, 0});
    button->SetSize({260, 110});
    button->SetClickGuard(frame.Guard());
    const char* key = selected ? "UI_Common_Selected" : unlocked ? "UI_Common_Select" : "UI_Common_Locked";
    // Only a locked skin sold for coins offers to buy; a locked star skin keeps the "locked" text,
    // matching TapSkin, which answers NeedStars for it.
    if (!unlocked && skin.GetUnlockType() == SpecSkin::UnlockType::CoinBuy) key = "UI_Common_Buy";
    engine::Label* label = button->SetLabel(frame.Text(key), 44);
    label->SetBold(true);
    label->SetLanguage(frame.Language());
    label->SetShrinkToFit(true);
    // The id is copied for the click handler because skin refers into the temporary list, which is
    // gone once the loop ends.
    const int id = skin.id;
    button->SetOnClick([this, id] { Tap(id); });
    // Row height 250 plus a gap of 20, so the third row starts at 540.
    y += 270;
  }
}

// The two refusals return early because TapSkin changed nothing, leaving the rows valid. Every
// other result falls through to the refill, which shows the new selection or the bought skin.
void PopupSelectSkin::Tap(int id) {
  if (!services_.player) return;
  if (Frame().playClickSound) Frame().playClickSound();
  switch (TapSkin(kind_, id, *services_.player)) {
    case SkinTap::NeedStars:
      if (auto* n = services_.popups ? services_.popups->Open<PopupNotice>(E_Popup::PopupNotice) : nullptr)
        n->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Not_Enough_Star"));
      return;
    case SkinTap::NeedCoins:
      if (services_.openShop) services_.openShop();
      return;
    case SkinTap::Bought:
      if (services_.sound) services_.sound->PlaySFX(E_SFX::sk_crt_common_unlock);
      break;
    default:
      break;
  }
  Fill();
}

// ---- the unlock popup ---------------------------------------------------------------------------------

PopupUnlockSkin::PopupUnlockSkin(SkinServices services, SkinKind kind) : services_(std::move(services)), kind_(kind) {
  titleKey = kind == SkinKind::TileArt ? design_data::TextKey("Popup_Unlock_TileArt_Title")
                                       : design_data::TextKey("Popup_Unlock_Background_Title");
  showCloseButton = true;
}

// Only the name label and the button are made here, as the skin is not yet known; SetSkin supplies
// the text and the preview.
void PopupUnlockSkin::BuildContent(PopupFrame& frame) {
  name_ = frame.Body().AddChild<engine::Label>("txtName", "", 60);
  name_->SetAlignment({0.5f, 1});
  name_->SetSize({frame.BodySize().x, 100});
  name_->SetPosition({0, -20});
  name_->SetBold(true);
  name_->SetLanguage(frame.Language());
  name_->SetColor(Color::Rgb(110, 74, 44));
  // Goes through the same TapSkin as the list, which selects and saves an unlocked skin. Its
  // result is not used, so nothing further is shown.
  frame.AddButton(design_data::TextKey("UI_Common_Select"), ButtonTone::Primary, [this] {
    OnPopupClose();
    if (services_.player) TapSkin(kind_, id_, *services_.player);
  })->SetName("btnSelect");
}

// Needs the content built first, since it writes to name_. The id is stored before the checks, so
// the select button acts on it even if no table entry is found; TapSkin then answers Unknown.
void PopupUnlockSkin::SetSkin(int id) {
  id_ = id;
  if (!services_.player) return;
  const SpecSkin* skin = FindSkin(kind_, *services_.player, id);
  if (!skin) return;
  name_->SetText(Frame().Text(skin->localizeKey));
  // A repeated call replaces the earlier preview, so there is at most one current preview.
  if (preview_) preview_->Destroy();
  preview_ = Frame().Body().Attach(std::unique_ptr<engine::Node>(
      MakePreview(services_, kind_, *skin, kind_ == SkinKind::TileArt ? Vec2{600, 150} : Vec2{360, 500})));
  preview_->SetPosition({0, -60});
}

void PopupUnlockSkin::OnPopupOpen() {
  if (services_.sound) services_.sound->PlaySFX(E_SFX::sk_crt_common_popup_reward);
}

// Each factory holds its own copy of services and passes a copy to every popup it makes. The
// pointers inside are shared, so the player, atlas, sound and popup manager must outlive the
// popups. One class serves both kinds, told apart by the SkinKind given here.
void RegisterSkinPopups(PopupManager& popups, SkinServices services) {
  popups.SetTemplate(E_Popup::PopupSelectTileArt,
                     {[services] { return std::make_unique<PopupSelectSkin>(services, SkinKind::TileArt); },
                      PopupSelectSkin::kSize});
  popups.SetTemplate(E_Popup::PopupSelectBackground,
                     {[services] { return std::make_unique<PopupSelectSkin>(services, SkinKind::Background); },
                      PopupSelectSkin::kSize});
  popups.SetTemplate(E_Popup::PopupUnlockTileArt,
                     {[services] { return std::make_unique<PopupUnlockSkin>(services, SkinKind::TileArt); },
                      PopupUnlockSkin::kSize});
  popups.SetTemplate(E_Popup::PopupUnlockBackground,
                     {[services] { return std::make_unique<PopupUnlockSkin>(services, SkinKind::Background); },
                      PopupUnlockSkin::kSize});
}

}  // namespace croptangle::shell
