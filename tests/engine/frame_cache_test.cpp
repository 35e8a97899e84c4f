// Cheap frames: pictures kept for shapes, panels and tiles look like the meshes they replace; a frame equal
// to the last one is not drawn, and any change (even one no setter reports) is, from the picture that hides
// it on; what cannot reach the screen is left out, and nothing else; scaled shapes do not paint a new
// picture every frame; the cache keeps to its budget; a device reset makes lost textures again.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/background_painter.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "engine/picture_cache.h"
#include "engine/renderer.h"
#include "engine/tile_atlas.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

// Shapes of every kind the renderer keeps pictures of, in a colour a test may change behind its back.
class Shapes : public Node {
 public:
  Color fill = Color::Rgb(40, 160, 220);
  void Draw(Renderer& r) override {
    r.FillRoundedRect({0, 0, 300, 120}, 30, fill);
    r.FillRoundedRectGradient({0, 140, 300, 120}, 24, Color::Rgb(255, 120, 60), Color::Rgb(120, 40, 200));
    r.StrokeRoundedRect({0, 280, 300, 100}, 20, 9, Color::Rgb(250, 250, 90));
    r.FillCircle({60, 460}, 55, Color::Rgb(90, 220, 120, 200));
    r.StrokeCircle({200, 460}, 50, 7, Color::White());
    r.FillRadialGradient({360, 460}, 70, Color{1, 1, 0.8f, 0.9f}, Color{1, 1, 0.8f, 0});
  }
};

class Tile : public Node {
 public:
  Tile(const TileAtlas& atlas, int art, bool faceUp) : atlas_(atlas), art_(art), faceUp_(faceUp) {}
  void Draw(Renderer& r) override { atlas_.DrawTile(r, LocalRect(), "fruits", art_, faceUp_); }

 private:
  const TileAtlas& atlas_;
  int art_;
  bool faceUp_;
};

class FrameCacheTest : public EngineTest {
 protected:
  SdlRenderer& Sdl() { return engine->GetBackend().GetRenderer(); }

  // A game-like screen: background, panels, buttons (one pressed-looking, one greyed), tiles face up and
  // down at fractional positions, loose shapes and a see-through panel.
  void BuildScene() {
    ASSERT_TRUE(atlas.Build(engine->Fonts(), &engine->GetRenderer()).ok());
    Canvas& root = engine->Root();
    root.AddChild<BackgroundImage>(BackgroundRecipe::Fallback())->StretchToParent();
    header = Place<Panel>(root, {40, 40}, {1000, 170});
    auto* button = Place<Button>(root, {80, 1600}, {300, 160});
    button->SetInteractable(false);
    Place<Button>(root, {500, 1600}, {300, 160});
    for (int i = 0; i < 12; ++i) {
      Place<Tile>(root, {100.3f + (i % 6) * 131.7f, 300.6f + (i / 6) * 140.2f}, {120, 132}, atlas, i,
                  i % 5 != 4);
    }
    Place<Shapes>(root, {80.4f, 700.2f}, {500, 600});
    auto* veil = Place<Panel>(root, {600, 800}, {400, 300});
    veil->SetColor({1, 1, 1, 0.7f});
  }

  Panel* header = nullptr;  // the scene's first panel, early in the drawing list

  // The largest channel difference of every pixel of two frames.
  static std::vector<int> Differences(SDL_Surface* a, SDL_Surface* b) {
    std::vector<int> out;
    for (int y = 0; y < a->h; ++y) {
      auto* pa = static_cast<std::uint8_t*>(a->pixels) + y * a->pitch;
      auto* pb = static_cast<std::uint8_t*>(b->pixels) + y * b->pitch;
      for (int x = 0; x < a->w * 4; x += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(pa[x + k] - pb[x + k]));
        out.push_back(d);
      }
    }
    return out;
  }

  TileAtlas atlas;
};

