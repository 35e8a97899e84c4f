// Tile bodies, art pictures and colour-tagged text for the editor's ImGui panels.
#include "map_tool/tile_painter.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/image.h"

namespace croptangle::map_tool {
namespace {

// A dimmed tile loses brightness but keeps its opacity: `dim` scales only red, green and blue,
// `alpha` only the alpha channel. A full channel of 1.0 becomes 140 when dimmed (0.55 * 255, cut
// to an integer).
ImU32 ToImColor(const engine::Color& c, bool dim, float alpha = 1.0f) {
  const float k = dim ? 0.55f : 1.0f;
  return IM_COL32(static_cast<int>(c.r * k * 255), static_cast<int>(c.g * k * 255),
                  static_cast<int>(c.b * k * 255), static_cast<int>(c.a * alpha * 255));
}

// Six hex digits as 0xRRGGBB.
bool HexRgb(std::string_view hex, std::uint32_t* rgb) {
  // `*rgb` is written only on success, so a malformed tag leaves the colour of the tag already
  // open unchanged.
  if (hex.size() != 6) return false;
  const std::optional<engine::Color> c = engine::ParseHexColor(hex);
  if (!c) return false;
  *rgb = static_cast<std::uint32_t>(c->R8()) << 16 | static_cast<std::uint32_t>(c->G8()) << 8 | c->B8();
  return true;
}

}  // namespace

// Walks the text once, building one line at a time. A line holds a single colour, so
// "<color=#FF0000>a</color>b" gives the text "ab" tagged 0xFF0000, and a second tag on the same
// line replaces the first one's colour.
std::vector<ColoredLine> ParseColorTags(std::string_view text) {
  std::vector<ColoredLine> lines;
  constexpr std::string_view kOpen = "<color=#", kClose = "</color>";
  bool inTag = false;
  std::uint32_t rgb = 0;
  ColoredLine line;
  // An open tag carries over line feeds: a line with no opening tag of its own takes its colour
  // here. The reset matters because moving from `line` does not clear its flag and number.
  auto flush = [&] {
    line.tagged = line.tagged || inTag;
    if (inTag) line.rgb = rgb;
    lines.push_back(std::move(line));
    line = {};
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      flush();
      ++i;
      continue;
    }
    // The 7 covers six digits and '>'. The length test must come before the index that reads '>'.
    // If any test fails, the '<' falls through and is kept as text.
    if (text.compare(i, kOpen.size(), kOpen) == 0 && i + kOpen.size() + 7 <= text.size() &&
        text[i + kOpen.size() + 6] == '>' && HexRgb(text.substr(i + kOpen.size(), 6), &rgb)) {
      inTag = true;
      line.tagged = true;
      line.rgb = rgb;
      i += kOpen.size() + 7;
      continue;
    }
    if (inTag && text.compare(i, kClose.size(), kClose) == 0) {
      inTag = false;
      i += kClose.size();
      continue;
    }
    line.text += text[i];
    ++i;
  }
  // Text ending in a line feed gets no extra empty line, while blank lines in the middle are kept.
  if (!line.text.empty()) flush();
  return lines;
}

// The outputs are written only when the result is true. The corners are fractions of the texture:
// a sprite 64 wide at x 128 in a texture 512 wide spans 0.25 to 0.375.
bool TilePainter::ArtTexture(std::string_view artSet, int art, void** texture, ImVec2* uv0,
                             ImVec2* uv1) const {
  if (!atlas_ || !atlas_->Built()) return false;
  engine::Sprite sprite = atlas_->Picture(artSet, art);
  if (!sprite.Valid() || !sprite.texture->Raw()) return false;
  const float w = static_cast<float>(sprite.texture->Width()),
              h = static_cast<float>(sprite.texture->Height());
  if (w <= 0 || h <= 0) return false;
  *texture = sprite.texture->Raw();
  *uv0 = ImVec2(sprite.source.x / w, sprite.source.y / h);
  *uv1 = ImVec2((sprite.source.x + sprite.source.w) / w, (sprite.source.y + sprite.source.h) / h);
  return true;
}

void TilePainter::DrawArt(ImDrawList* list, ImVec2 min, float size, std::string_view artSet, int art,
                          bool dim) const {
  void* texture = nullptr;
  ImVec2 uv0, uv1;
  if (!ArtTexture(artSet, art, &texture, &uv0, &uv1)) return;
  // The tint multiplies the picture, and 140 matches the 0.55 that ToImColor applies to the body,
  // so change both together.
  const ImU32 tint = dim ? IM_COL32(140, 140, 140, 255) : IM_COL32_WHITE;
  list->AddImage(texture, min, ImVec2(min.x + size, min.y + size), uv0, uv1, tint);
}

void TilePainter::DrawTile(ImDrawList* list, ImVec2 min, float size, std::string_view artSet, int art,
                           const std::string& label, const TileLook& look) const {
  const engine::TileArtSet fallback = engine::TileAtlas::FallbackSet();
  const engine::TileArtSet& set = atlas_ ? atlas_->Set(artSet) : fallback;
  const float alpha = look.preview ? 0.55f : 1.0f;
  const float radius = size * 0.16f;
  // The body reaches this far below `min.y + size`. At size 50 the radius is 8, the edge 4 and the
  // rim 2.5.
  const float edge = std::max(1.0f, size * 0.08f);
  const float rim = std::max(1.0f, size * 0.05f);
  const ImVec2 max(min.x + size, min.y + size);
  // The raised edge below the face, then the rim and the face.
  list->AddRectFilled(ImVec2(min.x, min.y + edge), ImVec2(max.x, max.y + edge),
                      ToImColor(set.backEdgeColor, look.dim, alpha), radius);
  list->AddRectFilled(min, max, ToImColor(set.borderColor, look.dim, alpha), radius);
  // The inner radius shrinks by the rim to keep the corners concentric, and stops at 0 on tiny
  // tiles, where the one-pixel minimum rim exceeds the radius.
  list->AddRectFilled(ImVec2(min.x + rim, min.y + rim), ImVec2(max.x - rim, max.y - rim),
                      ToImColor(set.faceColor, look.dim, alpha), std::max(0.0f, radius - rim));
  if (look.showArt) {
    const float picture = size * 0.62f;
    DrawArt(list, ImVec2(min.x + (size - picture) / 2, min.y + (size - picture) / 2 + size * 0.04f), picture,
            artSet, art, look.dim);
  }
  if (look.gold) {
    // Insetting the centre by rim and radius keeps the whole dot on the face.
    const float r = std::max(2.0f, size * 0.09f);
    list->AddCircleFilled(ImVec2(max.x - rim - r, min.y + rim + r), r, IM_COL32(255, 174, 0, 255));
  }
  // Smaller tiles go unlabelled, since the font never shrinks below 10 pixels.
  if (!label.empty() && size >= 14) {
    ImFont* font = ImGui::GetFont();
    const float fontSize = std::clamp(size * 0.34f, 10.0f, 22.0f);
    const ImVec2 textSize = font->CalcTextSizeA(fontSize, FLT_MAX, 0, label.c_str());
    const ImVec2 at(min.x + rim + 2, min.y + rim);
    list->AddRectFilled(ImVec2(at.x - 1, at.y), ImVec2(at.x + textSize.x + 2, at.y + textSize.y),
                        IM_COL32(255, 255, 255, static_cast<int>(170 * alpha)), 3.0f);
    list->AddText(font, fontSize, at, look.dim ? IM_COL32(60, 60, 60, 255) : IM_COL32(20, 20, 20, 255),
                  label.c_str());
  }
}

}  // namespace croptangle::map_tool
