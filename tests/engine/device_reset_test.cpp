// Textures after the render device lost them: pictures made from surfaces and picture files come back with
// their pixels, render targets come back cleared and flagged for their owner, volatile ones stay empty for
// their owner to make again; only textures made from surfaces keep a copy of their pixels; textures held
// past the renderer's end hold no SDL texture; a window's reset and focus events reach the renderer and the
// engine.
#include <SDL.h>
#include <SDL_image.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/image.h"
#include "engine/renderer.h"
#include "engine/tile_atlas.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

// A 4x4 picture in four colours, one per quarter, so that a texture made again from the wrong pixels, or
// turned or mirrored, shows.
SurfacePtr Quarters() {
  SurfacePtr s = MakeRgbaSurface(4, 4);
  const std::uint8_t colours[4][4] = {
      {250, 20, 20, 255}, {20, 250, 20, 255}, {20, 20, 250, 255}, {250, 250, 20, 255}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      const std::uint8_t* c = colours[(y / 2) * 2 + x / 2];
      for (int k = 0; k < 4; ++k) p[k] = c[k];
    }
  }
  return s;
}

// Draws into a target of its own only when it has none or its drawing was lost, then shows it.
class TargetOwner : public Node {
 public:
  int paints = 0;
  TexturePtr target;
  void Draw(Renderer& r) override {
    if (!target) target = r.CreateTarget(64, 64);
    if (!target) return;
    if (paints == 0 || target->ContentsLost()) {
      const Affine saved = r.GetTransform();
      r.PushTarget(target, 1);
      r.SetTransform({});
      r.FillRoundedRect({0, 0, 64, 64}, 0, Color::Rgb(200, 100, 30));
      r.PopTarget();
      r.SetTransform(saved);
      ++paints;
    }
    r.DrawTexture(*target, {}, LocalRect());
  }
};

class DeviceResetTest : public EngineTest {
 protected:
  SdlRenderer& Sdl() { return engine->GetBackend().GetRenderer(); }

