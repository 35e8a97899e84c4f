// The autoplay bot on the built-in levels: it plays levels 1 to 5 through the screen (taps at the tiles'
// screen positions, the tutorials' windows and the popups' buttons), the record shows them cleared with their
// stars, and each finished level gives one JSON line with the purse after the level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "design_data/spec_data_json.h"
#include "play/autoplay_bot.h"
#include "play_fixture.h"
#include "player/player_outlets.h"

namespace croptangle::play::testing {
namespace {

class SceneSwitches : public player::LoggingPlayerScreens {
 public:
  void SelectMap(int gid, int bettingLevel) override {
    if (auto row = design_data::MapDataManager::GetMapData(gid)) GameManager::SelectMap(*row, bettingLevel);
  }
  void LoadGameScene() override { gameRequested = true; }
  bool gameRequested = false;
};

class AutoplayTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    const char* source = std::getenv("CROPTANGLE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto spec = design_data::ReadSpecDataFile(std::filesystem::path(source) / "assets" / "spec_data.json");
    ASSERT_TRUE(spec.ok()) << spec.error();
    design_data::OptionDataManager::InitOption(spec.value().specOption);
    design_data::MapDataManager::InitMapDataList(spec.value().specMap);
    design_.SetOptions(spec.value().specOption);
    for (const auto& row : spec.value().specMap) design_.SetLevel(row.gid, row.rewardCoin);
    player::PlayerDataManager::Services s;
    s.store = &store_;
    s.clock = &clock_;
    s.design = &design_;
    s.screens = &switches_;
    player_ = std::make_unique<player::PlayerDataManager>(s);
    player_->SetFirstOwnData();
  }
  SceneSwitches switches_;
};

TEST_F(AutoplayTest, ClearsTheFirstFiveLevelsThroughTheScreen) {
  std::vector<std::string> lines;
  bool finished = false;
  AutoplayBot::Seams seams;
  seams.startLevel = [this](int level) { return player_->StartStage(level, 1); };
  seams.output = [&](const std::string& line) { lines.push_back(line); };
  seams.finished = [&] { finished = true; };
  const int startCoins = player_->GetCoinAmount();
  ASSERT_TRUE(player_->StartStage(1, 1));
  AutoplayBot bot(engine_, popups_, *player_, AutoplayConfig{5, {}, 0}, seams);
  for (int frame = 0; frame < 5 * 150 * 60 && !finished; ++frame) {
    Step();
    // Scene switches happen between frames, as the scene switcher does them.
    if (navigation_.lobbyLoads > 0) {
      navigation_.lobbyLoads = 0;
      game_.reset();
      popups_.CloseAllPopup(true, false);
    }
    if (switches_.gameRequested) {
      switches_.gameRequested = false;
      OpenSelected();
    }
  }
  ASSERT_TRUE(finished) << lines.size() << " levels finished";
  ASSERT_EQ(lines.size(), 5u);
  const std::regex shape(
      R"(\{"level":(\d+),"result":"clear","stars":([1-3]),"reward":(\d+),"coin":(\d+),"gameSeconds":([0-9.]+)\})");
  int coinBefore = startCoins;
  double secondsBefore = 0;
  for (int level = 1; level <= 5; ++level) {
    std::smatch m;
    const std::string& line = lines[static_cast<std::size_t>(level - 1)];
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    EXPECT_EQ(std::stoi(m[1]), level);
    EXPECT_EQ(player_->GetClearStar(level), std::stoi(m[2])) << line;
    const int reward = std::stoi(m[3]), coin = std::stoi(m[4]);
    EXPECT_GT(reward, 0);
    // Between two lines: the entry (free with a ticket) was charged and the reward paid.
    const int entry = design_.GetLevelRewardCoin(level).value_or(0);
    EXPECT_TRUE(coin - coinBefore == reward || coin - coinBefore == reward - entry)
        << line << " after " << coinBefore;
    coinBefore = coin;
    const double seconds = std::stod(m[5]);
    EXPECT_GT(seconds, secondsBefore) << "the engine clock since the start: " << line;
    secondsBefore = seconds;
  }
  EXPECT_EQ(player_->GetMaxStage(), 5);
  EXPECT_EQ(coinBefore, player_->GetCoinAmount()) << "the purse after the last level";
}

}  // namespace
}  // namespace croptangle::play::testing
