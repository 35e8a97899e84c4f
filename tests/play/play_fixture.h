// The play tests' fixture: a headless engine stepping 1/60 s, a player record in memory, the popup manager
// with the shell's tray-full message and notice, a recording sound output and recording outlets, and the
// game screen of a level text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "engine/base/memory_preference_store.h"
#include "engine/engine.h"
#include "play/game_manager.h"
#include "play/play_popups.h"
#include "player/date_time.h"
#include "player/player_data_manager.h"
#include "player/player_design_data.h"
#include "shell/services/canvas_popup_layer.h"
#include "shell/services/popup_full_block_msg.h"
#include "shell/services/popup_notice.h"
#include "shell/services/sound_manager.h"

namespace croptangle::play::testing {

class RecordingSound : public shell::SoundOutput {
 public:
  std::optional<shell::AudioClip> LoadClip(const std::string& name, const std::filesystem::path&,
                                           bool) override {
    return shell::AudioClip{0, name};
  }
  void PlayMusic(const shell::AudioClip& clip, bool) override { music.push_back(clip.name); }
  void StopMusic() override {}
  void PauseMusic() override {}
  void ResumeMusic() override {}
  void SetMusicMuted(bool) override {}
  void PlayEffect(const shell::AudioClip& clip) override { effects.push_back(clip.name); }
  // Looks at effects alone, by exact clip name; music is not counted.
  int Count(const std::string& name) const {
    return static_cast<int>(std::count(effects.begin(), effects.end(), name));
  }
  std::vector<std::string> music, effects;
};

class RecordingServer : public PlayServerReports {
 public:
  // The order here differs from GameEnd's parameters: status stands before time, so the braces in
  // GameEnd reorder the values.
  struct End {
    int gid, star, status;
    double time;
  };
  void GameEnd(int gid, int star, double clearTime, int status, const server::NetPlayParam&) override {
    ends.push_back({gid, star, status, clearTime});
  }
  // The gid list grows with each call, but the tray is overwritten, so only the latest snapshot's
  // tray can be checked.
  void SnapShot(int gid, const server::NetPlayParam& param) override {
    snapshots.push_back(gid);
    lastSnapshotTray = param.stockList;
  }
  std::vector<End> ends;
  std::vector<int> snapshots;
  std::vector<int> lastSnapshotTray;
};

class RecordingAnalytics : public LoggingPlayAnalytics {
 public:
  void FunnelStep(std::string_view step) override { funnel.emplace_back(step); }
  void ItemConsumed(GameItemType type, int, int) override { consumed.push_back(type); }
  // A step that was never reported gives 0, so tests can also check that something did not happen.
  int Funnel(std::string_view step) const {
    return static_cast<int>(std::count(funnel.begin(), funnel.end(), step));
  }
  std::vector<std::string> funnel;
  std::vector<GameItemType> consumed;
};

class RecordingNavigation : public PlayNavigation {
 public:
  void LoadLobby() override { ++lobbyLoads; }
  // The shop closes at once: onClose runs before OpenShop returns, so the caller's follow-up work
  // happens in the same call. An empty onClose is allowed.
  void OpenShop(player::Purchase_Need_Place origin, std::function<void()> onClose) override {
    shops.push_back(origin);
    if (onClose) onClose();
  }
  void ShowLobbyCoinDisplay(bool show) override { coinDisplayShown = show; }
  void MissionEvent(player::MissionEvent event, int) override { missions.push_back(event); }
  int lobbyLoads = 0;
  bool coinDisplayShown = true;
  std::vector<player::Purchase_Need_Place> shops;
  std::vector<player::MissionEvent> missions;
};

inline engine::EngineConfig HeadlessConfig() {
  engine::EngineConfig c;
  c.headless = true;
  c.audio = false;
  // Layout is in design units; a small frame keeps the software drawing of every step cheap.
  c.windowWidth = 216;
  c.windowHeight = 384;
  return c;
}

class PlayFixture : public ::testing::Test {
 protected:
  PlayFixture()
      : engine_(HeadlessConfig()),
        sound_(soundOut_, switches_),
        popups_({engine_.GetScheduler(), engine_.GetTweens(), &sound_, nullptr},
                shell::MakeCanvasPopupLayerFactory(PopupParent(engine_))) {}