TEST_F(FrameCacheTest, CachedPicturesLookLikeTheMeshesTheyReplace) {
  BuildScene();
  Sdl().SetCaching(false);
  Frames(1);
  SurfacePtr reference = engine->ReadFrame();
  Sdl().SetCaching(true);
  engine->RequestRedraw();
  Frames(3);  // the first sight of a shape is drawn as a mesh, the second paints its picture
  ASSERT_GT(Sdl().CacheStats().pictures, 10);
  SurfacePtr cached = engine->ReadFrame();
  ASSERT_EQ(reference->w, cached->w);
  std::vector<int> d = Differences(reference.get(), cached.get());
  double sum = 0;
  int large = 0;
  for (int v : d) {
    sum += v;
    large += v > 40;
  }
  // An edge may round to the neighbouring pixel now and then and colours round differently; nothing more
  // (a picture a pixel off, or left with its colours multiplied by alpha, fails both).
  EXPECT_LT(sum / d.size(), 1.0);
  EXPECT_LT(large, static_cast<int>(d.size() / 2000)) << "pixels off by more than 40 levels";
}

TEST_F(FrameCacheTest, AFrameEqualToTheLastIsNotDrawnButAnyChangeIs) {
  auto* shapes = Place<Shapes>(engine->Root(), {100, 100}, {500, 600});
  Frames(3);
  const std::int64_t drawn = engine->DrawnFrames();
  Sdl().ResetStats();
  Frames(5);
  EXPECT_EQ(engine->DrawnFrames(), drawn);
  EXPECT_EQ(Sdl().DrawCalls(), 0) << "an idle frame draws nothing";
  EXPECT_TRUE(Near(PixelAt(250, 160), 40, 160, 220)) << "the target keeps the last picture";

  // A field that only the view's Draw reads, changed without telling anyone.
  shapes->fill = Color::Rgb(230, 30, 30);
  Frames(1);
  EXPECT_EQ(engine->DrawnFrames(), drawn + 1);
  EXPECT_TRUE(Near(PixelAt(250, 160), 230, 30, 30));

  shapes->SetPosition({102, 100});
  Frames(1);
  EXPECT_EQ(engine->DrawnFrames(), drawn + 2);
  shapes->SetActive(false);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(250, 160), 0, 0, 0)) << "the hidden view is gone from the frame";
  EXPECT_EQ(engine->DrawnFrames(), drawn + 3);
  engine->RequestRedraw();
  Frames(1);
  EXPECT_EQ(engine->DrawnFrames(), drawn + 4);
}

// A software renderer's target keeps the last frame: a frame that changes a few things redraws only where
// they were and are, and the result is the frame drawn whole, pixel for pixel.
TEST_F(FrameCacheTest, AFrameRedrawnWhereItChangedIsTheFrameDrawnWhole) {
  BuildScene();
  Sdl().SetDeferFrames(false);  // drawn at the end of each frame, as in a window
  auto* moving = Place<Panel>(engine->Root(), {300.4f, 1200.3f}, {200, 120});
  auto* turning = Place<Shapes>(engine->Root(), {700, 1300}, {300, 300});
  auto* clipped = Place<Panel>(engine->Root(), {650, 220}, {300, 200});
  clipped->SetClipChildren(true);
  auto* inside = Place<Panel>(*clipped, {150, 60}, {260, 90});
  Frames(10);  // every picture painted (a frame paints up to its budget)
  int w = 0, h = 0;
  engine->OutputSize(&w, &h);
  const struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a panel moved by a fraction of a pixel", [&] { moving->SetPosition({311.7f, 1204.1f}); }},
      {"a group of shapes turned (meshes)", [&] { turning->SetRotation(7.5f); }},
      {"a shape's colour changed", [&] { turning->fill = Color::Rgb(230, 30, 30); }},
      {"a panel scaled (its picture stretched)", [&] { moving->SetScale({1.37f, 1.21f}); }},
      {"a node moved inside a clip", [&] { inside->SetPosition({40, 90}); }},
      {"two changes far apart", [&] { moving->SetPosition({200, 1100}), inside->SetPosition({100, 10}); }},
      // The turned shapes' meshes give way to their upright pictures, kept from before (another kind of
      // drawing in the same places of the list), while a panel near the list's start moves: only the two
      // changes are redrawn, not everything drawn between them.
      {"shapes back upright, drawn from their pictures, while a panel far before them moves",
       [&] { turning->SetRotation(0), header->SetPosition({52, 46}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // The change's frame, then the one that paints the new pictures (see above), then a still one.
    std::vector<std::int64_t> redrawn;
    for (int i = 0; i < 3; ++i) {
      Frames(1);
      redrawn.push_back(Sdl().LastRedrawnPixels());
    }
    EXPECT_GT(redrawn[0], 0);
    EXPECT_LT(redrawn[0], std::int64_t{w} * h / 4)
        << "redrawn only around the change; then " << redrawn[1] << ", " << redrawn[2];
    SurfacePtr partial = engine->ReadFrame();
    engine->RequestRedraw();
    Frames(1);
    EXPECT_EQ(Sdl().LastRedrawnPixels(), std::int64_t{w} * h);
    SurfacePtr whole = engine->ReadFrame();
    const std::vector<int> d = Differences(partial.get(), whole.get());
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](int v) { return v > 0; }), 0);
  }
}

