// The editor screen's own rules: pointer to position, tile view places and labels, floor looks, drawing
// order, the colour-tagged error text, the shortcuts, and the glyphs the font atlas must hold.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "map_tool/board_layout.h"
#include "map_tool/editor_shortcuts.h"
#include "map_tool/map_tool_screen.h"
#include "map_tool/tile_painter.h"

namespace croptangle::map_tool {
namespace {

using puzzle::TileData;
using puzzle::TilePos;

TEST(BoardLayout, PointerToPosCutsHalfStepsAndRefusesTheEdges) {
  // A 13-tile board 260 pixels wide: tiles of 20, half steps of 10.
  struct Case {
    float a, b;
    std::optional<TilePos> want;
  };
  const Case cases[] = {
      {0, 0, TilePos(3, 0, 0, 0)},
      {9.9f, 10, TilePos(3, 0, 1, 0)},
      {249.9f, 249.9f, TilePos(3, 24, 24, 0)},  // the last half step where a tile still fits
      {250, 100, std::nullopt},                 // within the last half step of the right edge
      {100, 250, std::nullopt},
      {-0.1f, 5, std::nullopt},
      {5, -0.1f, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointerToPos({c.a, c.b}, 260, 260, 13, 3), c.want) << c.a << ", " << c.b;
  }
}

TEST(BoardLayout, TileViewsStandAtHalfStepsWithThePileShiftInTheirDirection) {
  const float tile = 60, shift = 15.5f;
  struct Case {
    TilePos pos;
    int direction;
    float x, y;
  };
  const Case cases[] = {
      {TilePos(1, 4, 6, 0), 2, 120, 180},              // stack 0: no shift, whatever the direction
      {TilePos(1, 4, 6, 2), 1, 120, 180 + 2 * shift},  // up
      {TilePos(1, 4, 6, 2), 2, 120 + 2 * shift, 180},  // right
      {TilePos(1, 4, 6, 1), 3, 120, 180 - shift},      // down
      {TilePos(1, 4, 6, 1), 4, 120 - shift, 180},      // left
      {TilePos(1, 4, 6, 1), 7, 120, 180 + shift},      // outside 1..4: up
  };
  for (const Case& c : cases) {
    const BoardPoint p = TileViewOrigin(c.pos, TileData(1, c.direction), tile);
    EXPECT_FLOAT_EQ(p.x, c.x) << "direction " << c.direction;
    EXPECT_FLOAT_EQ(p.y, c.y) << "direction " << c.direction;
  }
}

TEST(BoardLayout, LabelsFloorsAndDrawingOrder) {
  EXPECT_EQ(TileLabel(TilePos(1, 0, 0, 0), TileData(0, 0)), "?");
  EXPECT_EQ(TileLabel(TilePos(1, 0, 0, 0), TileData(7, 0)), "7");
  EXPECT_EQ(TileLabel(TilePos(1, 0, 0, 2), TileData(5, 3)), "R25");
  EXPECT_EQ(TileLabel(TilePos(1, 0, 0, 0), TileData(0, 1)), "R0?");

  EXPECT_EQ(LookOnFloor(3, 2), FloorLook::Hidden);
  EXPECT_EQ(LookOnFloor(2, 2), FloorLook::Focus);
  EXPECT_EQ(LookOnFloor(1, 2), FloorLook::Below);

  // Floor up, then y down, then stack up, then x up.
  std::vector<std::pair<TilePos, TileData>> tiles = {
      {TilePos(2, 0, 0, 0), TileData(1, 0)}, {TilePos(1, 5, 2, 0), TileData(1, 0)},
      {TilePos(1, 5, 8, 1), TileData(1, 1)}, {TilePos(1, 5, 8, 0), TileData(1, 1)},
      {TilePos(1, 2, 2, 0), TileData(1, 0)},
  };
  const auto ordered = InDrawingOrder(tiles);
  std::vector<TilePos> got;
  for (const auto& [p, d] : ordered) got.push_back(p);
  EXPECT_EQ(got, (std::vector<TilePos>{TilePos(1, 5, 8, 0), TilePos(1, 5, 8, 1), TilePos(1, 2, 2, 0),
                                       TilePos(1, 5, 2, 0), TilePos(2, 0, 0, 0)}));
}

TEST(ErrorText, ColourTagsColourTheirLines) {
  const auto lines = ParseColorTags(
      "<color=#FF0000>- 타일 수가 3의 배수가 아닙니다.</color>\n<color=#FF9400>- warn</color>\nplain\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "- 타일 수가 3의 배수가 아닙니다.");
  EXPECT_TRUE(lines[0].tagged);
  EXPECT_EQ(lines[0].rgb, 0xFF0000u);
  EXPECT_EQ(lines[1].rgb, 0xFF9400u);
  EXPECT_FALSE(lines[2].tagged);
  EXPECT_EQ(lines[2].text, "plain");
  EXPECT_TRUE(ParseColorTags("").empty());
  // A broken tag stays as text.
  EXPECT_EQ(ParseColorTags("<color=#GG0000>x").at(0).text, "<color=#GG0000>x");
}

TEST(Shortcuts, CommandsAndWhenTheyAreIgnored) {
  struct Case {
    KeyChord key;
    bool loading;
    EditorCommand want;
  };
  const KeyChord lctrl{0, true, true, false, false};
  auto with = [](KeyChord k, int scancode) {
    k.scancode = scancode;
    return k;
  };
  KeyChord rctrl = lctrl;
  rctrl.leftCtrl = false;
  KeyChord ctrlShift = lctrl;
  ctrlShift.shift = true;
  KeyChord typing = lctrl;
  typing.typing = true;
  const Case cases[] = {
      {with(lctrl, SDL_SCANCODE_S), false, EditorCommand::Save},
      {with(lctrl, SDL_SCANCODE_C), false, EditorCommand::Copy},
      {with(lctrl, SDL_SCANCODE_V), false, EditorCommand::Paste},
      {with(lctrl, SDL_SCANCODE_S), true, EditorCommand::None},  // the loading overlay shows
      {with(lctrl, SDL_SCANCODE_C), true, EditorCommand::None},
      {with(lctrl, SDL_SCANCODE_V), true, EditorCommand::None},
      {with(rctrl, SDL_SCANCODE_S), false, EditorCommand::None},  // left Control only
      {with(lctrl, SDL_SCANCODE_Z), false, EditorCommand::Undo},
      {with(rctrl, SDL_SCANCODE_Z), false, EditorCommand::Undo},
      {with(ctrlShift, SDL_SCANCODE_Z), false, EditorCommand::Redo},
      {with(lctrl, SDL_SCANCODE_Y), false, EditorCommand::Redo},
      {with(typing, SDL_SCANCODE_V), false, EditorCommand::None},  // a field takes its own paste
      {with(KeyChord{}, SDL_SCANCODE_W), false, EditorCommand::FloorUp},
      {with(KeyChord{}, SDL_SCANCODE_Q), false, EditorCommand::FloorDown},
      {with(KeyChord{0, false, false, false, true}, SDL_SCANCODE_W), false, EditorCommand::None},
      {with(KeyChord{}, SDL_SCANCODE_W), true, EditorCommand::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForKey(c.key, c.loading), c.want)
        << "scancode " << c.key.scancode << " ctrl " << c.key.ctrl << " loading " << c.loading;
  }
}

// Every Hangul syllable in the editor's sources (its panels, the controller's messages and notices) is in
// the font atlas's glyph list; one missing shows as "?" on screen.
TEST(EditorFont, GlyphListHoldsEveryHangulTheEditorShows) {
  const std::filesystem::path root = std::filesystem::path(std::getenv("CROPTANGLE_SOURCE_DIR")) / "src";
  std::set<char32_t> listed;
  auto hangul = [](const std::string& text, std::set<char32_t>& out) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      const auto c0 = static_cast<unsigned char>(text[i]);
      if ((c0 & 0xF0) != 0xE0) continue;
      const char32_t cp = (static_cast<char32_t>(c0 & 0x0F) << 12) |
                          (static_cast<char32_t>(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                          (static_cast<char32_t>(static_cast<unsigned char>(text[i + 2]) & 0x3F));
      if (cp >= 0xAC00 && cp <= 0xD7A3) out.insert(cp);
      i += 2;
    }
  };
  hangul(MapToolScreen::GlyphText(), listed);
  int files = 0;
  for (const char* dir : {"map_tool", "puzzle"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      std::set<char32_t> used;
      hangul(text.str(), used);
      for (char32_t cp : used) {
        EXPECT_TRUE(listed.count(cp)) << entry.path() << " shows U+" << std::hex << static_cast<unsigned>(cp);
      }
      ++files;
    }
  }
  EXPECT_GT(files, 5);
}

}  // namespace
}  // namespace croptangle::map_tool
