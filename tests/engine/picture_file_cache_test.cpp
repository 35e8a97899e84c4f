// Kept pictures: a picture file is used only when it is whole and of the same painting; a damaged kept
// background or tile atlas is painted again and replaced, never shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/background_painter.h"
#include "engine/picture_file_cache.h"
#include "engine/tile_atlas.h"
#include "engine_base/temp_dir.h"
#include "engine_fixture.h"

namespace croptangle::engine {
namespace {

using testing::TempDir;

// Copies w * 4 bytes of each row and leaves out whatever padding the pitch adds, so surfaces with
// different pitches compare equal when their pixels do. It takes four bytes a pixel for granted.
std::vector<std::uint8_t> PixelsOf(const SDL_Surface& s) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < s.h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s.pixels) + static_cast<std::size_t>(y) * s.pitch;
    out.insert(out.end(), row, row + static_cast<std::size_t>(s.w) * 4);
  }
  return out;
}

// A file that cannot be opened gives an empty string here, not a failure, so callers that need
// content must check the size.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites bytes in the middle of the file: what a torn write or a bad sector leaves.
void Damage(const std::filesystem::path& file) {
  std::string bytes = ReadAll(file);
  // With more than 200 bytes the damage starts at byte 100 or later, well past the 36-byte header,
  // so it falls on pixel data. A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_GT(bytes.size(), 200u);
  // Inverting changes each of the 16 bytes whatever it held, and the length stays the same, so the
  // file's size alone cannot give the damage away.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  WriteAll(file, bytes);
}

TEST(PictureFileCacheTest, AKeptPictureComesBackOnlyWhenWholeAndOfTheSamePainting) {
  TempDir dir;
  PictureFileCache cache(dir / "cache");
  SurfacePtr picture = MakeRgbaSurface(7, 5);
  ASSERT_TRUE(picture);
  for (int y = 0; y < 5; ++y) {
    auto* row = static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch;
    // Values differ between neighbouring bytes and rows, so mixed-up rows or channels would show.
    // The largest, 4 * 31 + 27 * 7 = 313, wraps to 57 in a byte.
    for (int i = 0; i < 7 * 4; ++i) row[i] = static_cast<std::uint8_t>(y * 31 + i * 7);
  }
  ASSERT_TRUE(cache.Store("sky", 42, *picture).ok());
  SurfacePtr back = cache.Load("sky", 42, 7, 5);
  ASSERT_TRUE(back);
  EXPECT_EQ(PixelsOf(*back), PixelsOf(*picture));
  EXPECT_TRUE(cache.Load("sky", 42)) << "any size";
  EXPECT_FALSE(cache.Load("sky", 43)) << "painted from something else";
  EXPECT_FALSE(cache.Load("sky", 42, 8, 5)) << "another size";
  EXPECT_FALSE(cache.Load("sea", 42)) << "no such file";

  // Taken once while the file is good; the changes below work on copies of it.
  const std::string whole = ReadAll(cache.FileFor("sky"));
  struct Case {
    const char* what;
    std::function<std::string(std::string)> change;
  };
  const Case cases[] = {
      {"one pixel byte changed", [](std::string b) { b[b.size() - 3] ^= 0x10; return b; }},
      {"a byte short", [](std::string b) { b.pop_back(); return b; }},
      {"a byte more", [](std::string b) { return b + "x"; }},
      {"only the header", [](std::string b) { return b.substr(0, 36); }},
      {"another format version", [](std::string b) { b[8] = static_cast<char>(b[8] + 1); return b; }},
      {"a huge size in the header", [](std::string b) { b[12] = b[13] = b[14] = static_cast<char>(0x7f); return b; }},
      {"not a picture file", [](std::string) { return std::string("just some text, not a picture"); }},
      {"empty", [](std::string) { return std::string(); }},
  };
  // Each round starts again from the whole bytes, so damage does not add up. Name and fingerprint
  // are the right ones throughout, which leaves the contents as the reason for a refusal.
  for (const Case& c : cases) {
    WriteAll(cache.FileFor("sky"), c.change(whole));
    EXPECT_FALSE(cache.Load("sky", 42)) << c.what;
  }
  // Names stay inside the folder.
  EXPECT_EQ(cache.FileFor("../up/and away").parent_path(), dir / "cache");
}

