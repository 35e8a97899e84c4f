// Headless drawing: shapes, layers, clipping and capture land on the expected pixels; text renders in every
// language and is not rendered again on idle frames; the tile atlas and background recipes.
#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstring>

#include <string>

#include "engine/background_painter.h"
#include "engine/image.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "engine/renderer.h"
#include "engine/tile_atlas.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

// Draws one filled rectangle of its size in `fill`.
class Box : public Node {
 public:
  // A radius of 0 and a single fill give plain pixels, so a test can work out the expected colour
  // from the fill and the inherited colour alone.
  explicit Box(Color fill) : Node("Box"), fill_(fill) {}
  void Draw(Renderer& r) override { r.FillRoundedRect(LocalRect(), 0, fill_); }

 private:
  Color fill_;
};

class RenderTest : public EngineTest {};

TEST_F(RenderTest, HeadlessFrameIsTheWindowSizeAndShowsShapesWhereTheyAre) {
  SurfacePtr frame = engine->ReadFrame();
  ASSERT_TRUE(frame);
  // The frame is in pixels, while nodes and PixelAt use stage units: (750, 750) below would lie
  // outside a 540-pixel width. At 1080 x 1920 units a unit is half a pixel, so that point is pixel
  // (375, 375).
  EXPECT_EQ(frame->w, 540);
  EXPECT_EQ(frame->h, 960);
  Place<Box>(engine->Root(), {100, 100}, {400, 200}, Color::Rgb(255, 0, 0));
  auto* disc = Place<Node>(engine->Root(), {600, 600}, {300, 300});
  struct Disc : Node {
    // The centre is local to the node, so on the stage it is (600 + 150, 600 + 150) = (750, 750).
    // The corner sample at (610, 610) is about 198 units from it, beyond the radius of 150.
    void Draw(Renderer& r) override { r.FillCircle({150, 150}, 150, Color::Rgb(0, 0, 255)); }
  };
  auto* d = disc->AddChild<Disc>();
  d->SetAlignment({0, 0});
  d->SetSize({300, 300});
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(300, 200), 255, 0, 0));
  EXPECT_TRUE(Near(PixelAt(90, 200), 0, 0, 0)) << "left of the box";
  EXPECT_TRUE(Near(PixelAt(750, 750), 0, 0, 255)) << "disc centre";
  EXPECT_TRUE(Near(PixelAt(610, 610), 0, 0, 0)) << "corner outside the disc";
}

TEST_F(RenderTest, ColourAndAlphaAreInheritedByChildren) {
  auto* parent = Place<Node>(engine->Root(), {0, 0}, {400, 400});
  parent->SetColor({1, 1, 1, 0.5f});
  Place<Box>(*parent, {0, 0}, {400, 400}, Color::White());
  Frames(1);
  SDL_Color c = PixelAt(200, 200);
  EXPECT_NEAR(c.r, 128, 3);  // half white over black
  // The box is white, so multiplying by the parent's colour leaves exactly the parent's green.
  parent->SetColor({0, 1, 0, 1});
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(200, 200), 0, 255, 0));
}

TEST_F(RenderTest, HigherCanvasDrawsOverLowerWhateverTheTreeOrder) {
  // Added first but with the higher order. Drawn in tree order, the red canvas added after it
  // would cover the green one.
  auto* top = engine->Root().AddChild<Canvas>("Top", 10);
  top->StretchToParent();
  auto* bottom = engine->Root().AddChild<Canvas>("Bottom", 2);
  bottom->StretchToParent();
  Place<Box>(*top, {0, 0}, {500, 500}, Color::Rgb(0, 255, 0));
  Place<Box>(*bottom, {0, 0}, {500, 500}, Color::Rgb(255, 0, 0));
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(250, 250), 0, 255, 0));
  // 1 is below the other canvas's 2, so the order must flip on the next frame without the tree
  // changing.
  top->SetSortingOrder(1);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(250, 250), 255, 0, 0));
}

