// The local store's sheet: a dimmed screen and a sheet sliding up from the bottom with the store's name, the
// product, its price, Buy and Cancel; after a refused payment, the reason and OK.
#include "shell/services/store_sheet.h"

#include "design_data/localizing_string_manager.h"
#include "design_data/text_key.h"
#include "engine/engine.h"
#include "engine/panel.h"
#include "shell/services/popup_frame.h"

namespace croptangle::shell {
namespace {

using engine::Color;
using engine::Vec2;

// Draws the local store's purchase dialog on a canvas of its own and reports the player's choice
// through a callback. Both forms, the product offer and the failure notice, start from MakeSheet,
// which removes any sheet still open, so at most one exists. Show keeps the callback until a
// button is pressed; the sheet is then dismissed before the callback runs. The canvas belongs to
// the scene tree, so a lifetime reference guards each later use of its pointer.
constexpr float kSheetWidth = 1080;
const Color kSheetInk = Color::Rgb(33, 33, 33);
const Color kSheetGrey = Color::Rgb(117, 117, 117);

// Swallows every touch outside the sheet, as a platform sheet does.
class SheetDim final : public engine::Node {
 public:
  SheetDim() : Node("StoreSheetDim") { SetRaycastTarget(true); }
  void Draw(engine::Renderer& r) override;
};

void SheetDim::Draw(engine::Renderer& r) {
  engine::PanelStyle dim;
  dim.fill = Color{0, 0, 0, 0.55f};
  dim.radius = 0;
  dim.shadow = Color::Clear();
  dim.gloss = 0;
  engine::DrawPanel(r, LocalRect(), dim);
}

// Labels are 960 wide, and their height follows the text size: the price of size 96 is 144 high,
// so from 330 it ends at 474, just above the kind at 480.
engine::Label* SheetLabel(engine::Node& parent, std::string name, std::string text, float y, float size,
                          const Color& color, bool bold = false) {
  auto* l = parent.AddChild<engine::Label>(std::move(name), std::move(text), size);
  l->SetAlignment({0.5f, 0});
  l->SetSize({kSheetWidth - 120, size * 1.5f});
  l->SetPosition({0, y});
  l->SetColor(color);
  l->SetBold(bold);
  l->SetShrinkToFit(true);
  return l;
}

// The button style supplies the base, and the store's own colours replace its fill so that the
// sheet looks unlike the game's popups.
engine::Button* SheetButton(engine::Node& parent, std::string name, std::string text, float y, bool primary) {
  engine::PanelStyle style = ButtonStyle(primary ? ButtonTone::Primary : ButtonTone::Neutral);
  if (primary) {
    style.fill = Color::Rgb(25, 118, 210);
    style.fillBottom = Color::Rgb(21, 101, 192);
  } else {
    style.fill = Color::Rgb(238, 238, 238);
    style.fillBottom = Color::Rgb(224, 224, 224);
  }
  style.radius = 60;
  auto* b = parent.AddChild<engine::Button>(std::move(name), style);
  b->SetAlignment({0.5f, 0});
  b->SetSize({kSheetWidth - 160, 130});
  b->SetPosition({0, y});
  engine::Label* label = b->SetLabel(std::move(text), 54);
  label->SetBold(true);
  // The neutral button is light grey, so its text is set to the dark ink; the primary one keeps
  // the label's default colour.
  if (!primary) label->SetColor(kSheetInk);
  return b;
}

}  // namespace

LocalStoreSheet::LocalStoreSheet(engine::Engine& engine, const design_data::LocalizingStringManager* texts)
    : engine_(engine), texts_(texts) {}

LocalStoreSheet::~LocalStoreSheet() {
  // The scene tree may be gone before this object, in which case the pointer must not be touched.
  if (root_ && rootLife_.Alive()) root_->Destroy();
}

std::string LocalStoreSheet::Text(std::string_view key) const {
  // Without a text table the key itself is shown.
  return texts_ ? texts_->GetLangValue(key) : std::string(key);
}

// Builds the empty sheet with handle, store name and note, and returns it for the caller to fill.
// The height is the part that will be visible, so the caller's content has to end above it.
engine::Node* LocalStoreSheet::MakeSheet(float height) {
  Dismiss();
  root_ = engine_.Root().AddChild<engine::Canvas>("LocalStoreSheet", kSortingOrder);
  root_->StretchToParent();
  rootLife_ = root_->Owner();
  auto* dim = root_->AddChild<SheetDim>();
  dim->StretchToParent();
  engine::PanelStyle style;
  style.fill = Color::Rgb(250, 250, 250);
  style.radius = 48;
  style.shadow = Color{0, 0, 0, 0.3f};
  style.gloss = 0;
  auto* sheet = root_->AddChild<engine::Panel>("StoreSheet", style);
  // Anchored at the bottom edge of the screen but hung by its own top edge, the sheet starts
  // entirely below the screen.
  sheet->SetAnchor({0.5f, 1});
  sheet->SetPivot({0.5f, 0});
  // The extra 60 stay below the screen after the slide and hide the lower rounded corners of
  // radius 48. With a height of 900 the panel is 960 high and 900 of it show.
  sheet->SetSize({kSheetWidth, height + 60});
  sheet->SetPosition({0, 0});
  // Moving up by the height brings the sheet into view in a quarter of a second.
  sheet->MoveTo({0, -height}, 0.25, engine::Ease::OutCubic);
  // The grab handle and the store's name with its badge, as a platform sheet heads itself.
  engine::PanelStyle handle;
  handle.fill = Color::Rgb(200, 200, 200);
  handle.radius = 6;
  handle.shadow = Color::Clear();
  handle.gloss = 0;
  auto* grip = sheet->AddChild<engine::Panel>("Handle", handle);
  grip->SetAlignment({0.5f, 0});
  grip->SetSize({120, 12});
  grip->SetPosition({0, 20});
  SheetLabel(*sheet, "txtStoreName", "\U0001F6CD " + Text(design_data::TextKey("Store_Sheet_Title")), 50, 52,
             kSheetInk, true);
  SheetLabel(*sheet, "txtStoreNote", Text(design_data::TextKey("Store_Sheet_Note")), 130, 38, kSheetGrey);
  return sheet;
}

// The product is only read during this call; the labels get copies of its texts. The lowest button
// ends at 830, inside the 900 shown.
void LocalStoreSheet::Show(const player::StoreProduct& product, std::function<void(bool buy)> answer) {
  engine::Node* sheet = MakeSheet(900);
  answer_ = std::move(answer);
  SheetLabel(*sheet, "txtProductTitle", product.localizedTitle, 240, 56, kSheetInk, true);
  SheetLabel(*sheet, "txtProductPrice", product.localizedPrice, 330, 96, kSheetInk, true);
  SheetLabel(*sheet, "txtProductKind",
             Text(product.consumable ? design_data::TextKey("Store_Sheet_Consumable")
                                     : design_data::TextKey("Store_Sheet_NonConsumable")),
             480, 38, kSheetGrey);
  auto respond = [this](bool buy) {
    // The callback is moved into a local first, because it may open another sheet and so store a
    // new answer_. Clearing the member at once keeps a second press from answering twice.
    std::function<void(bool)> answer = std::move(answer_);
    answer_ = {};
    // The old sheet goes before the answer is given; in the other order, a sheet opened by the
    // callback, such as the failure notice, would be removed here.
    Dismiss();
    if (answer) answer(buy);
  };
  SheetButton(*sheet, "btnStoreBuy", Text(design_data::TextKey("Store_Sheet_Buy")), 560, true)
      ->SetOnClick([respond] { respond(true); });
  SheetButton(*sheet, "btnStoreCancel", Text(design_data::TextKey("Store_Sheet_Cancel")), 700, false)
      ->SetOnClick([respond] { respond(false); });
}

// OK only closes this notice; no callback is involved, as the choice was already answered.
void LocalStoreSheet::ShowFailure(std::string_view reason) {
  engine::Node* sheet = MakeSheet(560);
  SheetLabel(*sheet, "txtStoreFailure", Text(design_data::TextKey("Popup_Shop_Purchase_Fail")), 240, 50, kSheetInk,
             true);
  SheetLabel(*sheet, "txtStoreReason", std::string(reason), 330, 40, kSheetGrey);
  SheetButton(*sheet, "btnStoreOk", Text(design_data::TextKey("UI_Common_OK")), 420, true)->SetOnClick([this] {
    Dismiss();
  });
}

void LocalStoreSheet::Dismiss() {
  // May be called with no sheet open, as MakeSheet does on first use; it then only resets the two
  // members.
  if (root_ && rootLife_.Alive()) root_->Destroy();
  root_ = nullptr;
  rootLife_ = {};
}

}  // namespace croptangle::shell
