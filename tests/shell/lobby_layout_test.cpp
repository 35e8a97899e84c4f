// The lobby as the game builds it, at the progress a player passes through: nothing a player reads on the
// map (a ball, its number and stars, a star box, a farm field) lies under the HUD, a button or badge over the
// map, the pin of another ball, or the crop badge of another ball.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "design_data/spec_data_json.h"
#include "lobby/level_ball.h"
#include "lobby/meta/ui_farm_field.h"
#include "lobby/meta/ui_star_box.h"
#include "lobby/world_map.h"
#include "support/headless_app.h"

namespace croptangle::shell {
namespace {

struct Box {
  std::string name;
  float x0, y0, x1, y1;
};

Box BoxOf(const engine::Node& n, std::string name) {
  const engine::Vec2 a = n.LocalToWorld({0, 0}), b = n.LocalToWorld(n.Size());
  return {std::move(name), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Overlap(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool Shown(const engine::Node& n) {
  return n.ActiveInHierarchy() && n.Size().x > 0 && n.Size().y > 0;
}

lobby::WorldMap* FindMap(const engine::Node& n) {
  for (const auto& c : n.Children()) {
    if (auto* m = dynamic_cast<lobby::WorldMap*>(c.get())) return m;
    if (auto* m = FindMap(*c)) return m;
  }
  return nullptr;
}

class LobbyLayoutTest : public testing::HeadlessAppTest, public ::testing::WithParamInterface<int> {
 protected:
  // The record of a player who cleared levels 1..n with three stars each and collected what lay on the way
  // (the star pass tiers reached, the star boxes behind), standing in the area of the next level.
  void Progress(int n) {
    auto spec = design_data::ReadSpecDataFile(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json");
    ASSERT_TRUE(spec.ok());
    player::PlayerDataManager& p = session->Player();
    // Written into the record as a saved game holds it (clearing through the game would make the lobby play
    // the last clear's result sequence).
    player::UserData& data = p.MutableData();
    for (int level = 1; level <= n; ++level) {
      data.stageData.clearStarInfo.Set(level, 3);
      data.stageData.clearedLevelPlayCount.Set(level, 1);
    }
    data.commonData.star = 3 * n;
    p.SetMaxStage(n);
    for (const auto& tier : spec.value().specStarPass)
      if (tier.goalAmount <= p.GetStarAmount()) p.SaveGetStarPassReward(tier.id);
    for (const auto& box : spec.value().SpecStarBoxes) {
      if (box.endLevel > n) continue;
      p.SaveGetStarBoxHarvestdHistory(box.id);
      p.SavePickGameRewardHistory(box.id);
    }
    p.ChangeCurrentWorldMapID(std::min(n, 199) / 60 + 1);
    ASSERT_TRUE(p.SaveData());  // the start-up reads the record from the store
  }
};

// The map's parts a player reads, clipped to the map's view (what the player sees of them); `owner` is the
// level of the ball a part belongs to (0 for star boxes and fields).
struct Part {
  Box box;
  int owner;
};

TEST_P(LobbyLayoutTest, NoBallNumberOrStarIsCoveredByTheHudOrThePin) {
  const int cleared = GetParam();
  Progress(cleared);
  session->sceneOverride = E_SCENE::Lobby;  // a player with nothing cleared would go into level 1
  app->StartFirstLoad(*session);
  ASSERT_TRUE(ReachScene(E_SCENE::Lobby));
  Frames(90);
  // The offers that open with the lobby are closed as a player would, by the back key.
  for (int i = 0; i < 3 && app->Get().popups.GetOpendPopupCount() > 0; ++i) {
    engine::InputEvent back;
    back.type = engine::InputEvent::Type::KeyDown;
    back.key = SDLK_ESCAPE;
    engine->InjectEvent(back);
    Frames(60);
  }
  ASSERT_EQ(app->Get().popups.GetOpendPopupCount(), 0);
  lobby::WorldMap* map = FindMap(engine->Root());
  ASSERT_NE(map, nullptr);
  lobby::WorldMapArea* area = map->CurrentWorldMapArea();
  ASSERT_NE(area, nullptr);

  // What lies over the map: the scene's views beside the map (the game's round buttons, the offer's gift)
  // and every view of the map's HUD groups.
  std::vector<Box> over;
  for (const auto& c : app->SceneRoot()->Children())
    if (c.get() != map && Shown(*c)) over.push_back(BoxOf(*c, c->Name()));
  for (engine::Node* group : {&map->TopUI(), &map->CoinUI(), &map->BottomUI()})
    for (const auto& c : group->Children())
      if (Shown(*c)) over.push_back(BoxOf(*c, c->Name()));
  ASSERT_GE(over.size(), 8u) << "counters, gauge, ribbon, round buttons, Play and Harvest";

  const Box view = BoxOf(map->Scroller().ScrollRect(), "view");
  std::vector<Part> parts;
  auto add = [&](const engine::Node& n, std::string name, int owner) {
    Box b = BoxOf(n, std::move(name));
    b.x0 = std::max(b.x0, view.x0);
    b.x1 = std::min(b.x1, view.x1);
    b.y0 = std::max(b.y0, view.y0);
    b.y1 = std::min(b.y1, view.y1);
    if (b.x0 < b.x1 && b.y0 < b.y1) parts.push_back({b, owner});
  };
  // The marks on the map: each ball's crop badges, the pin, the next-area button.
  std::vector<Part> marks;
  for (const auto& c : area->Track().Children()) {
    if (!c->ActiveInHierarchy()) continue;
    if (const auto* ball = dynamic_cast<const lobby::LevelBall*>(c.get())) {
      const int level = ball->Level();
      const std::string n = std::to_string(level);
      add(*ball, "ball " + n, level);
      add(*ball->txtLevel, "number " + n, level);
      for (const auto* star : ball->goStarIcons)
        if (star->ActiveInHierarchy()) add(*star, "a star of " + n, level);
      for (const auto* crop : ball->iconCrops)
        if (crop->ActiveInHierarchy()) marks.push_back({BoxOf(*crop, "the crop badge of " + n), level});
    } else if (dynamic_cast<const lobby::UIStarBox*>(c.get()) && Shown(*c)) {
      add(*c, "the star box", 0);
    } else if (dynamic_cast<const lobby::UIFarmField*>(c.get()) && Shown(*c)) {
      add(*c, "a field", 0);
    }
  }
  const lobby::LevelBallCursor& pin = area->Cursor();
  ASSERT_TRUE(pin.ActiveInHierarchy());
  const auto* marked = dynamic_cast<const lobby::LevelBall*>(pin.CurrentTransform());
  marks.push_back({BoxOf(pin, "the pin"), marked ? marked->Level() : -1});
  if (area->NextWorldButton().ActiveInHierarchy()) marks.push_back({BoxOf(area->NextWorldButton(), "Next Area"), -1});

  int balls = 0;
  for (const Part& part : parts) {
    if (part.box.name.rfind("ball ", 0) == 0) ++balls;
    for (const Box& o : over) EXPECT_FALSE(Overlap(part.box, o)) << part.box.name << " under " << o.name;
    if (part.owner == 0) continue;  // star boxes and fields keep clear of the HUD; the marks are a ball's
    for (const Part& m : marks) {
      if (m.owner == part.owner) continue;  // a ball's own badge and its pin
      // Badges sit at a ball's rim: they may touch a neighbour's ball, not its number or stars.
      if (part.box.name.rfind("ball ", 0) == 0 && m.box.name != "the pin") continue;
      EXPECT_FALSE(Overlap(part.box, m.box)) << part.box.name << " under " << m.box.name;
    }
  }
  EXPECT_GE(balls, 3) << "the map shows the balls around the next level";
}

INSTANTIATE_TEST_SUITE_P(AtProgress, LobbyLayoutTest, ::testing::Values(0, 1, 5, 12, 30, 60, 119, 200),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Cleared" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace croptangle::shell
