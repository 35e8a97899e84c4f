// The level editor's screen: window and reference size, the controller and its host calls, the shortcuts,
// and the ImGui panels of the editor page.
#include "map_tool/map_tool_screen.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/base/logging.h"
#include "map_tool/board_layout.h"
#include "map_tool/imgui_layer.h"
#include "map_tool/map_tool_snapshot.h"
#include "map_tool/tile_painter.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_notice.h"

namespace croptangle::map_tool {

// A whole-number field: it shows the model's value while it is not being typed in.
struct IntField {
  // The buffer the input widget edits. NumberField overwrites it with the model's value on each
  // frame that starts with the field inactive.
  int shown = 0;
  // Whether the widget was active when it was last drawn; this keeps half-typed digits from being
  // replaced by the model's value.
  bool editing = false;
};

namespace {

using puzzle::TilePos;

// The board panel gets what these four sizes leave over. On a 1600 x 900 display that is 1600 -
// 330 - 300 = 970 wide and 900 - 52 - 128 = 720 high.
constexpr float kToolbarHeight = 52;
constexpr float kLeftWidth = 330;
constexpr float kRightWidth = 300;
constexpr float kMessagesHeight = 128;
constexpr ImGuiWindowFlags kDockedFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoBringToFrontOnFocus;

const ImVec4 kGoldHighlight(1.0f, 0.68f, 0.0f, 1.0f);
const ImVec4 kChosenHighlight(1.0f, 0.0f, 0.86f, 1.0f);
const ImVec4 kCountRed(0.86f, 0.08f, 0.08f, 1.0f);
const ImVec4 kGoldRow(1.0f, 0.93f, 0.45f, 1.0f);
const ImVec4 kStackGreen(0.35f, 0.78f, 0.35f, 1.0f);

// A docked panel: a fixed window at its place in the layout.
bool BeginDocked(const char* name, ImVec2 pos, ImVec2 size, ImGuiWindowFlags extra = 0) {
  // Both settings apply to the next Begin only, so they are given again each frame and the panels
  // follow the display size. ImGui wants End even when Begin returns false, which is why the
  // callers' early exits call it too.
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  return ImGui::Begin(name, nullptr, kDockedFlags | extra);
}

void SectionTitle(const EditorFonts& fonts, const char* text) {
  ImGui::PushFont(fonts.title);
  ImGui::TextUnformatted(text);
  ImGui::PopFont();
  ImGui::Separator();
}

// "N1" of tile count / 3.
std::string SetsText(int tiles) {
  // Tiles are matched in threes: 6 tiles give "2.0" and 7 give "2.3", so a fraction shows that a
  // group does not divide into whole sets.
  return fmt::format("{:.1f}", static_cast<double>(tiles) / 3.0);
}

// With `onEnter` the field reports a value on Enter or its step buttons, else on every change.
bool NumberField(const char* id, IntField& field, int current, float width, bool stepButtons, bool onEnter) {
  if (!field.editing) field.shown = current;
  ImGui::SetNextItemWidth(width);
  // A step of 0 leaves out the plus and minus buttons. The typed number stays in field.shown, so
  // callers read it from there after a true result.
  const bool changed = ImGui::InputInt(id, &field.shown, stepButtons ? 1 : 0, 0,
                                       onEnter ? ImGuiInputTextFlags_EnterReturnsTrue : 0);
  // This asks about the item submitted last, so it has to follow InputInt directly. The answer is
  // used at the top of the next frame's call.
  field.editing = ImGui::IsItemActive();
  return changed;
}

// Writes into the style of the ImGui context that is current, so a context must exist before this
// is called.
void SetEditorStyle() {
  // This resets the whole colour table, so the overrides below have to come after it.
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.FrameRounding = 4;
  style.GrabRounding = 4;
  style.WindowBorderSize = 1;
  style.FramePadding = ImVec2(7, 4);
  style.ItemSpacing = ImVec2(8, 6);
  style.WindowPadding = ImVec2(10, 8);
  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = ImVec4(0.95f, 0.95f, 0.96f, 1.0f);
  c[ImGuiCol_ChildBg] = ImVec4(1, 1, 1, 1);
  c[ImGuiCol_Border] = ImVec4(0.74f, 0.76f, 0.80f, 1.0f);
  c[ImGuiCol_Button] = ImVec4(0.86f, 0.88f, 0.92f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.74f, 0.82f, 0.95f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.58f, 0.72f, 0.95f, 1.0f);
  c[ImGuiCol_Header] = ImVec4(0.72f, 0.82f, 0.98f, 1.0f);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.80f, 0.87f, 0.98f, 1.0f);
  c[ImGuiCol_HeaderActive] = ImVec4(0.62f, 0.76f, 0.98f, 1.0f);
}

}  // namespace

// The texts of the fields while they are not being typed in.
struct MapToolScreen::FieldCache {
  // ImGui edits numbers in place, so each field needs a buffer that lives from one frame to the
  // next. These belong to the toolbar and the settings panel.
  IntField stage, size, maxFloor, reward;
  IntField exp[3];
  // Indexed by group number. Entry 0 stands for the "?" row, which has no set field, and
  // DrawGroupPanel resizes the list to the group count plus one.
  std::vector<IntField> setCounts;
  // The controller's error text already split into coloured lines. RefreshErrorLines replaces the
  // list as a whole and DrawMessagesPanel reads it every frame.
  std::vector<ColoredLine> errorLines;
};

