// Drawing the editor's tiles and art icons with ImGui: the tile body in the art set's colours (edge, rim,
// face), the art's picture from the tile atlas, the label and the gold mark; and the text with colour tags
// the error list is written in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tile_atlas.h"

struct ImDrawList;
struct ImVec2;

namespace croptangle::map_tool {

// One line of a text written with "<color=#RRGGBB>...</color>" tags: its colour (0xRRGGBB; `tagged` false
// for text outside any tag, drawn in the default colour) and its text without the tags.
struct ColoredLine {
  std::uint32_t rgb = 0;
  bool tagged = false;
  std::string text;
};
// Splits the text at its line feeds; each line takes the colour of the tag it lies in. Unknown or broken
// tags stay as text.
std::vector<ColoredLine> ParseColorTags(std::string_view text);

struct TileLook {
  bool dim = false;      // a floor below the one being edited: drawn gray
  bool preview = false;  // the pointer's preview tile: see-through
  bool gold = false;     // a tile of the gold group
  bool showArt = true;
};

class TilePainter {
 public:
  // The atlas must outlive the painter; null draws bodies and labels without pictures.
  explicit TilePainter(const engine::TileAtlas* atlas) : atlas_(atlas) {}

  // A tile with its top-left corner at `min` (screen pixels), `size` across.
  void DrawTile(ImDrawList* list, ImVec2 min, float size, std::string_view artSet, int art,
                const std::string& label, const TileLook& look) const;
  // The art's picture alone, fitted into the square at `min`.
  void DrawArt(ImDrawList* list, ImVec2 min, float size, std::string_view artSet, int art, bool dim) const;
  // The picture as an ImGui texture and its corners in the texture; false without a built atlas.
  bool ArtTexture(std::string_view artSet, int art, void** texture, ImVec2* uv0, ImVec2* uv1) const;

 private:
  const engine::TileAtlas* atlas_;
};

}  // namespace croptangle::map_tool
