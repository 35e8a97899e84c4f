// The start-up screen: background, title, a tray of tiles that drop in one by one, and a loading bar.
#include "startup_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/base/task.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "engine/renderer.h"

namespace croptangle::app {

using namespace croptangle::engine;

namespace {

// One tile of the tray, drawn with the atlas's tile body.
class TileView : public Node {
 public:
  // The set name is copied into the node, but the atlas is only referenced and must outlive it. An
  // art of -1 is passed for the gold tile; the others are indexes below kArtCount.
  TileView(const TileAtlas& atlas, std::string set, int art)
      : Node("Tile"), atlas_(atlas), set_(std::move(set)), art_(art) {}
  void Draw(Renderer& r) override { atlas_.DrawTile(r, LocalRect(), set_, art_); }

 private:
  const TileAtlas& atlas_;
  std::string set_;
  int art_;
};

// A bar whose fill follows `progress` (0..1).
class LoadingBar : public Node {
 public:
  LoadingBar() : Node("LoadingBar") {}
  float progress = 0;
  void Draw(Renderer& r) override {
    Rect box = LocalRect();
    r.FillRoundedRect({box.x, box.y + 6, box.w, box.h}, box.h / 2, Color{0, 0, 0, 0.2f});
    r.FillRoundedRect(box, box.h / 2, Color::Rgb(255, 255, 255, 230));
    // The fill lies 8 units inside the box: a 760 by 64 bar leaves 744 by 48 at full progress. The
    // clamp keeps it within the box for a progress outside 0..1.
    Rect inner{box.x + 8, box.y + 8, (box.w - 16) * std::clamp(progress, 0.0f, 1.0f), box.h - 16};
    // Round ends of radius h/2 need a width of at least h, so a narrower fill is left out. With
    // 744 by 48 the fill shows from a progress of about 0.065, and by then the highlight, 20 units
    // narrower than the fill, has a positive width too.
    if (inner.w > inner.h) {
      r.FillRoundedRectGradient(inner, inner.h / 2, Color::Rgb(139, 209, 80), Color::Rgb(88, 170, 48));
      r.FillRoundedRect({inner.x + 10, inner.y + 5, inner.w - 20, inner.h * 0.3f}, inner.h * 0.15f,
                        Color{1, 1, 1, 0.35f});
    }
  }
};

// Any language other than Korean and Japanese gets the English text; LoadingText does the same.
const char* Tagline(TextLanguage lang) {
  switch (lang) {
    case TextLanguage::Korean:
      return "타일을 모아 농장을 키워요";
    case TextLanguage::Japanese:
      return "タイルをそろえて農場を育てよう";
    default:
      return "Match tiles, grow your farm";
  }
}

const char* LoadingText(TextLanguage lang) {
  switch (lang) {
    case TextLanguage::Korean:
      return "불러오는 중";
    case TextLanguage::Japanese:
      return "読み込み中";
    default:
      return "Loading";
  }
}

// The tile list and the text are taken by value because the coroutine goes on after Load has
// returned, when references to Load's locals would dangle. The nodes are references and must live
// as long as it runs. Its last loop has no exit, so it never finishes by itself.
Task Intro(Node& tray, std::vector<Node*> tiles, LoadingBar& bar, Label& loading, std::string base) {
  co_await Frames(1);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    Node* t = tiles[i];
    // The place set by Load is read as the resting place before the tile is lifted 260 units above
    // it. The tile becomes visible only once it is up there, so it never flashes in its slot.
    Vec2 rest = t->Position();
    t->SetPosition({rest.x, rest.y - 260});
    t->SetActive(true);
    t->MoveTo(rest, 0.35, Ease::OutBack);
    // Shorter than the 0.35 s drop, so several tiles are in the air at once. Seven tiles start
    // within about half a second, and the bar begins to fill while the last ones are still
    // landing.
    co_await Seconds(0.08);
  }
  (void)tray;
  for (int step = 0;; ++step) {
    // The bar counts frames, not loading work: at 0.012 a frame it is full after 84 frames, about
    // 1.4 s at 60 frames a second, and then stays full.
    bar.progress = std::min(1.0f, bar.progress + 0.012f);
    // The dots change every 20 frames: none for steps 0 to 19, one from 20, two from 40, three
    // from 60, and none again from 80.
    loading.SetText(base + std::string(static_cast<std::size_t>(step / 20 % 4), '.'));
    co_await NextFrame();
  }
}

}  // namespace

