// The snapshot viewer's page of the editor screen: the stage, date and identifier fields with their
// buttons, the list of the last answer, and the drawing of the selected snapshot (board, tray, items and
// counters).
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "map_tool/board_layout.h"
#include "map_tool/imgui_layer.h"
#include "map_tool/map_tool_screen.h"
#include "map_tool/map_tool_snapshot.h"
#include "map_tool/tile_painter.h"

namespace croptangle::map_tool {
namespace {

constexpr float kSnapshotListWidth = 420;
constexpr float kSnapshotToolbarHeight = 52;

// The reward codes of the in-play items in a snapshot (3..6) as their item names.
const char* ItemName(int rewardType) {
  // A code outside 3..6 gives "-", so the caller always gets a printable literal and an unexpected
  // item still shows with its count.
  switch (rewardType) {
    case 3:
      return "UNDO";
    case 4:
      return "HINT";
    case 5:
      return "SHUFFLE";
    case 6:
      return "STOCK_OVER";
    default:
      return "-";
  }
}

// Edits `text` through a fixed buffer. ImGui keys the input by `id`, whose "##" prefix hides it,
// so ids must differ within the window.
void TextField(const char* label, const char* id, std::string& text, float width) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(90);
  char buffer[32];
  // One byte is kept for the terminator, which std::string::copy does not write. At most 31 bytes
  // are shown.
  const std::size_t n = std::min(text.size(), sizeof buffer - 1);
  text.copy(buffer, n);
  buffer[n] = '\0';
  ImGui::SetNextItemWidth(width);
  // InputText returns true only on frames where the content was edited, so an untouched field
  // leaves `text` as it was.
  if (ImGui::InputText(id, buffer, sizeof buffer)) text = buffer;
}

}  // namespace