// The characters matter here, not the wording or the order: the layer bakes its font atlas from
// this text and ImGui's default ranges. A panel text with a new Hangul syllable needs that
// syllable added here, or it shows as the fallback glyph.
const std::string& MapToolScreen::GlyphText() {
  static const std::string text = std::string(
      // The validation's messages, the info text and the notices.
      "지정한 아트 수가 0개 입니다. 3의 배수로 찍히지 않은 그룹이 있습니다 타일 수가 3의 배수가 아닙니다. "
      "지정된 그룹 수가 총 그룹 수와  같지 않습니다. 맵에 지정되지 않은 그룹이 있습니다 "
      "지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다 타일 수 : 세트 수 : 에러를 해결하고 저장하세요 "
      // The snapshot viewer.
      "스테이지가 잘못 입력 되었습니다. 날짜가 잘못 입력 되었습니다. 더이상 데이터가 없습니다. "
      "날짜를 8글자로 맞춰주세요. 실패 데이터가 없습니다. 서버 주소가 설정되지 않았습니다. "
      "서버에서 답을 받지 못했습니다. 타일수: 비율: 빌드버전: 맵버전: 이어하기: 페이즈: 획득경험치: "
      "사용코인: "
      "남은타일수: "
      // The panels' own labels.
      "스테이지 페이즈 저장 불러오기 복사 붙여넣기 되돌리기 다시하기 플레이 테스트 스냅샷 뷰어 에디터로 "
      "아트 세트 아트 그룹 세트 골드 보드 크기 층 수 현재 층 쌓기 방향 위 아래 왼쪽 오른쪽 위층 아래층 "
      "타일 이동 상하 반전 좌우 반전 회전 난이도 클리어 보상 별 경험치 정보 에러 없음 날짜 검색 정렬 "
      "목록 트레이 아이템 레벨 에러를 해결하면 플레이할 수 있습니다 저장소 ← → ↑ ↓ ° ▲ ▼ ◀ ▶");
  return text;
}

MapToolScreen::MapToolScreen(MapToolScreenServices services, engine::Node& root)
    : services_(std::move(services)), root_(root), fields_(std::make_unique<FieldCache>()) {
  // The engine is optional. Without one the controller and the snapshot viewer are still built,
  // but no window sizes are set and no ImGui layer is created to drive the panels.
  if (services_.engine) {
    services_.engine->SetOutputSize(kEditorWindowWidth, kEditorWindowHeight);
    services_.engine->SetDesignSize({kEditorReferenceWidth, kEditorReferenceHeight});
  }
  // The session is required, as it is dereferenced here. The screen passes itself as the host the
  // controller calls back, so the controller must not be used after the screen is gone.
  manager_ =
      std::make_unique<MapToolManager>(*services_.session, *this, services_.store, services_.clipboard);
  // The controller re-evaluates the rules only for events somebody listens to: the screen listens to all.
  for (int t = 0; t < kMapToolEventTypeCount; ++t) {
    // Event values run from 0 to the count less one, and the ids are pushed in that order. So
    // listenerIds_[t] belongs to event t, which the destructor relies on when it removes them.
    const auto type = static_cast<MapToolEventType>(t);
    if (type == MapToolEventType::Error_List_Changed) {
      listenerIds_.push_back(manager_->AddEvent(type, [this] { RefreshErrorLines(); }));
    } else {
      // The empty listener does nothing itself; being registered is what makes the controller do
      // its work for this event.
      listenerIds_.push_back(manager_->AddEvent(type, [] {}));
    }
  }
  // Made before the snapshot viewer, which is handed the raw pointer below. Without a network
  // service that pointer is null.
  if (services_.network) snapshotSource_ = std::make_unique<NetworkSnapshotSource>(*services_.network);
  MapToolSnapshot::Hooks hooks;
  // The hooks capture this screen, so the snapshot viewer may call them only while the screen
  // lives.
  hooks.notice = [this](const std::string& text) { ShowNotice(text); };
  hooks.setLoading = [this](bool on) { SetLoading(on); };
  snapshot_ =
      std::make_unique<MapToolSnapshot>(services_.preferences, snapshotSource_.get(), std::move(hooks));
  if (services_.engine) {
    layer_ = root_.AddChild<ImGuiLayer>(
        *services_.engine, [this](const EditorFonts& fonts) { BuildFrame(fonts); }, GlyphText());
    layer_->StretchToParent();
    // layer_ is a plain pointer to a node in the scene tree. TakeDownLayer asks this handle
    // whether the node still lives before it touches the pointer.
    layerLife_ = layer_->Owner();
    // This comes after the layer is added, because the layer's constructor creates the ImGui
    // context that holds the style.
    SetEditorStyle();
  }
}

MapToolScreen::~MapToolScreen() {
  // Quitting in the editor leaves the window as it is; leaving the scene went through Hide.
  TakeDownLayer();
  // The loop index is both the event type and the place of its id. The listeners capture this
  // screen, so they are taken off while the controller still exists.
  for (int t = 0; t < kMapToolEventTypeCount && t < static_cast<int>(listenerIds_.size()); ++t) {
    manager_->RemoveEvent(static_cast<MapToolEventType>(t), listenerIds_[static_cast<std::size_t>(t)]);
  }
}

void MapToolScreen::Start() {
  manager_->Start();
  // Called directly so that the messages panel matches the controller's text after Start, whether
  // or not Start raised the error event.
  RefreshErrorLines();
}

