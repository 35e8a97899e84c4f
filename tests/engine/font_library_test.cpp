// Text faces: a size drawn through the style's shared, resized face looks exactly as through a face of
// its own, whatever size the shared face was set to before, and a size asked for often gets its own.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <initializer_list>
#include <iterator>
#include <vector>

#include "engine/font_library.h"
#include "engine_fixture.h"

namespace croptangle::engine {
namespace {

std::vector<std::uint8_t> Drawn(TTF_Font* face, const char* text) {
  std::vector<std::uint8_t> out;
  SDL_Surface* s = face ? TTF_RenderUTF8_Blended(face, text, SDL_Color{255, 255, 255, 255}) : nullptr;
  if (!s) return out;
  for (int v : {s->w, s->h}) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    out.insert(out.end(), row, row + s->w * 4);
  }
  SDL_FreeSurface(s);
  return out;
}

class FontLibraryTest : public testing::EngineTest {};

TEST_F(FontLibraryTest, ASharedFaceDrawsEachSizeAsAFaceOfItsOwn) {
  FontLibrary& fonts = engine->Fonts();
  const char* text = "Play 1,000 농장 タイル";
  struct Case {
    TextLanguage language;
    int size;
    FontStyle style;
  };
  // Sizes out of order, so that the shared face is set down and up between them.
  const Case cases[] = {{TextLanguage::English, 44, {}},
                        {TextLanguage::Korean, 23, {true, 0}},
                        {TextLanguage::English, 96, {true, 3}},
                        {TextLanguage::Korean, 31, {true, 0}},
                        {TextLanguage::Japanese, 18, {false, 2}},
                        {TextLanguage::Korean, 60, {true, 0}}};
  std::vector<std::vector<std::uint8_t>> shared;
  for (const Case& c : cases) shared.push_back(Drawn(fonts.Face(c.language, c.size, c.style), text));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The case was asked for once above; asked for again up to the limit it is still drawn by the shared
    // face, the last of those asks opening a face of its own aside.
    TTF_Font* viaShared = nullptr;
    for (int ask = 2; ask <= FontLibrary::kOwnFaceAfter; ++ask) {
      viaShared = fonts.Face(c.language, c.size, c.style);
      EXPECT_EQ(Drawn(viaShared, text), shared[i]) << "case " << i << ", ask " << ask;
    }
    fonts.FinishOpening();
    TTF_Font* own = fonts.Face(c.language, c.size, c.style);
    EXPECT_NE(own, viaShared) << "case " << i;
    EXPECT_EQ(fonts.Face(c.language, c.size, c.style), own) << "a size asked for often keeps its face";
    ASSERT_FALSE(shared[i].empty()) << "case " << i;
    EXPECT_EQ(Drawn(own, text), shared[i]) << "case " << i;
  }
}

}  // namespace
}  // namespace croptangle::engine