  // Popups draw on canvases of their own above the scene, as in the game.
  static engine::Node& PopupParent(engine::Engine& engine) {
    auto* parent = engine.Root().AddChild<engine::Node>("Popups");
    parent->StretchToParent();
    return *parent;
  }

  // The option manager, map manager and map selection are static and outlive the fixture object,
  // so they are cleared before a test as well as after it.
  void SetUp() override {
    design_data::OptionDataManager::Reset();
    design_data::MapDataManager::Reset();
    GameManager::ClearSelection();
    ASSERT_TRUE(engine_.Start().ok());
    // Each clip is named after its key, which lets a test count an effect by its key name. Ids
    // start at 1, apart from the 0 that LoadClip hands out.
    for (int i = 0; i < shell::kSfxCount; ++i) {
      auto key = static_cast<shell::E_SFX>(i);
      sound_.SetClip(key, shell::AudioClip{i + 1, std::string(shell::SoundKeyName(key))});
    }
    sound_.SetClip(shell::E_BGM::kw_in_amb, shell::AudioClip{100, "kw_in_amb"});
    popups_.SetTemplate(shell::E_Popup::PopupFullBlockMsg,
                        {[] { return std::make_unique<shell::PopupFullBlockMsg>(); }, {1080, 400}});
    popups_.SetTemplate(shell::E_Popup::PopupNotice,
                        {[] { return std::make_unique<shell::PopupNotice>(); }, {900, 560}});
    for (int level = 1; level <= 80; ++level) design_.SetLevel(level, 100);
    MakePlayer();
    // As the application does: an effect may start again after each frame.
    engine_.GetScheduler().EveryFrame([this](double) { sound_.EndFrame(); }, alive_.Ref(),
                                      engine::TimeKind::Unscaled);
  }

  // The game goes first, while the services it points at still exist, and one frame runs before
  // the popups are closed.
  void TearDown() override {
    game_.reset();
    Step();
    popups_.CloseAllPopup(true, false);
    design_data::OptionDataManager::Reset();
    design_data::MapDataManager::Reset();
    GameManager::ClearSelection();
  }

  // Builds the record over the fixture's store, clock and design data. An open game keeps a raw
  // pointer to the record, so call this again only before opening the next game.
  void MakePlayer() {
    player::PlayerDataManager::Services s;
    s.store = &store_;
    s.clock = &clock_;
    s.design = &design_;
    player_ = std::make_unique<player::PlayerDataManager>(s);
  }

  // Opens the game screen on `levelText` as level `gid` at `betting`.
  // `holdStartPopups`: as the game scene does while its switch still runs.
  GameManager_Normal& Open(const std::string& levelText, int gid = 20, int betting = 1, int rewardCoin = 100,
                           bool holdStartPopups = false) {
    puzzle::MapPacketData packet;
    packet.id = packet.gid = gid;
    packet.rewardCoin = rewardCoin;
    packet.maps = levelText;
    packet.exp = "0,0,0";
    // The selection is kept statically, which is how the packet reaches the game: OpenSelected
    // takes no map. A test may therefore select a map itself and call OpenSelected directly.
    GameManager::SelectMap(packet, betting);
    return OpenSelected(holdStartPopups);
  }