TEST_F(RenderTest, ClippingKeepsChildrenInsideTheirParent) {
  auto* clip = Place<Node>(engine->Root(), {100, 100}, {200, 200});
  clip->SetClipChildren(true);
  // Unclipped, this box would reach (900, 900); the clip ends at (300, 300). The sample at (400,
  // 200) is therefore inside the box but outside the clip, and must stay black.
  Place<Box>(*clip, {0, 0}, {800, 800}, Color::Rgb(255, 255, 0));
  Place<Box>(engine->Root(), {600, 100}, {100, 100}, Color::Rgb(0, 255, 255));  // drawn after the clip ends
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(200, 200), 255, 255, 0));
  EXPECT_TRUE(Near(PixelAt(400, 200), 0, 0, 0));
  EXPECT_TRUE(Near(PixelAt(650, 150), 0, 255, 255));
}

TEST_F(RenderTest, CaptureScreenHoldsTheCurrentStage) {
  Place<Box>(engine->Root(), {0, 0}, {540, 960}, Color::Rgb(200, 40, 40));
  Frames(1);
  TexturePtr shot = engine->CaptureScreen();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 540);
  EXPECT_EQ(shot->Height(), 960);
  // Show the capture over a different scene: the old picture is what shows.
  auto* cover = engine->Root().AddChild<Canvas>("Cover", 100);
  cover->StretchToParent();
  // The capture is 540 x 960 pixels and is stretched over the full 1080 x 1920 units, so a point
  // of the stage shows at the same place in the picture.
  auto* image = Place<Image>(*cover, {0, 0}, {1080, 1920}, "Shot", Sprite{shot, {}});
  // Hides the red box, relying on it being the root's first child, placed before the cover.
  engine->Root().Children().front()->SetActive(false);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(100, 100), 200, 40, 40));
  // With the capture invisible the same point turns black, which proves that the red came from the
  // picture and not from a box still being drawn.
  image->SetAlpha(0);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(100, 100), 0, 0, 0));
}

// The picture of the screen (the dissolve's) is recorded when it is taken and drawn into only when a drawn
// frame shows it, headless as in a window. Shown later, it is the same picture, pixel for pixel, as one of
// the same moment shown at once, whatever changed meanwhile: a view recoloured or hidden, a texture it shows
// drawn again in place.
TEST_F(RenderTest, ACaptureIsDrawnOnlyOnceShownAndShowsTheStageItWasTakenOf) {
  for (const bool deferred : {true, false}) {
    SCOPED_TRACE(deferred ? "frames drawn when read (headless)" : "frames drawn at their end (a window)");
    // Restarts the engine for each mode so that nodes and textures of the first pass do not leak
    // into the second. Pointers and references into the engine must be fetched again after this,
    // as the lines below do.
    TearDown();
    SetUp();
    SdlRenderer& r = engine->GetBackend().GetRenderer();
    r.SetDeferFrames(deferred);
    auto* stage = engine->Root().AddChild<Canvas>("Stage", 1);
    stage->StretchToParent();
    auto* box = Place<Box>(*stage, {100, 100}, {500, 400}, Color::Rgb(200, 40, 40));
    Place<Panel>(*stage, {300, 700}, {600, 500}, "Panel", PanelStyle{});
    TexturePtr video = r.CreateTarget(64, 64);
    ASSERT_TRUE(video);
    // Redraws the same texture in place. The sprites that show it keep their pointer, so a capture
    // holding only a reference to the texture would pick up the new colour.
    auto paint = [&](const Color& c) {
      r.PushTarget(video, 1);
      r.Clear(c);
      r.PopTarget();
    };
    paint(Color::Rgb(40, 40, 220));
    Place<Image>(*stage, {200, 1300}, {400, 400}, "Video", Sprite{video, {}});
    Frames(3);  // the panel's pictures are painted once it is at rest

    // Reset after the scene has settled and right before the captures, so the count below covers
    // nothing but taking them.
    r.ResetStats();
    // Two pictures of the same moment: `now` is shown at once as the reference, `later` only after
    // the scene has changed.
    TexturePtr now = engine->CaptureScreen(), later = engine->CaptureScreen();
    ASSERT_TRUE(now && later);
    EXPECT_EQ(r.DrawCalls(), 0) << "taking a picture only records it";
    stage->SetActive(false);  // (the picture is not quite opaque at its edges)
    auto* cover = engine->Root().AddChild<Canvas>("Cover", 100);
    cover->StretchToParent();
    auto* shot = Place<Image>(*cover, {0, 0}, {1080, 1920}, "Shot", Sprite{now, {}});
    Frames(1);
    SurfacePtr shownAtOnce = engine->ReadFrame();
    EXPECT_TRUE(Near(PixelAt(300, 300), 200, 40, 40));
    EXPECT_TRUE(Near(PixelAt(400, 1500), 40, 40, 220));

    // The order of the following steps matters. The shot is hidden, box and texture are changed,
    // and the stage is shown for two frames so that the new look is really drawn. Then the stage
    // is hidden again and `later` is shown alone, under the same conditions as `now` was.
    shot->SetActive(false);
    box->SetColor({0, 1, 0, 1});
    paint(Color::Rgb(40, 220, 40));
    stage->SetActive(true);
    Frames(2);
    stage->SetActive(false);
    shot->SetSprite(Sprite{later, {}});
    shot->SetActive(true);
    Frames(1);
    SurfacePtr shownLater = engine->ReadFrame();
    // Equal byte counts must be established first, as memcmp reads that many bytes from both
    // surfaces.
    ASSERT_EQ(shownLater->h * shownLater->pitch, shownAtOnce->h * shownAtOnce->pitch);
    EXPECT_EQ(std::memcmp(shownLater->pixels, shownAtOnce->pixels,
                          static_cast<std::size_t>(shownLater->h * shownLater->pitch)),
              0)
        << "the picture shown later is not the stage when it was taken";
  }
}