  // The largest channel difference between this frame and `before`.
  int LargestDifference(const SurfacePtr& before) {
    SurfacePtr after = engine->ReadFrame();
    int worst = 0;
    for (int y = 0; y < after->h; ++y) {
      const auto* a = static_cast<const std::uint8_t*>(before->pixels) + y * before->pitch;
      const auto* b = static_cast<const std::uint8_t*>(after->pixels) + y * after->pitch;
      for (int i = 0; i < after->w * 4; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    }
    return worst;
  }

  // The pixel (x, y) of a target texture, read straight from it.
  SDL_Color TargetPixel(const Texture& target, int x, int y) {
    SDL_Renderer* raw = Sdl().Raw();
    SDL_Texture* previous = SDL_GetRenderTarget(raw);
    SDL_SetRenderTarget(raw, target.Raw());
    std::uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect one{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(raw, &one, SDL_PIXELFORMAT_RGBA32, p, 4), 0) << SDL_GetError();
    SDL_SetRenderTarget(raw, previous);
    return {p[0], p[1], p[2], p[3]};
  }

  std::filesystem::path TempPng(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("croptangle-device-reset-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    dirs_.push_back(dir);
    return dir / name;
  }
  void TearDown() override {
    EngineTest::TearDown();
    for (const auto& d : dirs_) std::filesystem::remove_all(d);
  }

 private:
  std::vector<std::filesystem::path> dirs_;
};

TEST_F(DeviceResetTest, PicturesFromSurfacesAndFilesShowTheSamePixelsAfterTheDeviceLostThem) {
  // A caller's surface, freed as soon as the texture is made, and a picture file.
  TexturePtr fromSurface;
  {
    SurfacePtr s = Quarters();
    fromSurface = engine->GetRenderer().CreateTexture(s.get());
  }
  ASSERT_TRUE(fromSurface);
  fromSurface->SetLinearFiltering(false);
  const std::filesystem::path png = TempPng("quarters.png");
  {
    SurfacePtr s = Quarters();
    ASSERT_EQ(IMG_SavePNG(s.get(), png.string().c_str()), 0) << IMG_GetError();
  }
  TexturePtr fromFile = engine->LoadTexture(png);
  ASSERT_TRUE(fromFile);
  fromFile->SetLinearFiltering(false);
  Place<Image>(engine->Root(), {0, 0}, {400, 400}, "Surface", Sprite{fromSurface, {}});
  Place<Image>(engine->Root(), {500, 0}, {400, 400}, "File", Sprite{fromFile, {}});
  Frames(2);
  ASSERT_TRUE(Near(PixelAt(300, 300), 250, 250, 20)) << "bottom right quarter";
  ASSERT_TRUE(Near(PixelAt(600, 100), 250, 20, 20)) << "top left quarter";
  SurfacePtr before = engine->ReadFrame();
  const std::uint64_t ids[2] = {fromSurface->Id(), fromFile->Id()};
  const std::uint64_t versions[2] = {fromSurface->Version(), fromFile->Version()};

  Sdl().SimulateDeviceReset();
  for (const TexturePtr& t : {fromSurface, fromFile}) {
    ASSERT_NE(t->Raw(), nullptr);
    EXPECT_EQ(t->Width(), 4);
    EXPECT_EQ(t->Height(), 4);
  }
  EXPECT_EQ(fromSurface->Id(), ids[0]);
  EXPECT_EQ(fromFile->Id(), ids[1]);
  EXPECT_GT(fromSurface->Version(), versions[0]) << "a texture made again is a change for the frame list";
  EXPECT_GT(fromFile->Version(), versions[1]);
  Frames(1);
  EXPECT_EQ(LargestDifference(before), 0) << "the same pixels, filtered the same way";
}

TEST_F(DeviceResetTest, APictureFileGoneByTheResetLeavesItsTextureEmpty) {
  const std::filesystem::path png = TempPng("gone.png");
  {
    SurfacePtr s = Quarters();
    ASSERT_EQ(IMG_SavePNG(s.get(), png.string().c_str()), 0) << IMG_GetError();
  }
  TexturePtr picture = engine->LoadTexture(png);
  ASSERT_TRUE(picture);
  Place<Image>(engine->Root(), {0, 0}, {400, 400}, "File", Sprite{picture, {}});
  Frames(1);
  std::filesystem::remove(png);
  Sdl().SimulateDeviceReset();
  EXPECT_EQ(picture->Raw(), nullptr);
  Frames(1);
  EXPECT_TRUE(Near(PixelAt(200, 200), 0, 0, 0)) << "nothing drawn where the picture was";
}

TEST_F(DeviceResetTest, ATargetComesBackClearedAndItsOwnerDrawsItAgain) {
  // Meshes every time: a kept picture of the fill would differ from its mesh by a rounding here and there.
  Sdl().SetCaching(false);
  auto* owner = Place<TargetOwner>(engine->Root(), {100, 100}, {256, 256});
  Frames(2);
  ASSERT_EQ(owner->paints, 1);
  ASSERT_TRUE(Near(PixelAt(200, 200), 200, 100, 30));
  SurfacePtr before = engine->ReadFrame();
  TexturePtr target = owner->target;
  EXPECT_FALSE(target->ContentsLost());

  Sdl().SimulateDeviceReset();
  ASSERT_NE(target->Raw(), nullptr);
  EXPECT_EQ(target->Width(), 64);
  EXPECT_EQ(target->Height(), 64);
  EXPECT_TRUE(target->ContentsLost());
  const SDL_Color cleared = TargetPixel(*target, 32, 32);
  EXPECT_EQ(cleared.a, 0) << "made again transparent, not with what was drawn before";

  Frames(1);
  EXPECT_EQ(owner->paints, 2);
  EXPECT_FALSE(target->ContentsLost()) << "drawing into it again clears the flag";
  EXPECT_EQ(LargestDifference(before), 0);

  // Targets that only lost what was drawn into them keep their texture, cleared and flagged.
  SDL_Texture* const same = target->Raw();
  Sdl().TargetsReset();
  EXPECT_EQ(target->Raw(), same);
  EXPECT_TRUE(target->ContentsLost());
  EXPECT_EQ(TargetPixel(*target, 10, 10).a, 0);
  Frames(1);
  EXPECT_EQ(owner->paints, 3);
  EXPECT_EQ(LargestDifference(before), 0);
}

TEST_F(DeviceResetTest, OnlyTexturesMadeFromACallersSurfaceKeepACopyOfTheirPixels) {
  TileAtlas atlas;
  ASSERT_TRUE(atlas.Build(engine->Fonts(), &engine->GetRenderer()).ok());
  SurfacePtr s = Quarters();
  Renderer& r = engine->GetRenderer();
  TexturePtr kept = r.CreateTexture(s.get());
  TexturePtr volatileOne = r.CreateVolatileTexture(s.get());
  TexturePtr target = r.CreateTarget(8, 8);
  struct Case {
    const char* what;
    TexturePtr texture;
    Texture::Restore kind;
    bool keepsCopy;
  };
  for (const Case& c : {Case{"surface", kept, Texture::Restore::kPixels, true},
                        Case{"volatile", volatileOne, Texture::Restore::kByOwner, false},
                        Case{"atlas", atlas.Picture("fruits", 0).texture, Texture::Restore::kRemake, false},
                        Case{"target", target, Texture::Restore::kTarget, false}}) {
    ASSERT_TRUE(c.texture) << c.what;
    EXPECT_EQ(c.texture->RestoreKind(), c.kind) << c.what;
    EXPECT_EQ(c.texture->KeptPixels() != nullptr, c.keepsCopy) << c.what;
  }

  Sdl().SimulateDeviceReset();
  EXPECT_EQ(volatileOne->Raw(), nullptr) << "its owner makes a new one";
  EXPECT_NE(kept->Raw(), nullptr);
  EXPECT_NE(atlas.Picture("fruits", 0).texture->Raw(), nullptr);
}

TEST_F(DeviceResetTest, TheRendererForgetsTexturesNobodyHoldsAnyMore) {
  SurfacePtr s = Quarters();
  const std::size_t start = Sdl().LiveTextures();
  TexturePtr held = engine->GetRenderer().CreateTexture(s.get());
  for (int i = 0; i < 500; ++i) engine->GetRenderer().CreateVolatileTexture(s.get());
  EXPECT_EQ(Sdl().LiveTextures(), start + 1);
}

TEST_F(DeviceResetTest, ATextureHeldPastTheEngineHoldsNoSdlTextureOfTheGoneRenderer) {
  SurfacePtr s = Quarters();
  TexturePtr held = engine->GetRenderer().CreateTexture(s.get());
  TexturePtr target = engine->GetRenderer().CreateTarget(8, 8);
  ASSERT_TRUE(held && target);
  engine.reset();
  // Its SDL texture went with the renderer: destroying it again on release would touch freed memory.
  EXPECT_EQ(held->Raw(), nullptr);
  EXPECT_EQ(target->Raw(), nullptr);
  held.reset();
  target.reset();
}

TEST(WindowBackendTest, AWindowsDeviceResetAndFocusEventsReachTheRendererAndTheEngine) {
#if defined(__SANITIZE_ADDRESS__)
  // The video driver's libraries keep allocations for the life of the process, some from modules unloaded
  // before the leak report can name them: what this thread allocates while the window lives is not counted
  // as a leak. Memory errors are still caught; the leak check of this code is in the other engine tests.
  __lsan::ScopedDisabler driver_allocations_kept;
#endif
  EngineConfig config;
  config.audio = false;
  config.windowWidth = 270;
  config.windowHeight = 480;
  Engine window(config);
  if (Status s = window.Start(); !s.ok()) GTEST_SKIP() << "no window here: " << s.error();
  SurfacePtr pixels = Quarters();
  TexturePtr picture = window.GetRenderer().CreateTexture(pixels.get());
  ASSERT_TRUE(picture);
  for (int i = 0; i < 3; ++i) window.Step(Engine::kFixedStep);  // whatever the window said on opening
  const std::uint64_t generation = window.GetRenderer().DeviceGeneration();
  const bool suspended = window.Suspended();

  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  ASSERT_EQ(SDL_PushEvent(&reset), 1) << SDL_GetError();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&focus), 1) << SDL_GetError();
  window.Step(Engine::kFixedStep);
  EXPECT_EQ(window.GetRenderer().DeviceGeneration(), generation + 1);
  EXPECT_NE(picture->Raw(), nullptr);
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_TRUE(window.Suspended());
  EXPECT_TRUE(window.Audio().Paused());

  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_EQ(SDL_PushEvent(&focus), 1) << SDL_GetError();
  window.Step(Engine::kFixedStep);
  EXPECT_EQ(window.Suspended(), suspended);
}

}  // namespace
}  // namespace croptangle::engine::testing