// A changed rectangle that a picture's opaque face hides (a popup over the lobby) is redrawn from that
// picture on; where the face is see-through or clipped away, from beneath it. Either way the frame is the
// one drawn whole.
TEST_F(FrameCacheTest, ARedrawStartsWithThePictureThatHidesAllOfTheChange) {
  Sdl().SetDeferFrames(false);
  Canvas& root = engine->Root();
  for (int i = 0; i < 4; ++i) Place<Shapes>(root, {60.0f + 40 * i, 80.0f + 30 * i}, {500, 600});
  auto* holder = Place<Node>(root, {0, 0}, {1080, 1920});
  auto* face = Place<Panel>(*holder, {40, 60}, {800, 900});
  face->Style().gloss = 0;  // (blended over the face, a gloss leaves its alpha a shade under opaque)
  auto* badge = Place<Panel>(*face, {300, 300}, {120, 90});
  Frames(10);  // every picture painted
  int w = 0, h = 0;
  engine->OutputSize(&w, &h);
  const struct Case {
    const char* name;
    std::function<void()> look;
    bool hidden;  // the face hides the shapes beneath the badge
  } cases[] = {
      {"an opaque face", [] {}, true},
      {"a see-through face", [&] { face->SetAlpha(0.8f); }, false},
      {"a face whose clip cuts through the badge",
       [&] { holder->SetSize({380, 1920}), holder->SetClipChildren(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.look();
    Frames(4);
    badge->SetPosition(badge->Position() + Vec2{16, 10});
    Sdl().ResetStats();
    Frames(1);
    ASSERT_GT(Sdl().LastRedrawnPixels(), 0);
    ASSERT_LT(Sdl().LastRedrawnPixels(), std::int64_t{w} * h / 8);
    // The face and the badge (with the clip's collapsed changes); the six shapes of each group beneath too.
    if (c.hidden) {
      EXPECT_LE(Sdl().DrawCalls(), 2);
    } else {
      EXPECT_GE(Sdl().DrawCalls(), 2 + 6);
    }
    SurfacePtr partial = engine->ReadFrame();
    engine->RequestRedraw();
    Frames(1);
    SurfacePtr whole = engine->ReadFrame();
    const std::vector<int> d = Differences(partial.get(), whole.get());
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](int v) { return v > 0; }), 0);
    face->SetAlpha(1);
    holder->SetClipChildren(false);
    holder->SetSize({1080, 1920});
  }
}