// Runs from both Hide and the destructor. The drag flag and the layer pointer are cleared on the
// way, so a second run finds nothing to do.
void MapToolScreen::TakeDownLayer() {
  // Leaving in the middle of a drag still closes the open edit group, so BeginEditGroup keeps its
  // matching end.
  if (dragging_) {
    manager_->EndEditGroup();
    dragging_ = false;
  }
  // The layer's ImGui backends go before the renderer they draw with may change.
  if (layer_ && layerLife_.Alive()) layer_->Destroy();
  layer_ = nullptr;
}

void MapToolScreen::Hide() {
  // A repeated call returns here, so the game's design and window sizes are put back once and
  // later changes to them are not overwritten.
  if (hidden_) return;
  hidden_ = true;
  TakeDownLayer();
  if (services_.engine) {
    services_.engine->SetDesignSize({kGameReferenceWidth, kGameReferenceHeight});
    services_.engine->SetOutputSize(kGameWindowWidth, kGameWindowHeight);
  }
}

void MapToolScreen::ShowNotice(const std::string& text) {
  // Without a popup manager the text goes to the log instead of the screen.
  if (!services_.popups) {
    engine::LogInfo("map tool notice: {}", text);
    return;
  }
  if (auto* notice = services_.popups->Open<shell::PopupNotice>(shell::E_Popup::PopupNotice)) {
    notice->SetNoticeDesc(text);
  }
}

void MapToolScreen::SetLoading(bool showing) {
  if (services_.setLoading) services_.setLoading(showing);
}

bool MapToolScreen::StartPlayTest(const puzzle::MapPacketData& level) {
  // The result tells whether a play-test handler is set, not how the test itself went.
  if (!services_.startPlayTest) return false;
  services_.startPlayTest(level);
  return true;
}

// True while the host, the controller or the snapshot viewer is busy, or while a popup is open. It
// is worked out anew on each call, so the answer can change within a frame, for example after a
// toolbar click that starts a load.
bool MapToolScreen::Blocked() const {
  const bool loading =
      (services_.isLoading && services_.isLoading()) || manager_->IsLoading() || snapshot_->Waiting();
  const bool popup = services_.popups && services_.popups->GetOpendPopupCount() > 0;
  return loading || popup;
}

void MapToolScreen::RefreshErrorLines() {
  // Parsing happens when the error list changes, not in the drawing code, which runs every frame.
  fields_->errorLines = ParseColorTags(manager_->GetErrorText());
}

void MapToolScreen::RunCommand(EditorCommand command) {
  switch (command) {
    case EditorCommand::Save:
      manager_->SaveMap();
      break;
    case EditorCommand::Copy:
      manager_->CopyMap();
      break;
    case EditorCommand::Paste:
      manager_->PasteMap();
      break;
    case EditorCommand::Undo:
      manager_->Undo();
      break;
    case EditorCommand::Redo:
      manager_->Redo();
      break;
    case EditorCommand::FloorUp:
      // No range is checked here: on the top floor this asks for one above it, and on floor 1 the
      // command below asks for 0. What becomes of such a request is up to ChangeCurrentFloor.
      manager_->ChangeCurrentFloor(manager_->Floor() + 1);
      break;
    case EditorCommand::FloorDown:
      manager_->ChangeCurrentFloor(manager_->Floor() - 1);
      break;
    case EditorCommand::None:
      break;
  }
}

void MapToolScreen::HandleKeys() {
  const ImGuiIO& io = ImGui::GetIO();
  const bool loading = (services_.isLoading && services_.isLoading()) || manager_->IsLoading();
  for (int scancode : {SDL_SCANCODE_S, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_Z, SDL_SCANCODE_Y,
                       SDL_SCANCODE_W, SDL_SCANCODE_Q}) {
    // The SDL2 backend files keys under their SDL scancodes, so these can be passed straight in.
    // The second argument turns on key repeat: holding Control + Z keeps undoing.
    if (!ImGui::IsKeyPressed(scancode, true)) continue;
    KeyChord key;
    key.scancode = scancode;
    // ImGui's KeyCtrl covers both Control keys, so the left one is read from the key table.
    // CommandForKey needs it for save, copy and paste.
    key.leftCtrl = io.KeysDown[SDL_SCANCODE_LCTRL];
    key.ctrl = io.KeyCtrl;
    key.shift = io.KeyShift;
    // ImGui sets this while a text field is active, which keeps a typed W or Q from changing the
    // floor.
    key.typing = io.WantTextInput;
    RunCommand(CommandForKey(key, loading));
  }
}

void MapToolScreen::BuildFrame(const EditorFonts& fonts) {
  // Polled before Blocked is read, so that whatever the store's answer changes already counts in
  // this frame.
  if (services_.store) services_.store->Poll();
  // Kept for the whole frame so that BeginDisabled and EndDisabled stay paired, even if a click
  // further down opens a popup or starts a load.
  const bool blocked = Blocked();
  // Something that blocks the editor in mid-drag ends the undo step at once. EditWithMouse would
  // otherwise keep the group open for as long as the button is held.
  if (blocked && dragging_) {
    manager_->EndEditGroup();
    dragging_ = false;
  }
  ImGui::PushFont(fonts.body);
  if (blocked) ImGui::BeginDisabled();
  // Disabling affects widgets, not key queries, so the shortcuts need their own test for a blocked
  // screen.
  if (!blocked && page_ == Page::Editor) HandleKeys();
  DrawToolbar(fonts);
  // The toolbar may just have changed page_, so the new page's panels appear in the same frame as
  // the click.
  if (page_ == Page::Editor) {
    DrawArtPanel(fonts);
    DrawGroupPanel(fonts);
    DrawBoardPanel(fonts);
    DrawSettingsPanel(fonts);
    DrawMessagesPanel(fonts);
  } else {
    DrawSnapshotPage(fonts);
  }
  if (blocked) ImGui::EndDisabled();
  ImGui::PopFont();
}