TEST(PictureFileCacheTest, ADamagedKeptBackgroundIsPaintedAgainAndReplaced) {
  TempDir dir;
  std::vector<BackgroundRecipe> recipes;
  ASSERT_TRUE(LoadBackgroundRecipes(std::string(CROPTANGLE_ASSETS_DIR) + "/art/backgrounds.json", &recipes).ok());
  ASSERT_FALSE(recipes.empty());
  const BackgroundRecipe& recipe = recipes.front();
  ASSERT_NE(recipe.fingerprint, 0u);
  // The reference is painted directly, with no cache involved. PixelsOf copies the bytes before
  // the temporary surface is freed at the end of the statement.
  const std::vector<std::uint8_t> painted = PixelsOf(*PaintBackground(recipe, 54, 96));
  // Shared by each BackgroundPictures made below, so the cache and its pending writes outlive the
  // short-lived object that asked for them.
  auto files = std::make_shared<PictureFileCache>(dir / "cache");

  // Gives the pixels a freshly started program would show. If no picture arrives in time the
  // result is empty, which fails the comparison with `painted` instead of dereferencing null.
  auto get = [&](bool aside) -> std::vector<std::uint8_t> {
    BackgroundPictures pictures;  // a new start: nothing in memory
    pictures.SetFileCache(files);
    pictures.SetPaintAside(aside);
    std::shared_ptr<SDL_Surface> got = pictures.Get(recipe, 54, 96);
    // Painted aside, the picture comes on a later frame.
    for (int i = 0; !got && i < 500; ++i) {
      // Up to 500 waits of 10 ms, so about five seconds at the least before giving up; asking
      // again with Get is what picks up the finished picture.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      got = pictures.Get(recipe, 54, 96);
    }
    return got ? PixelsOf(*got) : std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(get(true), painted) << "painted aside and kept";
  files->WaitForWrites();  // the file is written aside too
  std::vector<std::filesystem::path> kept;
  // The folder is listed only after the writes are done; earlier, a file still being written could
  // be missing or counted under another name.
  for (const auto& e : std::filesystem::directory_iterator(dir / "cache")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u) << "one file, no temporary left behind";
  EXPECT_EQ(get(false), painted) << "loaded from the file";

  Damage(kept.front());
  EXPECT_EQ(get(false), painted) << "the damaged file is not shown";
  // The repainted picture is written back aside as well, so the check below must wait for it.
  files->WaitForWrites();
  // The name is taken from the file's stem, so the test need not know how backgrounds are named.
  // The fingerprint is rebuilt from the recipe and the painter version, so a load succeeds only if
  // the new file was stored for this same painting.
  EXPECT_TRUE(files->Load(kept.front().stem().string(),
                          Fingerprint().Add(recipe.fingerprint).Add(BackgroundPictures::kPainterVersion).Value(), 54,
                          96))
      << "and it was replaced by a whole one";
}

class KeptAtlasTest : public testing::EngineTest {};

TEST_F(KeptAtlasTest, AKeptTileAtlasLoadsTheSamePicturesAndADamagedOneIsDrawnAgain) {
  TempDir dir;
  PictureFileCache files(dir / "cache");
  TileAtlas drawn;
  // Built without a renderer or a file cache, so these pixels are drawn afresh and serve as the
  // reference for each build below.
  ASSERT_TRUE(drawn.Build(engine->Fonts(), nullptr).ok());
  const std::vector<std::uint8_t> expected = PixelsOf(*drawn.AtlasSurface());

  // Starts from an empty atlas each time, so its picture can come only from the file or from
  // drawing. Waiting for the writes before returning lets the next step read or damage a finished
  // file.
  auto build = [&] {
    TileAtlas atlas;
    EXPECT_TRUE(atlas.Build(engine->Fonts(), &engine->GetRenderer(), &files).ok());
    EXPECT_TRUE(atlas.Picture(atlas.Sets().front().sourceName, 0).Valid()) << "the texture is made either way";
    files.WaitForWrites();
    return PixelsOf(*atlas.AtlasSurface());
  };
  EXPECT_EQ(build(), expected);
  ASSERT_TRUE(std::filesystem::exists(files.FileFor(TileAtlas::kFileName)));
  EXPECT_EQ(build(), expected) << "loaded";
  Damage(files.FileFor(TileAtlas::kFileName));
  EXPECT_EQ(build(), expected) << "drawn again";
  // `drawn` never touched the cache, yet its fingerprint opens the file: the fingerprint depends
  // on what is painted, not on which atlas wrote it.
  EXPECT_TRUE(files.Load(TileAtlas::kFileName, drawn.PaintFingerprint(engine->Fonts()))) << "and kept whole again";

  // Other sets are another painting: an atlas kept for the built-in fruits is not theirs.
  TileAtlas other;
  // `other` is never built; its fingerprint must already differ once the definitions are loaded.
  ASSERT_TRUE(other.LoadDefinitions(std::string(CROPTANGLE_ASSETS_DIR) + "/art/tile_arts.json").ok());
  EXPECT_NE(other.PaintFingerprint(engine->Fonts()), drawn.PaintFingerprint(engine->Fonts()));
}

TEST_F(KeptAtlasTest, AnAtlasDrawnAsideIsWaitedForByItsFirstUseAndIsTheAtlasDrawnAtOnce) {
  TileAtlas drawn;
  ASSERT_TRUE(drawn.Build(engine->Fonts(), nullptr).ok());
  const std::vector<std::uint8_t> expected = PixelsOf(*drawn.AtlasSurface());

  TileAtlas aside;
  ASSERT_TRUE(aside.BeginBuild(engine->Fonts(), &engine->GetRenderer()).ok());
  EXPECT_TRUE(aside.Built()) << "its pictures are there whenever they are asked for";
  // Asked for at once, before the worker can have finished: the use waits and gets the whole atlas.
  EXPECT_TRUE(aside.Picture(aside.Sets().front().sourceName, 0).Valid());
  // Picture has waited for the worker by now, so this holds without any sleep or polling.
  EXPECT_TRUE(aside.BuildReady());
  EXPECT_EQ(PixelsOf(*aside.AtlasSurface()), expected);
}

}  // namespace
}  // namespace croptangle::engine