// Whatever lies wholly off the screen or outside a clip is left out of the frame, and nothing else: shapes,
// pictures, meshes and tiles that reach the screen or the clip by as little as their rim are drawn as they
// are with nothing left out, pixel for pixel.
TEST_F(FrameCacheTest, OnlyWhatCannotReachAPixelIsLeftOut) {
  BuildScene();
  Sdl().SetDeferFrames(false);
  Canvas& root = engine->Root();
  const Vec2 design = engine->DesignSize();
  const struct Case {
    const char* name;
    Vec2 position;  // of a 500 x 600 group of shapes and of a tile
    float rotation;
  } cases[] = {
      {"across the left edge", {-420, 300}, 0},
      {"across the right edge", {design.x - 60, 500}, 0},
      {"across the top edge, turned", {300, -560}, 33},
      {"across the bottom edge, turned", {200, design.y - 30}, -12},
      {"off the bottom-right corner, turned so that a corner reaches in", {design.x - 10, design.y - 10}, 45},
      {"all but its glow off the left edge", {-304, 900}, 0},
      {"wholly off to the left", {-2000, 600}, 0},
      {"wholly below", {100, design.y + 400}, 5},
  };
  for (const Case& c : cases) {
    auto* shapes = Place<Shapes>(root, c.position, {500, 600});
    shapes->SetRotation(c.rotation);
    auto* tile = Place<Tile>(root, c.position + Vec2{250, 0}, {120, 132}, atlas, 3, true);
    tile->SetRotation(c.rotation);
  }
  auto* clip = Place<Panel>(root, {300, 1250}, {400, 300});
  clip->SetClipChildren(true);
  Place<Shapes>(*clip, {-250, -200}, {500, 600});  // across the clip's edge
  Place<Shapes>(*clip, {600, 100}, {500, 600});    // wholly outside it, on the screen
  auto drawWhole = [&] {
    engine->RequestRedraw();
    Sdl().ResetStats();
    Frames(1);
    return std::pair{engine->ReadFrame(), Sdl().DrawCalls()};
  };
  Sdl().SetLeaveOutOfReach(false);
  Frames(10);  // every picture painted
  auto [everything, everythingCalls] = drawWhole();
  Sdl().SetLeaveOutOfReach(true);
  Frames(3);
  auto [leftOut, leftOutCalls] = drawWhole();
  const std::vector<int> d = Differences(everything.get(), leftOut.get());
  EXPECT_EQ(std::count_if(d.begin(), d.end(), [](int v) { return v > 0; }), 0);
  // Two groups of six shapes and a tile wholly off the screen, and one group outside the clip.
  EXPECT_LE(leftOutCalls, everythingCalls - 3 * 6 - 2);
}

TEST_F(FrameCacheTest, ATextureRedrawnInPlaceIsShownAgain) {
  TexturePtr target = Sdl().CreateTarget(64, 64);
  ASSERT_TRUE(target);
  Place<Image>(engine->Root(), {100, 100}, {200, 200}, "Picture", Sprite{target, {}});
  auto paint = [&](const Color& c) {
    Sdl().PushTarget(target, 1);
    Sdl().Clear(c);
    Sdl().PopTarget();
  };
  paint(Color::Rgb(255, 0, 0));
  Frames(2);
  EXPECT_TRUE(Near(PixelAt(200, 200), 255, 0, 0));
  paint(Color::Rgb(0, 0, 255));
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(200, 200), 0, 0, 255)) << "same texture, new pixels: not the same frame";
}