void MapToolScreen::DrawToolbar(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!BeginDocked("##toolbar", ImVec2(0, 0), ImVec2(display.x, kToolbarHeight),
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar)) {
    ImGui::End();
    return;
  }
  ImGui::PushFont(fonts.title);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(page_ == Page::Editor ? "Map Tool" : "Snapshot Viewer");
  ImGui::PopFont();
  ImGui::SameLine(0, 24);
  if (page_ == Page::Snapshots) {
    if (ImGui::Button("◀ 에디터로")) page_ = Page::Editor;
    ImGui::End();
    return;
  }
  const puzzle::MapData& level = manager_->Level();
  // Stage number: a different number above 0 loads that level; anything else shows the number again.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("스테이지");
  ImGui::SameLine();
  // ArrowButton stands first in the condition so that it is drawn on every stage. On stage 1 a
  // click does nothing, since 0 is not a valid number.
  if (ImGui::ArrowButton("##stagePrev", ImGuiDir_Left) && level.gid - 1 > 0) manager_->LoadMap(level.gid - 1);
  ImGui::SameLine();
  if (NumberField("##stage", fields_->stage, level.gid, 70, false, true)) {
    if (fields_->stage.shown > 0 && fields_->stage.shown != level.gid)
      manager_->LoadMap(fields_->stage.shown);
    // Puts the model's number back after each entry, so a refused one such as 0 does not stay in
    // the field.
    fields_->stage.shown = level.gid;
  }
  ImGui::SameLine();
  if (ImGui::ArrowButton("##stageNext", ImGuiDir_Right)) manager_->LoadMap(level.gid + 1);
  ImGui::SameLine(0, 20);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("페이즈");
  ImGui::SameLine();
  if (ImGui::ArrowButton("##phasePrev", ImGuiDir_Left)) manager_->PhaseChange(false);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  // Phases count from 0 in the data and from 1 on screen: nowPhase 0 shows as 1.
  ImGui::TextUnformatted(std::to_string(level.nowPhase + 1).c_str());
  ImGui::SameLine();
  if (ImGui::ArrowButton("##phaseNext", ImGuiDir_Right)) manager_->PhaseChange(true);
  ImGui::SameLine(0, 20);
  if (ImGui::Button("저장")) manager_->SaveMap();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ctrl+S");
  ImGui::SameLine();
  if (ImGui::Button("복사")) manager_->CopyMap();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ctrl+C");
  ImGui::SameLine();
  if (ImGui::Button("붙여넣기")) manager_->PasteMap();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ctrl+V");
  ImGui::SameLine(0, 20);
  ImGui::BeginDisabled(!manager_->CanUndo());
  if (ImGui::Button("되돌리기")) manager_->Undo();
  ImGui::EndDisabled();
  // ImGui does not report a disabled item as hovered by default. The flag keeps the shortcut hint
  // available while there is nothing to undo; the redo button does the same.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Ctrl+Z");
  ImGui::SameLine();
  ImGui::BeginDisabled(!manager_->CanRedo());
  if (ImGui::Button("다시하기")) manager_->Redo();
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Ctrl+Shift+Z / Ctrl+Y");
  ImGui::SameLine(0, 20);
  // Read once, so the button's colour and its tooltip agree within the frame even if the click
  // changes the rules' result.
  const bool error = manager_->IsNowError();
  ImGui::PushStyleColor(ImGuiCol_Button,
                        error ? ImVec4(0.80f, 0.80f, 0.80f, 1) : ImVec4(0.42f, 0.75f, 0.36f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.50f, 0.84f, 0.44f, 1));
  // A play-test with failing rules is refused without a message; the button says so before the click.
  if (ImGui::Button("▶ 플레이 테스트")) manager_->PlayGame();
  // Matches the two colours pushed above. Popping a colour submits no item, so the hover test that
  // follows still refers to the play-test button.
  ImGui::PopStyleColor(2);
  if (error && ImGui::IsItemHovered()) ImGui::SetTooltip("에러를 해결하면 플레이할 수 있습니다");
  ImGui::SameLine();
  if (ImGui::Button("스냅샷 뷰어")) page_ = Page::Snapshots;
  if (services_.store) {
    const std::string where = "저장소: " + services_.store->Describe();
    const float w = ImGui::CalcTextSize(where.c_str()).x;
    // The offset counts from the window's left edge and ends the text 14 short of the right one:
    // on a display 1600 wide, a text of 200 starts at 1386.
    ImGui::SameLine(std::max(ImGui::GetCursorPosX() + 10, display.x - w - 14));
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", where.c_str());
  }
  ImGui::End();
}