// Builds the whole screen under the root first and starts the animation and the music last, since
// Intro needs the finished nodes and their resting positions.
void StartupScene::Load(Engine& engine, Node& root) {
  const Vec2 design = engine.DesignSize();
  const TextLanguage lang = app_.Language();

  auto* bg = root.AddChild<BackgroundImage>(app_.Background("meadow"));
  bg->StretchToParent();

  // Title: a ribbon panel with the name in thick outlined letters.
  auto* ribbon = root.AddChild<Panel>("TitleRibbon");
  ribbon->SetSize({860, 300});
  ribbon->SetAnchor({0.5f, 0});
  ribbon->SetPosition({0, 420});
  PanelStyle rs;
  rs.fill = Color::Rgb(255, 244, 214, 235);
  rs.fillBottom = Color::Rgb(255, 226, 170, 235);
  rs.radius = 80;
  rs.border = Color::Rgb(255, 255, 255);
  rs.borderWidth = 10;
  rs.depth = 18;
  rs.depthColor = Color::Rgb(214, 150, 80);
  rs.shadowOffset = {0, 18};
  rs.shadowSpread = 24;
  ribbon->SetStyle(rs);

  auto* title = ribbon->AddChild<Label>("Title", "Croptangle", 150);
  title->SetSize({820, 200});
  title->SetPosition({0, -22});
  title->SetBold(true);
  title->SetColor(Color::Rgb(255, 183, 38));
  title->SetOutline(12, Color::Rgb(122, 72, 28));
  title->SetShrinkToFit(true);

  auto* tagline = ribbon->AddChild<Label>("Tagline", Tagline(lang), 50);
  tagline->SetLanguage(lang);
  tagline->SetSize({800, 70});
  tagline->SetPosition({0, 88});
  tagline->SetColor(Color::Rgb(110, 78, 44));
  tagline->SetBold(true);

  // Starts at a fifth of its size and grows to full size in half a second; OutBack overshoots a
  // little before it settles.
  ribbon->SetScale(0.2f);
  ribbon->ScaleTo({1, 1}, 0.5, Ease::OutBack);

  // The tray: seven slots of wood with the first tiles of the harvest set.
  const std::string setName = app_.Atlas().Sets().front().sourceName;
  auto* tray = root.AddChild<Panel>("Tray");
  tray->SetSize({1000, 190});
  tray->SetAnchor({0.5f, 0});
  tray->SetPosition({0, 1180});
  PanelStyle ts;
  ts.fill = Color::Rgb(176, 117, 66);
  ts.fillBottom = Color::Rgb(143, 90, 46);
  ts.radius = 44;
  ts.depth = 16;
  ts.depthColor = Color::Rgb(102, 62, 30);
  ts.border = Color::Rgb(214, 160, 100);
  ts.borderWidth = 6;
  ts.gloss = 0.12f;
  tray->SetStyle(ts);
  std::vector<Node*> tiles;
  // Centres run from 88 in steps of 137 to 910 across the 1000-unit tray, which leaves a gap of 11
  // between slots 126 wide.
  for (int i = 0; i < 7; ++i) {
    auto* slot = tray->AddChild<Panel>("Slot");
    PanelStyle ss;
    ss.fill = Color::Rgb(110, 70, 36, 150);
    ss.radius = 20;
    ss.shadow = Color::Clear();
    ss.gloss = 0;
    slot->SetStyle(ss);
    slot->SetSize({126, 140});
    slot->SetAnchor({0, 0.5f});
    slot->SetPosition({88 + i * 137.0f, -6});
    // The tile is a child of the tray, not of its slot, so Intro moves it in tray coordinates. It
    // rests 4 units higher than the slot.
    auto* tile = tray->AddChild<TileView>(app_.Atlas(), setName, (i * 3) % TileAtlas::kArtCount);
    tile->SetSize({126, 140});
    tile->SetAnchor({0, 0.5f});
    tile->SetPosition({88 + i * 137.0f, -10});
    // Hidden until Intro drops it; the tray starts out empty.
    tile->SetActive(false);
    tiles.push_back(tile);
  }

  // A little pile of tiles above the tray, as on a board.
  auto* board = root.AddChild<Node>("Board");
  board->SetSize({700, 330});
  board->SetAnchor({0.5f, 0});
  board->SetPosition({0, 830});
  // Tiles per row, from the bottom row up.
  const int rows[3] = {4, 3, 2};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < rows[row]; ++c) {
      auto* t =
          board->AddChild<TileView>(app_.Atlas(), setName, (row * 5 + c * 7 + 2) % TileAtlas::kArtCount);
      t->SetSize({140, 156});
      t->SetAnchor({0.5f, 1});
      t->SetPivot({0.5f, 1});
      // Centres each row and shifts it half a tile against the one below: four tiles stand at
      // -219, -73, 73 and 219, three at -146, 0 and 146. Rows rise by 92 while a tile is 156 high,
      // so they overlap.
      t->SetPosition({(c - (rows[row] - 1) / 2.0f) * 146.0f, -row * 92.0f});
    }
  }
  // One gold tile on top.
  auto* gold = board->AddChild<TileView>(app_.Atlas(), setName, -1);
  gold->SetSize({140, 156});
  gold->SetAnchor({0.5f, 1});
  gold->SetPivot({0.5f, 1});
  // One row above the three rows of the loop, centred over the pair below it.
  gold->SetPosition({0, -3 * 92.0f});

  auto* bar = root.AddChild<LoadingBar>();
  bar->SetSize({760, 64});
  bar->SetAnchor({0.5f, 0});
  // Measured up from the bottom of the design area although the anchor is the top edge; the text
  // below uses the same sum and stands 70 units higher.
  bar->SetPosition({0, design.y - 330});
  auto* loading = root.AddChild<Label>("Loading", LoadingText(lang), 46);
  loading->SetLanguage(lang);
  loading->SetSize({760, 70});
  loading->SetAnchor({0.5f, 0});
  loading->SetPosition({0, design.y - 400});
  loading->SetColor(Color::White());
  loading->SetBold(true);
  loading->SetOutline(5, Color::Rgb(60, 110, 40));

  // The macro must be a string literal, as it is joined to the "v" when compiled.
  auto* version = root.AddChild<Label>("Version", "v" CROPTANGLE_VERSION, 34);
  version->SetSize({300, 50});
  version->SetAnchor({1, 1});
  version->SetPivot({1, 1});
  version->SetPosition({-30, -24});
  version->SetAlign(TextAlign::Right);
  version->SetColor(Color::Rgb(255, 255, 255, 220));
  version->SetOutline(3, Color::Rgb(40, 80, 30, 200));

  // Started on the root, which holds every node that Intro refers to. The text goes in without
  // dots, as Intro appends them.
  root.StartCoroutine(Intro(*tray, tiles, *bar, *loading, LoadingText(lang)));
  engine.Audio().PlayMusic("kw_bgm");
}

}  // namespace croptangle::app