TEST_F(RenderTest, PanelGradientRunsFromTopToBottom) {
  PanelStyle s;
  // Corners, shadow and gloss are switched off below, so the gradient alone decides the pixels.
  // Ten units into 1000 is about 1% of the way, which leaves the end colour near 252 and the other
  // near 3, within the limits of 240 and 20.
  s.fill = Color::Rgb(255, 0, 0);
  s.fillBottom = Color::Rgb(0, 0, 255);
  s.radius = 0;
  s.shadow = Color::Clear();
  s.gloss = 0;
  Place<Panel>(engine->Root(), {0, 0}, {1000, 1000}, "P", s);
  Frames(1);
  SDL_Color top = PixelAt(500, 10), bottom = PixelAt(500, 990);
  EXPECT_GT(top.r, 240);
  EXPECT_LT(top.b, 20);
  EXPECT_GT(bottom.b, 240);
  EXPECT_LT(bottom.r, 20);
}

// Counts pixels more than half opaque by the alpha byte at offset 3, so faint antialiased edges do
// not count as text.
int OpaquePixels(SDL_Surface* s) {
  int n = 0;
  for (int y = 0; y < s->h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) n += row[x * 4 + 3] > 128;
  }
  return n;
}

TEST_F(RenderTest, TextRendersInEveryLanguage) {
  ASSERT_TRUE(engine->Fonts().Loaded()) << "fonts-noto-cjk must be installed";
  struct Case {
    TextLanguage lang;
    const char* text;
  };
  for (Case c : {Case{TextLanguage::Korean, "농장 수확"}, Case{TextLanguage::English, "Harvest"},
                 Case{TextLanguage::Japanese, "収穫のじかん"}}) {
    TextOptions o;
    o.language = c.lang;
    o.pixelSize = 40;
    RenderedText t = engine->Text().Render(c.text, o);
    ASSERT_TRUE(t.surface) << c.text;
    EXPECT_GT(OpaquePixels(t.surface.get()), 100) << c.text;
    // Real glyphs, not missing-glyph boxes: a box-only render would be the same for every character.
    RenderedText other = engine->Text().Render(std::string(c.text) + c.text, o);
    // The text written twice should be about twice as wide; 1.8 leaves room for margins counted
    // once. A render 100 pixels wide needs more than 180 here.
    EXPECT_GT(other.surface->w, t.surface->w * 1.8) << c.text;
  }
}

