// A screen of another shape: the output resized (the headless surface made again with its textures),
// the design size changed with the nodes that stretch to their parent following it, and an external
// drawing pass at its place in the frame.
#include <SDL.h>

#include "engine/image.h"
#include "engine/sdl_renderer.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

class OutputSizeTest : public EngineTest {};

TEST_F(OutputSizeTest, StretchedNodesFollowTheDesignSizeUntilGivenOneOfTheirOwn) {
  auto* layer = engine->Root().AddChild<Node>("Layer");
  layer->StretchToParent();
  auto* inner = layer->AddChild<Node>("Inner");
  inner->StretchToParent();
  auto* fixed = layer->AddChild<Node>("Fixed");
  fixed->StretchToParent();
  fixed->SetSize({100, 50});
  engine->SetDesignSize({1920, 1080});
  EXPECT_EQ(layer->Size(), (Vec2{1920, 1080}));
  EXPECT_EQ(inner->Size(), (Vec2{1920, 1080}));
  EXPECT_EQ(fixed->Size(), (Vec2{100, 50}));
}

TEST_F(OutputSizeTest, HeadlessResizeKeepsTheTexturesAndMapsTheNewShape) {
  // A red picture from a surface texture, top-left quarter of the design.
  SurfacePtr red = MakeRgbaSurface(8, 8);
  SDL_FillRect(red.get(), nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
  TexturePtr texture = engine->GetRenderer().CreateTexture(red.get());
  auto* image = Place<Image>(engine->Root(), {0, 0}, {540, 960}, "Red", Sprite{texture, {}});
  ASSERT_NE(image, nullptr);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(100, 100), 255, 0, 0));

  engine->SetOutputSize(1280, 720);
  engine->SetDesignSize({1920, 1080});
  int w = 0, h = 0;
  engine->OutputSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FLOAT_EQ(engine->PixelsPerUnit(), 1280.0f / 1920.0f);
  image->SetSize({960, 540});
  Frames(1);
  SurfacePtr frame = engine->ReadFrame();
  ASSERT_EQ(frame->w, 1280);
  EXPECT_TRUE(Near(PixelAt(100, 100), 255, 0, 0)) << "the texture was made again on the new surface";
  EXPECT_TRUE(Near(PixelAt(1500, 900), 0, 0, 0));
}

// A node drawing through the SDL renderer directly, between the nodes drawn before and after it.
class ExternalFill : public Node {
 public:
  using Node::Node;
  void Draw(Renderer& r) override {
    auto* sdl = dynamic_cast<SdlRenderer*>(&r);
    ASSERT_NE(sdl, nullptr);
    sdl->DrawExternal([](SDL_Renderer* raw) {
      SDL_SetRenderDrawColor(raw, 0, 255, 0, 255);
      SDL_Rect rect{0, 0, 100, 100};
      SDL_RenderFillRect(raw, &rect);
    });
  }
};

TEST_F(OutputSizeTest, ExternalDrawingLandsAtItsPlaceInTheFrameEveryFrame) {
  Place<ExternalFill>(engine->Root(), {0, 0}, {10, 10}, "External");
  SurfacePtr blue = MakeRgbaSurface(4, 4);
  SDL_FillRect(blue.get(), nullptr, SDL_MapRGBA(blue->format, 0, 0, 255, 255));
  Place<Image>(engine->Root(), {0, 0}, {40, 40}, "Blue",
               Sprite{engine->GetRenderer().CreateTexture(blue.get()), {}});
  Frames(2);
  const auto drawn = engine->DrawnFrames();
  Frames(3);
  EXPECT_EQ(engine->DrawnFrames(), drawn + 3) << "an external pass cannot be compared: every frame is drawn";
  EXPECT_TRUE(Near(PixelAt(10, 10), 0, 0, 255)) << "the node after it draws over it";
  EXPECT_TRUE(Near(PixelAt(150, 150), 0, 255, 0));
}

}  // namespace
}  // namespace croptangle::engine::testing