void MapToolScreen::DrawArtPanel(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // DrawGroupPanel starts its panel at the toolbar's height plus this same 330, so the two numbers
  // have to change together.
  const float height = 330;
  if (!BeginDocked("아트##arts", ImVec2(0, kToolbarHeight), ImVec2(kLeftWidth, height),
                   ImGuiWindowFlags_NoTitleBar)) {
    ImGui::End();
    return;
  }
  (void)display;
  SectionTitle(fonts, "아트");
  // The art set the board draws with.
  const std::string& selected = manager_->GetSelectedArt();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("아트 세트");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-1);
  // A missing atlas skips the combo altogether. EndCombo belongs inside this block, as ImGui wants
  // it only when BeginCombo returned true.
  if (services_.atlas && ImGui::BeginCombo("##artSet", services_.atlas->Set(selected).sourceName.c_str())) {
    const TilePainter painter(services_.atlas);
    for (const engine::TileArtSet& set : services_.atlas->Sets()) {
      // Every row uses the same "##set" label, so the set's name on the id stack is what tells the
      // rows apart.
      ImGui::PushID(set.sourceName.c_str());
      // Taken before the Selectable moves the cursor on; the picture and the name are then painted
      // over the row at this place.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      if (ImGui::Selectable("##set", set.sourceName == services_.atlas->Set(selected).sourceName, 0,
                            ImVec2(0, 26))) {
        manager_->SetSelectedArt(set.sourceName);
      }
      painter.DrawArt(ImGui::GetWindowDrawList(), at, 26, set.sourceName, 0, false);
      ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 32, at.y + 4), ImGui::GetColorU32(ImGuiCol_Text),
                                          set.sourceName.c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // One button per art number; a chosen art shows its highlight.
  const TilePainter painter(services_.atlas);
  const int gold = manager_->NowPhase().goldIndex;
  const float cell = 54;
  for (int art = 0; art < engine::TileAtlas::kArtCount; ++art) {
    ImGui::PushID(art);
    // Every fifth art starts a new row. Five cells of 54 with four gaps of 6 take 294, which fits
    // the 310 left inside the panel's padding.
    if (art % 5 != 0) ImGui::SameLine(0, 6);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool chosen = manager_->IsArtContain(art);
    // The invisible button only takes up the space and the click; the cell's look is drawn by hand
    // below. As chosen was read before the click, the highlight changes one frame later.
    if (ImGui::InvisibleButton("##art", ImVec2(cell, cell))) {
      if (chosen) {
        manager_->RemoveArt(art);
      } else {
        manager_->AddArt(art);
      }
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 end(at.x + cell, at.y + cell);
    list->AddRectFilled(
        at, end, ImGui::GetColorU32(ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered : ImGuiCol_ChildBg), 6);
    painter.DrawArt(list, ImVec2(at.x + 5, at.y + 5), cell - 10, selected, art, false);
    if (chosen) {
      const ImVec4 c = art == gold ? kGoldHighlight : kChosenHighlight;
      list->AddRect(at, end, ImGui::GetColorU32(c), 6, 0, 3.5f);
    } else {
      list->AddRect(at, end, ImGui::GetColorU32(ImGuiCol_Border), 6);
    }
    list->AddText(ImVec2(at.x + 3, at.y + 1), IM_COL32(90, 90, 90, 255), std::to_string(art).c_str());
    ImGui::PopID();
  }
  ImGui::End();
}