TEST_F(RenderTest, TextWrapsAndKeepsEmojiInColour) {
  TextOptions o;
  o.pixelSize = 40;
  // Five words at 40 pixels do not fit in 200, so at least three lines are expected. Setting the
  // width to 0 further down turns wrapping off.
  o.wrapWidth = 200;
  RenderedText t = engine->Text().Render("one two three four five", o);
  ASSERT_TRUE(t.surface);
  EXPECT_GE(t.lines, 3);
  EXPECT_LE(t.surface->w, 200);
  o.wrapWidth = 0;
  RenderedText e = engine->Text().Render("🍎", o);
  ASSERT_TRUE(e.surface) << "the emoji font (fonts-noto-color-emoji) is needed";
  // An apple is red: the emoji run came from the colour font, not from white text glyphs.
  int red = 0;
  for (int y = 0; y < e.surface->h; ++y) {
    auto* row = static_cast<std::uint8_t*>(e.surface->pixels) + y * e.surface->pitch;
    for (int x = 0; x < e.surface->w; ++x)
      red += row[x * 4 + 3] > 200 && row[x * 4] > 180 && row[x * 4 + 1] < 90;
  }
  // White glyphs cannot pass the count above: their green is 255, while a counted pixel needs
  // green below 90 along with strong red and alpha.
  EXPECT_GT(red, 50);
}

TEST_F(RenderTest, IdleFramesDoNotRenderTextAgain) {
  auto* label = Place<Label>(engine->Root(), {100, 100}, {800, 120}, "L", "Coins 120", 60.0f);
  Frames(1);
  // Read after the first frame, so the label's first render is already in it and any rise comes
  // from the frames that follow.
  std::int64_t after = engine->Text().RenderCount();
  EXPECT_GT(label->TextSize().x, 0);
  Frames(10);
  EXPECT_EQ(engine->Text().RenderCount(), after);
  label->SetText("Coins 125");
  // Three frames but one render expected: the changed text is rendered once and then reused.
  Frames(3);
  EXPECT_EQ(engine->Text().RenderCount(), after + 1);
  label->SetText("Coins 125");  // the same text again changes nothing
  Frames(1);
  EXPECT_EQ(engine->Text().RenderCount(), after + 1);
}

TEST_F(RenderTest, AQuotaSpreadsNewLabelsOverFrames) {
  auto* first = Place<Label>(engine->Root(), {100, 100}, {800, 120}, "A", "Coins 120", 60.0f);
  Frames(1);
  ASSERT_GT(first->TextSize().x, 0);
  // At most two texts are rendered in a frame from here on. `first` was rendered before the limit,
  // so it already has a picture when its text changes.
  engine->SetTextRenderQuota(2);
  std::vector<Label*> added;
  for (int i = 0; i < 5; ++i) {
    added.push_back(
        Place<Label>(engine->Root(), {100, 240.0f + 130 * i}, {800, 120}, "L", "Level " + std::to_string(i), 60.0f));
  }
  // Makes six texts due in all: this change and the five new labels. At two a frame they need
  // three frames.
  first->SetText("Coins 125");
  const std::int64_t before = engine->Text().RenderCount();
  // A label without a rendered text still reports zero width, so a positive TextSize marks the
  // ones that have had their turn.
  auto rendered = [&] {
    return static_cast<int>(std::count_if(added.begin(), added.end(), [](Label* l) { return l->TextSize().x > 0; }));
  };
  Frames(1);
  EXPECT_EQ(engine->Text().RenderCount(), before + 2);
  EXPECT_EQ(rendered(), 1) << "the changed label drew first and took the other text of the frame";
  EXPECT_GT(first->TextSize().x, 0);
  Frames(2);
  // 2 from the first frame and 2 from each of the next two make 6, so nothing is rendered twice or
  // left waiting.
  EXPECT_EQ(engine->Text().RenderCount(), before + 6);
  EXPECT_EQ(rendered(), 5);
  engine->SetTextRenderQuota(0);
  first->SetText("Coins 130");
  // Each text must really change, as setting an equal one causes no render. Five labels and
  // `first` add 6 to the earlier 6, giving 12 in one frame.
  for (Label* l : added) l->SetText(l->Text() + "!");
  Frames(1);
  EXPECT_EQ(engine->Text().RenderCount(), before + 12) << "without a quota every text is rendered at once";
}