TEST_F(FrameCacheTest, AShapeBeingScaledBorrowsItsPictureAndGetsItsOwnAtRest) {
  auto* panel = Place<Panel>(engine->Root(), {540, 960}, {600, 400});
  panel->SetAlignment({0.5f, 0.5f});
  panel->SetPosition({0, 0});
  panel->Style().shadow = Color::Clear();
  panel->Style().gloss = 0;
  panel->Style().fill = Color::Rgb(0, 200, 0);
  Frames(3);
  const std::int64_t painted = Sdl().CacheStats().painted;
  for (int i = 1; i <= 30; ++i) {
    panel->SetScale(1 - 0.5f * i / 30);
    Frames(1);
  }
  EXPECT_LE(Sdl().CacheStats().painted - painted, 2) << "a new size every frame paints nothing new";
  EXPECT_GT(Sdl().CacheStats().borrowed, 20);
  EXPECT_TRUE(Near(PixelAt(540, 960), 0, 200, 0)) << "the borrowed picture is drawn where the panel is";
  EXPECT_TRUE(Near(PixelAt(540 + 140, 960), 0, 200, 0));
  EXPECT_TRUE(Near(PixelAt(540 + 160, 960), 0, 0, 0)) << "half of 600 wide ends 150 from the centre";
  Frames(3);
  EXPECT_GT(Sdl().CacheStats().painted, painted) << "at rest the scaled size gets a picture of its own";
  EXPECT_TRUE(Near(PixelAt(540 + 140, 960), 0, 200, 0));
  EXPECT_TRUE(Near(PixelAt(540 + 160, 960), 0, 0, 0));
}

TEST_F(FrameCacheTest, TheCacheKeepsToItsBudget) {
  constexpr std::size_t kBudget = 2u << 20;
  Sdl().SetCacheBudget(kBudget);
  // Sixty shapes of different sizes, each kept on screen long enough to get a picture, then replaced.
  auto* shapes = Place<Panel>(engine->Root(), {0, 0}, {400, 400});
  for (int i = 0; i < 60; ++i) {
    shapes->SetSize({400.0f + 8 * i, 400});
    Frames(3);
  }
  Frames(60);  // a sweep runs within sixty frames
  EXPECT_LE(Sdl().CacheStats().bytes, kBudget);
  EXPECT_GT(Sdl().CacheStats().painted, 50);
  EXPECT_TRUE(Near(PixelAt(300, 200), 255, 250, 240, 20)) << "the shape on screen still draws";
}

TEST_F(FrameCacheTest, AfterADeviceResetTheAtlasLabelsAndBackgroundsAreMadeAgain) {
  ASSERT_TRUE(atlas.Build(engine->Fonts(), &engine->GetRenderer()).ok());
  Canvas& root = engine->Root();
  root.AddChild<BackgroundImage>(BackgroundRecipe::Fallback())->StretchToParent();
  const Sprite fruit = atlas.Picture("fruits", 3);
  ASSERT_TRUE(fruit.Valid());
  Place<Image>(root, {100, 100}, {256, 256}, "Fruit", fruit);
  Place<Label>(root, {100, 500}, {800, 120}, "Coins", "Coins 120", 60.0f);
  Place<Tile>(root, {500, 100}, {120, 132}, atlas, 5, true);
  Frames(3);
  SurfacePtr before = engine->ReadFrame();
  const std::uint64_t id = fruit.texture->Id();
  const std::int64_t texts = engine->Text().RenderCount();
  const std::int64_t drawn = engine->DrawnFrames();

  Sdl().SimulateDeviceReset();
  EXPECT_EQ(Sdl().CacheStats().pictures, 0);
  EXPECT_NE(fruit.texture->Raw(), nullptr) << "the sprite's texture is made again in place";
  EXPECT_EQ(fruit.texture->Id(), id);
  Frames(3);
  EXPECT_GT(engine->DrawnFrames(), drawn) << "the frame after a reset is drawn although it holds the same";
  EXPECT_EQ(engine->Text().RenderCount(), texts + 1) << "the label renders its text again";
  SurfacePtr after = engine->ReadFrame();
  ASSERT_EQ(before->w, after->w);
  std::vector<int> d = Differences(before.get(), after.get());
  EXPECT_EQ(*std::max_element(d.begin(), d.end()), 0) << "the screen looks as before the reset";
}