  GameManager_Normal& OpenSelected(bool holdStartPopups = false) {
    // Assigning the new game alone would build it while the old one was still alive on the same
    // root; the reset makes sure that the old one is gone first.
    game_.reset();
    // The scene root is made once per test and shared by the games opened after it.
    if (!root_) {
      root_ = engine_.Root().AddChild<engine::Node>("SceneRoot");
      root_->StretchToParent();
    }
    PlayServices s;
    s.engine = &engine_;
    s.popups = &popups_;
    s.sound = &sound_;
    s.player = player_.get();
    s.preferences = &store_;
    s.server = &server_;
    s.analytics = &analytics_;
    s.navigation = &navigation_;
    // Copied at each opening, so a test that wants real texts must set texts_ before it calls
    // Open.
    s.texts = texts_;
    game_ = std::make_unique<GameManager_Normal>(s, *root_, 1);
    // The hold has to be in place before Start; afterwards one frame runs, so the caller gets a
    // game that has been stepped once.
    if (holdStartPopups) game_->HoldStartPopups();
    game_->Start();
    Step();
    return *game_;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_.Step(engine::Engine::kFixedStep);
  }
  // Rounds to the nearest whole frame, so a product just under a whole number loses no frame: 0.3
  // s gives 18 frames.
  void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
  // A tap where a player would touch the tile.
  void TapTile(const puzzle::TilePos& pos) {
    auto at = game_->GetTileScreenPos(pos);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next statement.
    ASSERT_TRUE(at.has_value()) << "no view at floor " << pos.floor << " x " << pos.x;
    engine_.InjectTap(*at);
    Step();
  }
  void Press(std::string_view button) {
    // The cast gives null both when no popup is open and when the top one is not a play popup, so
    // one check covers both.
    auto* popup = dynamic_cast<PlayPopup*>(popups_.GetCurrentPopup());
    ASSERT_NE(popup, nullptr) << "no play popup on top";
    engine::Button* b = popup->FindButton(button);
    ASSERT_NE(b, nullptr) << button;
    // Half the button's size is its middle in local coordinates, which is then mapped to where the
    // tap is injected.
    engine_.InjectTap(b->LocalToWorld(b->Size() * 0.5f));
    Step();
  }
  shell::E_Popup Top() const { return popups_.GetCurrentPopupType(); }

  // Declaration order matters: sound_ and popups_ are built from members above them, and
  // destruction runs backwards, so alive_ and game_ go before the services and the engine goes
  // last.
  engine::Engine engine_;
  RecordingSound soundOut_;
  shell::PlainSoundSwitches switches_;
  shell::SoundManager sound_;
  shell::PopupManager popups_;
  engine::MemoryPreferenceStore store_;
  player::ManualPlayerClock clock_;
  player::TablePlayerDesignData design_;
  std::unique_ptr<player::PlayerDataManager> player_;
  RecordingServer server_;
  RecordingAnalytics analytics_;
  RecordingNavigation navigation_;
  engine::Node* root_ = nullptr;
  const design_data::LocalizingStringManager* texts_ = nullptr;  // null: keys are shown
  std::unique_ptr<GameManager_Normal> game_;
  // Bounds the per-frame callback that SetUp registers with a captured this; being declared last,
  // it ends before the members the callback uses.
  engine::Lifetime alive_;
};

// Six tiles side by side on one floor: three of group 1 (x 0, 2, 4) and three of group 2 (x 6, 8, 10).
inline const std::string kTwoSets = "1|-1|0,1|1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:6:0:2,1:8:0:2,1:10:0:2";
// Seven groups of three in a row: group g at x = 6(g-1), 6(g-1)+2, 6(g-1)+4.
inline std::string SevenGroups() {
  // Group 2 with k = 1 gives x = 6 + 2 = 8 and the entry "1:8:0:2"; the last of the 21 tiles
  // stands at x = 40.
  std::string tiles;
  for (int g = 1; g <= 7; ++g) {
    for (int k = 0; k < 3; ++k) {
      if (!tiles.empty()) tiles += ",";
      tiles += "1:" + std::to_string(6 * (g - 1) + 2 * k) + ":0:" + std::to_string(g);
    }
  }
  // The two lists in the header have one entry per group, as in kTwoSets, so they must change
  // together with the loop's bound.
  return "1|-1|0,1,2,3,4,5,6|1,1,1,1,1,1,1|" + tiles;
}

}  // namespace croptangle::play::testing