TEST(RichTextTest, ColourTagsBecomeSpans) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // Covers nesting, where closing the inner tag starts a new piece for the rest of the outer one,
  // and text that merely looks like markup: a tag with an unknown colour and a lone "<" stay in
  // the output unchanged.
  for (const Case& c :
       {Case{"plain", {"plain"}}, Case{"get <color=#FF0000>3</color> stars", {"get ", "3", " stars"}},
        Case{"<color=red>a<color=#00FF00>b</color>c</color>", {"a", "b", "c"}},
        Case{"<color=nope>x</color>", {"<color=nope>x</color>"}}, Case{"a < b", {"a < b"}}}) {
    std::vector<TextSpan> spans = ParseRichText(c.text);
    std::vector<std::string> pieces;
    for (auto& s : spans) pieces.push_back(s.text);
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
  auto spans = ParseRichText("x<color=#00FF0080>y</color>");
  ASSERT_EQ(spans.size(), 2u);
  // The last two of eight hex digits are the alpha: 0x80 is 128.
  EXPECT_EQ(spans[1].color, Color::Rgb(0, 255, 0, 128));
}

TEST(ColorTest, HexColoursParseOrAreRefused) {
  EXPECT_EQ(ParseHexColor("#E8A33D"), Color::Rgb(0xE8, 0xA3, 0x3D));
  EXPECT_EQ(ParseHexColor("ff000080"), Color::Rgb(255, 0, 0, 128));
  // Refused are lengths other than six or eight digits (0, 5 and 7 here), digits outside hex, and
  // names. "red" works in a colour tag above but is not a hex colour.
  for (const char* bad : {"", "#12345", "#GG0000", "#1234567", "red"})
    EXPECT_FALSE(ParseHexColor(bad)) << bad;
}

TEST_F(RenderTest, TileAtlasHasColouredPicturesAndRefusesShortSets) {
  TileAtlas atlas;
  const std::string path = std::string(CROPTANGLE_ASSETS_DIR) + "/art/tile_arts.json";
  Status loaded = atlas.LoadDefinitions(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_GE(atlas.Sets().size(), 1u);
  for (const auto& set : atlas.Sets()) EXPECT_EQ(set.arts.size(), 20u) << set.sourceName;
  // A set with 19 pictures is refused and the loaded sets stay.
  std::string shortSet = R"({"artSets":[{"sourceName":"x","gold":{"emoji":"🪙"},"tileArts":[)";
  // The comma goes before each entry but the first, so the JSON stays well formed and the set is
  // refused for its count, not for its syntax.
  for (int i = 0; i < 19; ++i) shortSet += std::string(i ? "," : "") + R"({"emoji":"🍎"})";
  shortSet += "]}]}";
  Status refused = atlas.ParseDefinitions(shortSet);
  EXPECT_FALSE(refused.ok());
  // The message must state the number found, so that whoever edits the art file can see what is
  // wrong.
  EXPECT_NE(refused.error().find("19 pictures"), std::string::npos) << refused.error();
  // Asking for an unknown name still returns a set; it just must not be the refused one.
  EXPECT_NE(atlas.Set("x").sourceName, "x");

  ASSERT_TRUE(atlas.Build(engine->Fonts(), &engine->GetRenderer()).ok());
  // A borrowed pointer into the atlas's surface, taken after Build because the counts below read
  // the drawn pixels.
  SDL_Surface* s = atlas.AtlasSurface().get();
  // Counts the mostly opaque pixels of one cell of the shared surface. An empty cell gives 0, so a
  // picture that was not drawn shows up as a count below the limit.
  auto opaqueIn = [&](Rect cell) {
    int n = 0;
    for (int y = static_cast<int>(cell.y); y < cell.Bottom(); ++y) {
      auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = static_cast<int>(cell.x); x < cell.Right(); ++x) n += row[x * 4 + 3] > 128;
    }
    return n;
  };
  for (int art = 0; art < TileAtlas::kArtCount; ++art)
    EXPECT_GT(opaqueIn(atlas.CellRect(0, art)), 1000) << art;
  // The cells after the arts hold the extras: gold at index kArtCount and the back at the one
  // after it.
  EXPECT_GT(opaqueIn(atlas.CellRect(0, TileAtlas::kArtCount)), 1000) << "gold";
  EXPECT_GT(opaqueIn(atlas.CellRect(0, TileAtlas::kArtCount + 1)), 10000) << "back";
  EXPECT_TRUE(atlas.Picture("fruits", 3).Valid());
  // Art indices start at 0, so with 20 pictures 19 is the last and 20 must give an invalid sprite,
  // not a neighbouring cell.
  EXPECT_FALSE(atlas.Picture("fruits", 20).Valid());
}

