// Layout rules of the meta game's popups, checked on their node trees: every text lies inside the popup body
// and stands out from what it is drawn on, and the pictures of a popup sit side by side, not on each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "meta_popups_fixture.h"

namespace croptangle::lobby {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using testing::Farm;

// The bounding box of a node's rectangle in design units.
Rect WorldBox(const engine::Node& node) {
  const Vec2 size = node.Size();
  const Vec2 corners[] = {node.LocalToWorld({0, 0}), node.LocalToWorld({size.x, 0}),
                          node.LocalToWorld({0, size.y}), node.LocalToWorld(size)};
  float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float kSlack = 0.5f;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.Right() <= outer.Right() + kSlack && inner.Bottom() <= outer.Bottom() + kSlack;
}

bool OverlapsVisibly(const Rect& a, const Rect& b) {
  const Rect both = engine::Intersect(a, b);
  return both.w > 0.5f && both.h > 0.5f;
}

// A text made only of pictures (emoji and symbols from U+2000 up) is a picture: it keeps its own colours.
bool IsPicture(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    if (code < 0x2000) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

float Luminance(const Color& c) {
  auto channel = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

// The contrast ratio of two colours (1: the same, 21: black on white); alpha is left out, so that a view
// dimmed on purpose is judged by its own colours.
float Contrast(const Color& a, const Color& b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The colours a label is drawn on: the face of its nearest solid panel, else the popup's own face.
std::vector<Color> Backdrop(const engine::Node& label, engine::Panel& framePanel) {
  for (const engine::Node* n = label.Parent(); n != nullptr; n = n->Parent()) {
    auto* panel = dynamic_cast<const engine::Panel*>(n);
    if (panel == nullptr) continue;
    engine::PanelStyle& style = const_cast<engine::Panel*>(panel)->Style();
    if (style.fill.a < 0.5f) continue;
    std::vector<Color> out{style.fill};
    if (style.fillBottom.a > 0) out.push_back(style.fillBottom);
    return out;
  }
  return {framePanel.Style().fill, framePanel.Style().fillBottom};
}

void CollectLabels(const engine::Node& node, std::vector<const engine::Label*>& out) {
  if (!node.ActiveSelf()) return;
  if (auto* label = dynamic_cast<const engine::Label*>(&node); label && !label->Text().empty())
    out.push_back(label);
  for (const auto& child : node.Children()) CollectLabels(*child, out);
}

// Every shown text of the body lies inside the body and has a contrast of at least 3 to what is behind it.
void ExpectReadableBody(shell::FramedPopup& popup, const std::string& what) {
  SCOPED_TRACE(what);
  shell::PopupFrame& frame = popup.Frame();
  auto* face = dynamic_cast<engine::Panel*>(frame.Find("Panel"));
  ASSERT_NE(face, nullptr);
  const Rect body = WorldBox(frame.Body());
  std::vector<const engine::Label*> labels;
  CollectLabels(frame.Body(), labels);
  ASSERT_FALSE(labels.empty());
  for (const engine::Label* label : labels) {
    const Rect box = WorldBox(*label);
    EXPECT_TRUE(Inside(box, body)) << label->Name() << " \"" << label->Text() << "\" at " << box.x << ","
                                   << box.y << " " << box.w << "x" << box.h << " leaves the body " << body.x
                                   << "," << body.y << " " << body.w << "x" << body.h;
    if (IsPicture(label->Text())) continue;
    for (const Color& back : Backdrop(*label, *face))
      EXPECT_GE(Contrast(label->WorldColor(), back), 3.0f) << label->Name() << " \"" << label->Text() << "\"";
  }
}

// The shown children of the body named in `names` lie inside it and on none of the others.
void ExpectApart(shell::FramedPopup& popup, const std::vector<std::string>& names, const std::string& what) {
  SCOPED_TRACE(what);
  const engine::Node& bodyNode = popup.Frame().Body();
  const Rect body = WorldBox(bodyNode);
  std::vector<const engine::Node*> shown;
  for (const std::string& name : names) {
    const engine::Node* node = bodyNode.Find(name);
    ASSERT_NE(node, nullptr) << name;
    if (!node->ActiveSelf()) continue;
    EXPECT_TRUE(Inside(WorldBox(*node), body)) << name << " leaves the body";
    shown.push_back(node);
  }
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(OverlapsVisibly(WorldBox(*shown[i]), WorldBox(*shown[j])))
          << shown[i]->Name() << " lies on " << shown[j]->Name();
}

class MetaPopupsLayoutTest : public testing::MetaPopupsFixture {
 protected:
  void Build(std::vector<design_data::SpecFarm> farmTable) { BuildPopups(std::move(farmTable), 5); }
};

TEST_F(MetaPopupsLayoutTest, CropCompleteShowsEachBoxLevelsBasketBetweenTheStarsAndTheText) {
  Make();
  Build({Farm(1, 1, 1, 5, "11", "1", 100)});
  const SpecStarBox box = testing::Box(1, 1, 1, 5, "10,20,30", "4,5,6,7");
  for (int level = 1; level <= 4; ++level) {
    auto* popup = popups.Open<PopupStarBoxCropComplete>(shell::E_Popup::PopupStarBoxCropComplete);
    ASSERT_NE(popup, nullptr);
    popup->SetData(box, level, 12345);
    const std::string what = "box level " + std::to_string(level);
    EXPECT_EQ(popup->ShownBasket(), level - 1);
    ExpectReadableBody(*popup, what);
    ExpectApart(*popup, {"StarPill", "Basket1", "Basket2", "Basket3", "Basket4", "Desc"}, what);
    CloseAll();
  }
}

TEST_F(MetaPopupsLayoutTest, PickGameCardsBasketAndCountStayApartThroughPicksAndTheReveal) {
  Make();
  Build({Farm(1, 2, 1, 5, "11", "1", 100)});
  design_data::SpecPickGame record;
  record.id = 1;
  // Every kind of reward, one without an amount and a long amount among them.
  record.rewardType = "1,2,3,4,5,7";
  record.rewardCount = "1234567,1,2,3,4,5";
  record.rewardRate = "1,1,1,1,1,1";
  auto* game = popups.Open<PopupPickGame>(shell::E_Popup::PopupPickGame);
  ASSERT_NE(game, nullptr);
  game->SetData(record, CropsType::Pumpkin, 4, 1, 1);
  std::vector<std::string> parts{"PickCountBadge", "Desc", "Basket"};
  for (int i = 0; i < PopupPickGame::kItemCount; ++i) {
    parts.push_back("Pick" + std::to_string(i));
    parts.push_back("Reward" + std::to_string(i));
  }
  ExpectReadableBody(*game, "face down");
  ExpectApart(*game, parts, "face down");
  for (int item : {5, 0, 3, 1}) game->TapItem(item);
  ExpectReadableBody(*game, "four picked");
  ExpectApart(*game, parts, "four picked");
  game->OnClickCollect();
  // The cards not picked show what they held, as readable as the picked ones.
  for (int i = 0; i < PopupPickGame::kItemCount; ++i) ASSERT_TRUE(game->RewardShown(i)) << i;
  ExpectReadableBody(*game, "revealed");
  ExpectApart(*game, parts, "revealed");
}

TEST_F(MetaPopupsLayoutTest, NewCropTextsStayInsideForEveryCrop) {
  Make();
  Build({Farm(1, 1, 1, 5, "11", "1", 100)});
  for (int t = 1; t < kCropsTypeCount; ++t) {
    auto* popup = popups.Open<PopupNewCrop>(shell::E_Popup::PopupNewCrop);
    ASSERT_NE(popup, nullptr);
    popup->SetCrop(CropsTypeFromInt(t));
    ExpectReadableBody(*popup, std::string(CropsTypeName(CropsTypeFromInt(t))));
    ExpectApart(*popup, {"CropName", "Desc"}, std::string(CropsTypeName(CropsTypeFromInt(t))));
    CloseAll();
  }
}

TEST_F(MetaPopupsLayoutTest, HarvestCropsFormACentredRowAboveTheCoins) {
  Make();
  // One farm per crop kind; clearing up to a farm's last level owns it and every farm before it.
  Build({Farm(1, 1, 1, 5, "11", "1", 100), Farm(2, 2, 6, 12, "21", "6", 150),
         Farm(3, 3, 13, 16, "31", "13", 10), Farm(4, 4, 17, 20, "41", "17", 10),
         Farm(5, 5, 21, 25, "51", "21", 10), Farm(6, 6, 26, 30, "61", "26", 1000000)});
  struct Case {
    int ownedUpTo;
    std::size_t crops;
  };
  for (const Case& c : {Case{5, 1}, Case{12, 2}, Case{30, 6}}) {
    const std::string what = std::to_string(c.crops) + " crops";
    SCOPED_TRACE(what);
    ClearUpTo(c.ownedUpTo);
    auto* popup = popups.Open<PopupInHarvest>(shell::E_Popup::PopupInHarvest);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->ShownCrops().size(), c.crops);
    ExpectReadableBody(*popup, what);
    std::vector<std::string> parts{"Desc", "CoinPill"};
    float sum = 0;
    for (CropsType t : popup->ShownCrops()) {
      parts.push_back("Crop" + std::string(CropsTypeName(t)));
      sum += WorldBox(*popup->Frame().Body().Find(parts.back())).Center().x;
    }
    ExpectApart(*popup, parts, what);
    EXPECT_NEAR(sum / static_cast<float>(c.crops), WorldBox(popup->Frame().Body()).Center().x, 0.5f);
    CloseAll();
  }
}

struct HarvestTutorialRunning final : LobbyTutorials {
  LobbyTutorialType CurrentTutorialType() const override {
    return LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON;
  }
  bool TutorialStart(LobbyTutorialType) override { return false; }
  void TutorialComplete(LobbyTutorialType) override {}
  void TutorialHide(LobbyTutorialType) override {}
};

TEST_F(MetaPopupsLayoutTest, HarvestTutorialFingerPointsAtTheCollectButton) {
  Make();
  ClearUpTo(5);
  Build({Farm(1, 1, 1, 5, "11", "1", 100)});
  HarvestTutorialRunning tutorial;
  context->tutorials = &tutorial;
  auto* popup = popups.Open<PopupInHarvest>(shell::E_Popup::PopupInHarvest);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->TutorialMode());
  const engine::Node* finger = popup->Frame().Find("TutorialFinger");
  ASSERT_NE(finger, nullptr);
  const Vec2 tip = finger->LocalToWorld({0, 0});
  EXPECT_TRUE(WorldBox(popup->CollectButton()).Contains(tip)) << tip.x << "," << tip.y;
  // Drawn after the buttons, so that the hand lies over the button it points at.
  EXPECT_EQ(finger->SiblingIndex(), static_cast<int>(popup->Frame().Children().size()) - 1);
  CloseAll();
  context->tutorials = nullptr;
}

}  // namespace
}  // namespace croptangle::lobby