void MapToolScreen::DrawGroupPanel(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float top = kToolbarHeight + 330;
  if (!BeginDocked("그룹##groups", ImVec2(0, top), ImVec2(kLeftWidth, display.y - top),
                   ImGuiWindowFlags_NoTitleBar)) {
    ImGui::End();
    return;
  }
  SectionTitle(fonts, "그룹");
  const int groups = manager_->GroupCount();
  // One entry more than the groups, so that a group number can be used as the index. Added entries
  // start inactive and pick up the model's value when first drawn.
  fields_->setCounts.resize(static_cast<std::size_t>(groups + 1));
  const TilePainter painter(services_.atlas);
  const std::string& artSet = manager_->GetSelectedArt();
  if (ImGui::BeginTable("##groupRows", 4,
                        ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY)) {
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("그룹", ImGuiTableColumnFlags_WidthFixed, 92);
    ImGui::TableSetupColumn("N1", ImGuiTableColumnFlags_WidthFixed, 52);
    ImGui::TableSetupColumn("세트", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("골드", ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableHeadersRow();
    for (int g = 0; g <= groups; ++g) {
      // The widgets in every row share the same labels, so the group number keeps their ids apart.
      ImGui::PushID(g);
      ImGui::TableNextRow(0, 34);
      if (g > 0 && manager_->IsGoldIndex(g)) {
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ImGui::GetColorU32(kGoldRow));
      }
      ImGui::TableNextColumn();
      // Clicking a row selects its group; the selected one is highlighted.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The row's Selectable spans all columns. Allowing overlap lets the number field and the
      // checkbox drawn on top of it take their own clicks.
      if (ImGui::Selectable("##row", manager_->SelectedGroup() == g,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                            ImVec2(0, 30))) {
        manager_->SetSelectedGroup(g);
      }
      const std::string label = g == 0 ? "?" : std::to_string(g);
      painter.DrawTile(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + 1), 28, artSet, g, "", TileLook{});
      ImGui::GetWindowDrawList()->AddText(fonts.title, 19, ImVec2(at.x + 38, at.y + 4),
                                          ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
      ImGui::TableNextColumn();
      const int tiles = manager_->GetCurrentGroupTileCount(g);
      ImGui::AlignTextToFramePadding();
      // Red marks a count that is not a multiple of three: 7 tiles show as a red 2.3, 6 as a black
      // 2.0.
      ImGui::TextColored(tiles % 3 != 0 ? kCountRed : ImVec4(0, 0, 0, 1), "%s", SetsText(tiles).c_str());
      ImGui::TableNextColumn();
      if (g > 0) {
        IntField& field = fields_->setCounts[static_cast<std::size_t>(g)];
        // A negative entry keeps the current value.
        if (NumberField("##sets", field, manager_->GetGroupMaxSetCount(g), -1, true, true) &&
            field.shown >= 0) {
          manager_->SetGroupMaxSetCount(g, field.shown);
        }
        ImGui::TableNextColumn();
        bool isGold = manager_->IsGoldIndex(g);
        if (ImGui::Checkbox("##gold", &isGold)) manager_->SetGoldIndex(isGold, g);
      } else {
        // The "?" row has neither a set count nor a gold mark, but still steps to the last column
        // so that it covers the same four cells as the others.
        ImGui::TableNextColumn();
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

void MapToolScreen::DrawBoardPanel(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImVec2 pos(kLeftWidth, kToolbarHeight);
  const ImVec2 size(display.x - kLeftWidth - kRightWidth, display.y - kToolbarHeight - kMessagesHeight);
  // Begin reads the padding, so the style is popped right after it. With no padding the board is
  // placed from the panel's own corner.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool open = BeginDocked(
      "##board", pos, size,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  if (!open) {
    ImGui::End();
    return;
  }
  const puzzle::MapData& level = manager_->Level();
  const puzzle::MapTileData& phase = manager_->NowPhase();
  const int floor = manager_->Floor();
  // The tile size is a division by this number, so a level size of 0 is drawn as 1.
  const int boardSize = std::max(1, level.size);
  // The 44 is 34 above the board for the floor title and 10 below it. A 970 x 720 panel gives a
  // side of 676, with 147 free to the left and right.
  const float side = std::floor(std::min(size.x, size.y) - 44);
  const ImVec2 min(pos.x + std::floor((size.x - side) / 2), pos.y + 34);
  const ImVec2 max(min.x + side, min.y + side);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The frame: its grid follows the board size, and differs on odd and even floors (even floors sit half a
  // tile over the odd ones).
  const bool odd = floor % 2 != 0;
  list->AddRectFilled(ImVec2(pos.x, pos.y), ImVec2(pos.x + size.x, pos.y + size.y),
                      IM_COL32(226, 230, 236, 255));
  list->AddRectFilled(min, max, odd ? IM_COL32(250, 251, 253, 255) : IM_COL32(246, 252, 246, 255), 4);
  const float tile = side / static_cast<float>(boardSize);
  const float half = tile / 2;
  const ImU32 gridMajor = odd ? IM_COL32(196, 205, 222, 255) : IM_COL32(190, 215, 190, 255);
  const ImU32 gridMinor = odd ? IM_COL32(230, 234, 242, 255) : IM_COL32(226, 240, 226, 255);
  for (int i = 0; i <= 2 * boardSize; ++i) {
    const float d = half * static_cast<float>(i);
    const bool major = odd ? i % 2 == 0 : i % 2 == 1;
    list->AddLine(ImVec2(min.x + d, min.y), ImVec2(min.x + d, max.y), major ? gridMajor : gridMinor);
    // Rows are measured up from the bottom edge, like board coordinates, while screen y grows
    // downwards.
    list->AddLine(ImVec2(min.x, max.y - d), ImVec2(max.x, max.y - d), major ? gridMajor : gridMinor);
  }
  list->AddRect(min, max, IM_COL32(120, 130, 150, 255), 4, 0, 2);
  ImGui::SetCursorScreenPos(ImVec2(min.x, pos.y + 6));
  ImGui::PushFont(fonts.title);
  ImGui::TextUnformatted(fmt::format("{}/{}층", floor, phase.maxFloor).c_str());
  ImGui::PopFont();
  ImGui::SameLine(0, 16);
  ImGui::AlignTextToFramePadding();
  ImGui::TextDisabled("%s", manager_->isStack() ? "쌓기" : "");

  // The tiles in drawing order; above the floor being edited hidden, below it gray.
  const TilePainter painter(services_.atlas);
  const std::string& artSet = manager_->GetSelectedArt();
  list->PushClipRect(ImVec2(pos.x, pos.y), ImVec2(pos.x + size.x, pos.y + size.y), true);
  for (const auto& [tilePos, data] : InDrawingOrder(phase.map)) {
    const FloorLook look = LookOnFloor(tilePos.floor, floor);
    if (look == FloorLook::Hidden) continue;
    const BoardPoint origin = TileViewOrigin(tilePos, data, tile);
    TileLook tileLook;
    tileLook.dim = look == FloorLook::Below;
    // Group 0 is the "?" group and gets no gold look, even when goldIndex is 0 as well.
    tileLook.gold = data.group > 0 && data.group == phase.goldIndex;
    // The origin is the tile's bottom-left corner counted upwards, but drawing starts at the
    // top-left: a tile of 169 in the bottom row starts at max.y - 169.
    painter.DrawTile(list, ImVec2(min.x + origin.x, max.y - origin.y - tile), tile, artSet, data.group,
                     TileLabel(tilePos, data), tileLook);
  }
  // The pointer's position and the preview tile.
  ImGui::SetCursorScreenPos(min);
  ImGui::InvisibleButton("##boardArea", ImVec2(side, side),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  // Blocked is asked again here because a toolbar or panel click earlier in this frame may have
  // started a load or opened a popup.
  const bool hovered = ImGui::IsItemHovered() && !Blocked();
  std::optional<TilePos> under;
  if (hovered) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Shifts the pointer to the board's bottom-left corner and flips y, which is the form
    // PointerToPos expects.
    under = PointerToPos({mouse.x - min.x, max.y - mouse.y}, side, side, boardSize, floor);
  }
  if (under) {
    TilePos preview = *under;
    const puzzle::TileData data(manager_->SelectedGroup(), manager_->RandomDirection());
    // The preview shows where a new pile tile would land. The position handed to EditWithMouse
    // stays at stack 0.
    if (manager_->isStack()) preview.stack = manager_->FirstFreeStack(*under);
    const BoardPoint origin = TileViewOrigin(preview, data, tile);
    TileLook look;
    look.preview = true;
    painter.DrawTile(list, ImVec2(min.x + origin.x, max.y - origin.y - tile), tile, artSet, data.group,
                     TileLabel(preview, data), look);
    ImGui::SetTooltip("x %d  y %d  층 %d", under->x, under->y, under->floor);
  }
  list->PopClipRect();
  // Called even when the pointer is off the board, because the release that ends a drag is noticed
  // inside.
  EditWithMouse(under, hovered);
  ImGui::End();
}

void MapToolScreen::EditWithMouse(const std::optional<TilePos>& pos, bool hovered) {
  const bool left = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool right = ImGui::IsMouseDown(ImGuiMouseButton_Right);
  // A drag that began on the board is one undo step, wherever the pointer goes meanwhile.
  if (dragging_ && !left && !right) {
    manager_->EndEditGroup();
    dragging_ = false;
  }
  // This comes after the release check, so a drag let go outside the board still closes its undo
  // group.
  if (!hovered) return;
  const bool leftDown = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  const bool rightDown = ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  if (!manager_->isStack()) {
    // The group opens on the press, even where no tile fits, such as the last half step at the
    // edge. The drag can then move onto valid cells and paint there.
    if (!dragging_ && (leftDown || rightDown)) {
      manager_->BeginEditGroup();
      dragging_ = true;
    }
    if (!pos || !dragging_) return;
    // Runs on every frame the button is held, so moving the pointer paints or clears cell after
    // cell. With both buttons held, editing wins.
    if (left) {
      manager_->EditTile(*pos);
    } else if (right) {
      manager_->RemoveTile(*pos);
    }
    return;
  }
  if (!pos) return;
  // Stack mode acts on the press alone. Repeating while the button is held would ask for another
  // pile tile on every frame.
  if (leftDown) {
    manager_->EditRandomTile(*pos);
  } else if (rightDown) {
    manager_->RemoveTile(*pos);
  }
}

void MapToolScreen::DrawSettingsPanel(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!BeginDocked("##settings", ImVec2(display.x - kRightWidth, kToolbarHeight),
                   ImVec2(kRightWidth, display.y - kToolbarHeight), ImGuiWindowFlags_NoTitleBar)) {
    ImGui::End();
    return;
  }
  const puzzle::MapData& level = manager_->Level();
  const puzzle::MapTileData& phase = manager_->NowPhase();
  const float labelWidth = 96;
  auto label = [labelWidth](const char* text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine(labelWidth);
  };
  SectionTitle(fonts, "보드");
  label("보드 크기");
  // Values of 0 or less are refused (the field shows the size again); the buttons never go below 1.
  if (NumberField("##size", fields_->size, level.size, -1, true, true) && fields_->size.shown > 0) {
    manager_->ChangeBoardSize(fields_->size.shown);
  }
  label("층 수");
  if (NumberField("##maxFloor", fields_->maxFloor, phase.maxFloor, -1, true, true) &&
      fields_->maxFloor.shown > 0) {
    manager_->ChangeMaxFloor(fields_->maxFloor.shown);
  }
  label("현재 층");
  if (ImGui::ArrowButton("##floorDown", ImGuiDir_Down)) manager_->ChangeCurrentFloor(manager_->Floor() - 1);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Q");
  ImGui::SameLine();
  int floor = manager_->Floor();
  // Leaves room on the same line for the up arrow, which is as wide as a frame is high, and the 8
  // of item spacing before it.
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - 8);
  // ImGui fills in %d itself: floor 2 of 5 reads "2/5".
  const std::string floorFormat = "%d/" + std::to_string(phase.maxFloor);
  // The upper bound is at least 1, so the slider's range does not turn upside down when maxFloor
  // is 0.
  if (ImGui::SliderInt("##floor", &floor, 1, std::max(1, phase.maxFloor), floorFormat.c_str())) {
    manager_->ChangeCurrentFloor(floor);
  }
  ImGui::SameLine();
  if (ImGui::ArrowButton("##floorUp", ImGuiDir_Up)) manager_->ChangeCurrentFloor(manager_->Floor() + 1);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("W");

  ImGui::Spacing();
  SectionTitle(fonts, "쌓기 방향");
  // The active direction's button turns stack mode off; another sets it. The active one is green.
  static const char* const kDirections[4] = {"↑##d1", "→##d2", "↓##d3", "←##d4"};
  // Four buttons and three gaps of 8 fill the row: 280 of free width gives (280 - 24) / 4 = 64
  // each. The 8 is the item spacing from SetEditorStyle.
  const float dirWidth = (ImGui::GetContentRegionAvail().x - 3 * 8) / 4;
  for (int d = 1; d <= 4; ++d) {
    if (d > 1) ImGui::SameLine();
    const bool active = manager_->RandomDirection() == d;
    if (active)
      ImGui::PushStyleColor(ImGuiCol_Button, kStackGreen);
    else
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(1, 1, 1, 1));
    if (ImGui::Button(kDirections[d - 1], ImVec2(dirWidth, 30))) manager_->SetStackDirection(d);
    // Both branches above push exactly one colour, so a single pop balances either.
    ImGui::PopStyleColor();
  }

  ImGui::Spacing();
  SectionTitle(fonts, "타일 이동");
  using Move = MapToolManager::TileMoveType;
  const float moveWidth = (ImGui::GetContentRegionAvail().x - 2 * 8) / 3;
  struct MoveButton {
    const char* text;
    Move move;
  };
  // The array order is the screen order, three to a row, which puts the floor-up button right
  // above the floor-down one.
  static const MoveButton kMoves[6] = {{"↑ 위", Move::Up},        {"↓ 아래", Move::Down},
                                       {"▲ 위층", Move::FloorUp}, {"← 왼쪽", Move::Left},
                                       {"→ 오른쪽", Move::Right}, {"▼ 아래층", Move::FloorDown}};
  for (int i = 0; i < 6; ++i) {
    if (i % 3 != 0) ImGui::SameLine();
    if (ImGui::Button(kMoves[i].text, ImVec2(moveWidth, 30))) manager_->MoveTiles(kMoves[i].move);
  }
  if (ImGui::Button("상하 반전", ImVec2(moveWidth, 30))) manager_->MirrorVertical();
  ImGui::SameLine();
  if (ImGui::Button("좌우 반전", ImVec2(moveWidth, 30))) manager_->MirrorHorizontal();
  ImGui::SameLine();
  if (ImGui::Button("90° 회전", ImVec2(moveWidth, 30))) manager_->Turn();

  ImGui::Spacing();
  SectionTitle(fonts, "레벨");
  label("난이도");
  static const char* const kDifficulties[3] = {"EASY", "NORMAL", "HARD"};
  // The level counts difficulty from 1 and the combo from 0: 3 shows as HARD, and picking HARD
  // sends 3 back. The clamp keeps other values inside the list, so 0 shows as EASY.
  int difficulty = std::clamp(static_cast<int>(level.difficulty) - 1, 0, 2);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::Combo("##difficulty", &difficulty, kDifficulties, 3)) manager_->SetDifficulty(difficulty + 1);
  label("클리어 보상");
  // Without the Enter flag each change goes to the model as it is typed, unlike the board size and
  // floor count fields.
  if (NumberField("##reward", fields_->reward, level.rewardCoin, -1, false, false)) {
    manager_->SetClearReward(fields_->reward.shown);
  }
  const std::vector<int>& exp = manager_->GetExp();
  for (int i = 0; i < 3; ++i) {
    const std::string name = fmt::format("별 {} 경험치", i + 1);
    const std::string id = fmt::format("##exp{}", i);
    label(name.c_str());
    // A level with fewer than three values shows 0 for the ones it lacks.
    const int current = i < static_cast<int>(exp.size()) ? exp[static_cast<std::size_t>(i)] : 0;
    if (NumberField(id.c_str(), fields_->exp[i], current, -1, false, false)) {
      std::vector<int> next;
      // SetExp takes the whole list, so the untouched values come from their fields: earlier ones
      // were refreshed in this frame, later ones when last drawn. The list sent has three entries
      // even if the level held fewer.
      for (const IntField& f : fields_->exp) next.push_back(f.shown);
      manager_->SetExp(next);
    }
  }
  ImGui::End();
}

void MapToolScreen::DrawMessagesPanel(const EditorFonts& fonts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!BeginDocked("##messages", ImVec2(kLeftWidth, display.y - kMessagesHeight),
                   ImVec2(display.x - kLeftWidth - kRightWidth, kMessagesHeight),
                   ImGuiWindowFlags_NoTitleBar)) {
    ImGui::End();
    return;
  }
  ImGui::PushFont(fonts.title);
  ImGui::TextUnformatted(manager_->GetInfoText().c_str());
  ImGui::PopFont();
  ImGui::Separator();
  // The errors sit in a child window of their own, so a long list scrolls while the info text
  // above stays in view.
  ImGui::BeginChild("##errors", ImVec2(0, 0), false);
  // An empty error text may also parse to a single line without text, so that counts as no errors
  // too.
  if (fields_->errorLines.empty() ||
      (fields_->errorLines.size() == 1 && fields_->errorLines[0].text.empty())) {
    ImGui::TextColored(ImVec4(0.20f, 0.55f, 0.25f, 1), "에러 없음");
  }
  for (const ColoredLine& line : fields_->errorLines) {
    if (line.text.empty()) continue;
    // The colour is packed with red in the high byte: 0xFF8000 becomes 255, 128, 0. Untagged lines
    // take the style's text colour.
    const ImVec4 color = line.tagged ? ImGui::ColorConvertU32ToFloat4(IM_COL32(
                                           line.rgb >> 16 & 0xFF, line.rgb >> 8 & 0xFF, line.rgb & 0xFF, 255))
                                     : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    // TextColored expects a format string. Passing the line through "%s" keeps a percent sign in
    // it from being read as a conversion.
    ImGui::TextColored(color, "%s", line.text.c_str());
  }
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace croptangle::map_tool