// Runs once per frame and needs `snapshot_` and `manager_` set. The list window comes first, so an
// entry hovered in this frame is already the selected one when the board window reads it.
void MapToolScreen::DrawSnapshotPage(const EditorFonts& fonts) {
  MapToolSnapshot& viewer = *snapshot_;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::SetNextWindowPos(ImVec2(0, kSnapshotToolbarHeight));
  ImGui::SetNextWindowSize(ImVec2(kSnapshotListWidth, display.y - kSnapshotToolbarHeight));
  if (ImGui::Begin("##snapshotList", nullptr, flags)) {
    ImGui::PushFont(fonts.title);
    ImGui::TextUnformatted("스냅샷");
    ImGui::PopFont();
    ImGui::Separator();
    TextField("스테이지", "##snapStage", viewer.stageField, 120);
    TextField("날짜", "##snapDate", viewer.dateField, 120);
    ImGui::SameLine();
    // A width of -1 stretches the button to the window's right edge.
    if (ImGui::Button("불러오기", ImVec2(-1, 0))) viewer.Load();
    TextField("Id", "##snapId", viewer.idField, 120);
    ImGui::SameLine();
    if (ImGui::Button("검색", ImVec2(-1, 0))) viewer.Search();
    if (ImGui::Button("비율 정렬", ImVec2(-1, 0))) viewer.SortByRatio();
    ImGui::Separator();
    ImGui::BeginChild("##entries");
    const auto& entries = viewer.Entries();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      const auto& e = entries[static_cast<std::size_t>(i)];
      // Selectable takes its ID from its text, so the index keeps two entries with equal lines
      // apart.
      ImGui::PushID(i);
      const std::string text = e.line1 + "\n" + e.line2;
      // The click result is ignored because hovering selects. The explicit height makes room for
      // both lines of the text.
      ImGui::Selectable(text.c_str(), viewer.Selected() == i, 0,
                        ImVec2(0, 2 * ImGui::GetTextLineHeight() + 4));
      // Moving the pointer over an entry draws its snapshot.
      if (ImGui::IsItemHovered()) viewer.Select(i);
      ImGui::Separator();
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  // ImGui requires End after every Begin, even one that returned false, so it stays outside the
  // `if`.
  ImGui::End();

  const ImVec2 pos(kSnapshotListWidth, kSnapshotToolbarHeight);
  const ImVec2 size(display.x - kSnapshotListWidth, display.y - kSnapshotToolbarHeight);
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  if (ImGui::Begin("##snapshotBoard", nullptr, flags | ImGuiWindowFlags_NoScrollbar)) {
    const MapToolSnapshot::Entry* entry = viewer.SelectedEntry();
    if (!entry) {
      ImGui::TextDisabled("Load / 검색");
    } else {
      const server::SnapShot& s = entry->snapshot;
      ImGui::PushFont(fonts.title);
      ImGui::TextUnformatted(fmt::format("Stage {}  -  {}", s.level, entry->line1).c_str());
      ImGui::PopFont();
      // Counters, then items, then the tray.
      const auto lines = MapToolSnapshot::InfoLines(*entry);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Four counters to a row: indices 0 to 3 share the first, and index 4 starts the next.
        if (i % 4 != 0) ImGui::SameLine(0, 24);
        ImGui::TextUnformatted(lines[i].c_str());
      }
      ImGui::TextUnformatted("아이템");
      for (const server::ItemInfo& item : s.useItems) {
        ImGui::SameLine();
        ImGui::Button((std::string(ItemName(item.type)) + " x" + std::to_string(item.count)).c_str());
      }
      const TilePainter painter(services_.atlas);
      const std::string& artSet = manager_->GetSelectedArt();
      ImGui::TextUnformatted("트레이");
      ImDrawList* list = ImGui::GetWindowDrawList();
      for (std::size_t i = 0; i < s.stockList.size(); ++i) {
        ImGui::SameLine();
        // The position is read before Dummy moves the cursor. Draw list calls take no layout
        // space, so Dummy reserves the 40 by 40 cell.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(40, 40));
        painter.DrawTile(list, at, 40, artSet, s.stockList[i], std::to_string(s.stockList[i]), TileLook{});
      }
      ImGui::Separator();
      // The remaining tiles at 60 reference units (two thirds of a pixel each at the editor's size), made
      // smaller when the board would not fit, centred in what is left of the panel.
      const auto tiles = MapToolSnapshot::RemainingTiles(s);
      const ImVec2 top = ImGui::GetCursorScreenPos();
      const ImVec2 room(pos.x + size.x - top.x - 10, pos.y + size.y - top.y - 10);
      if (!tiles.empty() && room.x > 20 && room.y > 20) {
        // Starting from inverted extremes, the first tile sets all four bounds. The extents are
        // then at least one `unit`, so the divisions below never meet zero.
        float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
        const float unit = MapToolSnapshot::kTileSize;
        for (const auto& [p, d] : tiles) {
          const BoardPoint o = TileViewOrigin(p, d, unit);
          minX = std::min(minX, o.x);
          minY = std::min(minY, o.y);
          maxX = std::max(maxX, o.x + unit);
          maxY = std::max(maxY, o.y + unit);
        }
        // The smallest ratio wins. Tiles spanning 600 by 480 units in a 300 by 400 room give 0.5
        // across and 0.83 down, so 0.5 beats two thirds and a tile is 30 pixels.
        const float scale = std::min(
            {kEditorWindowHeight / kEditorReferenceHeight, room.x / (maxX - minX), room.y / (maxY - minY)});
        const float tile = unit * scale;
        const ImVec2 origin(top.x + (room.x - (maxX - minX) * scale) / 2,
                            top.y + (room.y - (maxY - minY) * scale) / 2);
        // A draw list paints in call order, so where tiles overlap the later one in `tiles` ends
        // up on top.
        for (const auto& [p, d] : tiles) {
          const BoardPoint o = TileViewOrigin(p, d, tile);
          const float x = origin.x + o.x - minX * scale;
          // Layout y grows upwards and screen y downwards, so y is flipped about `maxY`. With minY
          // 0, maxY 480, scale 0.5 and tile 30, a tile at o.y 210 lands on origin.y, and one at 0
          // lands 210 pixels lower.
          const float y = origin.y + (maxY * scale - o.y) - tile;
          painter.DrawTile(list, ImVec2(x, y), tile, artSet, d.group, TileLabel(p, d), TileLook{});
        }
      } else if (tiles.empty()) {
        ImGui::TextDisabled("-");
      }
    }
  }
  ImGui::End();
}

}  // namespace croptangle::map_tool