TEST(BackgroundTest, RecipeLayersLandWhereTheRecipeSays) {
  BackgroundRecipe r;
  // Both stops are the same blue, so the sky has one colour at every height and the sample does
  // not depend on the gradient.
  r.sky = {{0, Color::Rgb(0, 0, 255)}, {1, Color::Rgb(0, 0, 255)}};
  r.hills = {{0.5f, 0.0f, 1, 0, Color::Rgb(0, 255, 0)}};
  r.fields =
      BackgroundRecipe::Fields{0.8f, 1, {Color::Rgb(255, 0, 0), Color::Rgb(255, 255, 0)}, 2, 0.5f, 0.5f};
  // Painted 200 high, the hill's 0.5 is y = 100 and the fields' 0.8 is y = 160. The samples at y =
  // 20, 130 and 190 thus fall in the sky, the hill and the fields.
  SurfacePtr s = PaintBackground(r, 100, 200);
  ASSERT_TRUE(s);
  // Steps by the pitch for rows and by four bytes for columns. It does no bounds check, so x must
  // stay below 100 and y below 200.
  auto at = [&](int x, int y) {
    auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
  };
  EXPECT_TRUE(Near(at(50, 20), 0, 0, 255)) << "sky";
  EXPECT_TRUE(Near(at(50, 130), 0, 255, 0)) << "hill below its horizon";
  // Two stripes meeting the bottom edge at x = 50, converging on the middle: left red, right yellow.
  SDL_Color left = at(20, 190), right = at(80, 190);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.g, 60);
  EXPECT_GT(right.g, 200);

  std::vector<BackgroundRecipe> recipes;
  Status s2 = LoadBackgroundRecipes(std::string(CROPTANGLE_ASSETS_DIR) + "/art/backgrounds.json", &recipes);
  ASSERT_TRUE(s2.ok()) << s2.error();
  EXPECT_FALSE(recipes.empty());
  // Parsed into the vector that the real file has just filled, so a parser that cleared its output
  // before failing would be caught.
  EXPECT_FALSE(ParseBackgroundRecipes("{\"backgrounds\": 3}", &recipes).ok());
  EXPECT_FALSE(recipes.empty()) << "a refused file leaves the recipes as they were";
}

// Words measured one by one add up to less than the line they make (a lone space measures narrow):
// the canvas must still hold the whole line, or its last glyph is cut.
TEST_F(RenderTest, LinesOfSeveralWordsKeepTheirLastGlyph) {
  TextOptions o;
  o.pixelSize = 26;
  // The same language and size as the render below, so SDL_ttf's width for the whole string is a
  // fair lower limit for the canvas.
  TTF_Font* face = engine->Fonts().Face(o.language, o.pixelSize, {false, 0});
  ASSERT_NE(face, nullptr);
  for (const char* text : {"Next level entry fee 60", "Moves up to three tiles from the tray"}) {
    int whole = 0, h = 0;
    TTF_SizeUTF8(face, text, &whole, &h);
    RenderedText t = engine->Text().Render(text, o);
    ASSERT_TRUE(t.surface) << text;
    // Measured in one call, the width includes spaces and kerning as they fall in the full line,
    // which a sum over single words can miss.
    EXPECT_GE(t.surface->w, whole) << text;
    // Wrapped at its own width, the line stays one line.
    o.wrapWidth = static_cast<float>(t.surface->w);
    // Measuring for the wrap and sizing the canvas must agree: were the canvas narrower than the
    // measured line, feeding its own width back would push the last word onto a second line.
    EXPECT_EQ(engine->Text().Render(text, o).lines, 1) << text;
    // The options are shared by both texts, so wrapping is turned off again before the next one is
    // rendered.
    o.wrapWidth = 0;
  }
}

}  // namespace
}  // namespace croptangle::engine::testing