TEST(PictureCacheTest, AKeyIsWorthPaintingOnlyWhenAskedForOnTwoFramesInARow) {
  PictureCache cache;
  PaintKey look(7);
  look.Add(1.5f).Add(Color::Rgb(1, 2, 3));
  PictureCache::Key key = PictureCache::Make(look, 2048, 1, 3);
  EXPECT_FALSE(cache.NoteMiss(key, 10));
  EXPECT_FALSE(cache.NoteMiss(key, 10)) << "twice in one frame is one sighting";
  EXPECT_TRUE(cache.NoteMiss(key, 11));
  EXPECT_FALSE(cache.NoteMiss(PictureCache::Make(look, 2048, 2, 3), 11)) << "another phase is another key";
  // Two frames in a row: a size passed through again later (a popup closing through the scales it opened
  // with) is not a shape at rest.
  PictureCache::Key passing = PictureCache::Make(look, 3000, 0, 0);
  EXPECT_FALSE(cache.NoteMiss(passing, 12));
  EXPECT_FALSE(cache.NoteMiss(passing, 14)) << "seen again two frames later";
  EXPECT_TRUE(cache.NoteMiss(passing, 15));
  PaintKey other(7);
  other.Add(1.5f).Add(Color::Rgb(1, 2, 4));
  EXPECT_FALSE(PictureCache::Make(other, 2048, 1, 3) == key) << "colours are part of the look";
}

// Thousands of pictures, as a long lobby keeps: each is found under its own key only, with the texture it
// was kept with; past the budget the least recently used go first, and the rest are still found.
TEST(PictureCacheTest, EveryPictureIsFoundByItsOwnKeyAndTheOldestGoFirst) {
  SurfacePtr target = MakeRgbaSurface(4, 4);
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(target.get());
  ASSERT_TRUE(software) << SDL_GetError();
  constexpr int kPictures = 3000, kSide = 16;
  constexpr std::size_t kBytesEach = kSide * kSide * 4;
  PictureCache cache;
  std::vector<PictureCache::Key> keys;
  std::vector<TexturePtr> textures;
  auto look = [](int i) {
    PaintKey k(9);
    return k.Add(static_cast<float>(i / 3)).Add(Color::Rgb(10, 20, 30));
  };
  for (int i = 0; i < kPictures; ++i) {
    // Three phases of each look, so that keys differ in their last word only.
    keys.push_back(PictureCache::Make(look(i), 4096, i % 3, 0));
    textures.push_back(std::make_shared<Texture>(
        SDL_CreateTexture(software, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSide, kSide)));
    cache.Insert(keys.back(), look(i), {textures.back(), 1, 0, 0, i / 10});
  }
  EXPECT_EQ(cache.GetStats().pictures, kPictures);
  EXPECT_EQ(cache.GetStats().bytes, kPictures * kBytesEach);
  for (int i = 0; i < kPictures; ++i) {
    const PictureCache::Picture* p = cache.Find(keys[static_cast<std::size_t>(i)], i / 10);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->texture, textures[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(cache.Find(PictureCache::Make(look(1), 4096, 2, 1), 0), nullptr) << "a phase never painted";

  // A budget for 1,000 of them: down to three quarters of it, oldest first.
  cache.SetBudget(1000 * kBytesEach);
  cache.Sweep(kPictures / 10);
  EXPECT_EQ(cache.GetStats().pictures, 750);
  EXPECT_EQ(cache.GetStats().bytes, 750 * kBytesEach);
  for (int i = 0; i < kPictures; ++i) {
    const PictureCache::Picture* p = cache.Find(keys[static_cast<std::size_t>(i)], kPictures);
    if (i < kPictures - 750) {
      EXPECT_EQ(p, nullptr) << i << " is among the oldest";
    } else {
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(p->texture, textures[static_cast<std::size_t>(i)]) << i;
    }
  }
  EXPECT_EQ(cache.FindAnyScale(look(0), kPictures), nullptr) << "no picture of that look is left";
  ASSERT_NE(cache.FindAnyScale(look(kPictures - 1), kPictures), nullptr);
  EXPECT_EQ(cache.FindAnyScale(look(kPictures - 1), kPictures)->texture, textures.back());
  textures.clear();
  cache.Clear();
  SDL_DestroyRenderer(software);
}

}  // namespace
}  // namespace croptangle::engine::testing
