// The level list popup with its recycling rows, and the world map's button that opens it.
//
// Sections: a row; the scrolling list; the popup; the world-map button; registration.
#include "lobby/level_list.h"

#include <algorithm>
#include <cmath>

#include "design_data/map_data_manager.h"
#include "design_data/text_key.h"
#include "engine/panel.h"
#include "engine/renderer.h"
#include "lobby/level_ball.h"
#include "lobby/level_start.h"
#include "lobby/lobby_seams.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// The ball of a row: the world map's ball face in the row's state.
class RowBall : public engine::Node {
 public:
  using Node::Node;
  void SetState(LevelBallState state) { state_ = state; }
  void Draw(engine::Renderer& r) override {
    DrawLevelBallFace(r, {Size().x / 2, Size().y / 2}, Size().x / 2, state_);
  }

 private:
  LevelBallState state_ = LevelBallState::Lock;
};

// Builds the full-size backdrop of a row. The constructor makes two, one for a locked level and
// one for an open one, at the same place; SetLevel then keeps exactly one of them active, so a row
// changes its look without rebuilding anything.
engine::Panel* AddRowPanel(engine::Node& parent, const char* name, Vec2 size, Color top, Color bottom,
                           Color border) {
  auto* p = parent.AddChild<engine::Panel>(name);
  p->SetAlignment({0, 0});
  p->SetSize(size);
  engine::PanelStyle& st = p->Style();
  st.fill = top;
  st.fillBottom = bottom;
  st.radius = 44;
  st.border = border;
  st.borderWidth = 5;
  st.depth = 8;
  st.shadow = Color{0, 0, 0, 0.12f};
  st.shadowOffset = {0, 6};
  st.shadowSpread = 6;
  st.gloss = 0.12f;
  // The backdrop covers the whole row, so it must not take touches meant for the play button or
  // for dragging the list.
  p->SetRaycastTarget(false);
  return p;
}

}  // namespace

// ---- a row ------------------------------------------------------------------------------------------------

LevelBallScrollItem::LevelBallScrollItem(std::shared_ptr<const LobbyServices> services, float width,
                                         std::function<bool()> isWorldMapUILocked)
    : Node("LevelBallScrollItem"), services_(std::move(services)) {
  // The parameter has been moved from by now, so the body reads the services through the member.
  const LobbyServices& s = *services_;
  const Vec2 size{width, kHeight};
  SetAlignment({0, 0});
  SetSize(size);
  goUnlock = AddRowPanel(*this, "Unlock", size, Color::Rgb(255, 251, 235), Color::Rgb(255, 236, 179),
                         Color::Rgb(255, 255, 255));
  goLock = AddRowPanel(*this, "Lock", size, Color::Rgb(224, 230, 233), Color::Rgb(190, 202, 208),
                       Color::Rgb(245, 248, 250));

  constexpr float kBall = 118;
  ball_ = AddChild<RowBall>("Ball");
  ball_->SetAnchor({0, 0.5f});
  ball_->SetPivot({0, 0.5f});
  ball_->SetSize({kBall, kBall});
  ball_->SetPosition({26, -4});
  // The row owns this label, but its text is written by the play button: SetLevel passes the level
  // to the button's SetGID, which formats the number into it.
  txtLevel = ball_->AddChild<engine::Label>("Level", "", 44);
  txtLevel->SetSize({kBall - 10, kBall * 0.6f});
  txtLevel->SetBold(true);
  txtLevel->SetShrinkToFit(true);
  txtLevel->SetOutline(4, Color::Rgb(60, 40, 20, 200));
  // The padlock sits on the ball's lower left, as on the world map.
  padlock_ = ball_->AddChild<LockIcon>("Padlock");
  padlock_->SetSize({44, 52});
  padlock_->SetPosition({-kBall * 0.36f, kBall * 0.3f});

  // The row is laid out from the left by running sums: ball at 26, 118 wide, then a gap of 34 puts
  // the first star at 178. With a step of 78 the others stand at 256 and 334, and the crop follows
  // at 178 + 234 + 16 = 428.
  const float starsLeft = 26 + kBall + 34;
  for (int i = 0; i < 3; ++i) {
    const Vec2 at{starsLeft + static_cast<float>(i) * 78.0f, i == 1 ? 38.0f : 46.0f};
    // The empty slot stays visible in every state and the lit star lies exactly over it, so hiding
    // a star uncovers its slot. Only the lit stars go into goStarIcons, since only they are
    // switched.
    auto* slot = AddChild<StarIcon>("Slot" + std::to_string(i + 1), false);
    slot->SetAlignment({0, 0});
    slot->SetSize({70, 70});
    slot->SetPosition(at);
    auto* star = AddChild<StarIcon>("Star" + std::to_string(i + 1));
    star->SetAlignment({0, 0});
    star->SetSize({70, 70});
    star->SetPosition(at);
    goStarIcons.push_back(star);
  }

  iconCrop = AddChild<engine::Label>("Crop", "", 62);
  iconCrop->SetAlignment({0, 0});
  iconCrop->SetSize({90, 90});
  iconCrop->SetPosition({starsLeft + 3 * 78.0f + 16, 28});

  buttonPlayGame = AddChild<ButtonPlayGame>(services_);
  buttonPlayGame->SetAnchor({1, 0.5f});
  buttonPlayGame->SetPivot({1, 0.5f});
  buttonPlayGame->SetPosition({-24, -4});
  buttonPlayGame->SetSize({230, 104});
  // Must be set before SetLevel runs. Without a textLevel the button's SetGID would take its own
  // caption for the number, and the "Play" text set below would be lost to it.
  buttonPlayGame->textLevel = txtLevel;
  buttonPlayGame->isWorldMapUILocked = std::move(isWorldMapUILocked);
  engine::Label* play = buttonPlayGame->SetLabel(s.Text(design_data::TextKey("Popup_LevelStart_Play")), 50);
  play->SetLanguage(s.Language());
  play->SetOutline(4, Color::Rgb(27, 94, 32, 230));
}

// Rebuilds everything the row shows from the player's record, keeping nothing from the level it
// showed before. Because rows are recycled, each part switched on for one level must also be
// switched off here for another.
void LevelBallScrollItem::SetLevel(int gid) {
  const LobbyServices& s = *services_;
  level_ = gid;
  // Writes the number on the ball as well, and makes the button clickable only when the level can
  // be played.
  buttonPlayGame->SetGID(gid);
  const bool canPlay = s.player->CanPlayStage(gid);
  const int best = s.player->GetClearStar(gid);
  goLock->SetActive(!canPlay);
  padlock_->SetActive(!canPlay);
  goUnlock->SetActive(canPlay);
  // The next level to play stands out with a warm rim.
  static_cast<engine::Panel*>(goUnlock)->Style().border =
      gid == s.player->GetNextLevel() ? Color::Rgb(255, 145, 0) : Color::Rgb(255, 255, 255);
  // Star i is lit from a best result of i + 1 up: a best of 2 lights the first two and leaves the
  // third slot empty, and 0 lights none.
  for (std::size_t i = 0; i < goStarIcons.size(); ++i)
    goStarIcons[i]->SetActive(best >= static_cast<int>(i) + 1);
  state_ = EvaluateLevelBallState(best, canPlay);
  // The header knows the ball only as a Node because RowBall is private to this source file; the
  // cast holds since the constructor creates nothing else there.
  static_cast<RowBall*>(ball_)->SetState(state_);
  // The crop is optional: with no meta services, or no farm for this level, the icon is hidden
  // rather than left with the crop of the row's previous level.
  const design_data::SpecFarm* farm = s.meta ? s.meta->GetFarmByLevel(gid) : nullptr;
  iconCrop->SetActive(farm != nullptr);
  if (farm) {
    iconCrop->SetText(CropEmoji(farm->cropName));
    iconCrop->SetAlpha(canPlay ? 1.0f : 0.45f);
  }
  if (engine::Label* play = buttonPlayGame->GetLabel()) {
    play->SetLanguage(s.Language());
    play->SetText(s.Text(design_data::TextKey("Popup_LevelStart_Play")));
  }
}

// ---- the scrolling list -----------------------------------------------------------------------------------

LevelBallScroll::LevelBallScroll(std::shared_ptr<const LobbyServices> services, Vec2 size,
                                 std::function<bool()> isWorldMapUILocked)
    : ScrollView("LevelBallScroll"), services_(std::move(services)) {
  SetSize(size);
  SetDirections(false, true);
  Content().SetSize({size.x, 0});
  // One row more than fit the view, so that a row leaving at one edge is the one coming in at the other.
  const int pool = static_cast<int>(std::ceil(size.y / kPitch)) + 1;
  // The whole pool is made once and never grows. For a view 1000 high and a pitch of 164 that is
  // ceil(6.1) + 1 = 8 rows, however many levels are listed. They start hidden because they have no
  // level until Bind gives them one.
  for (int k = 0; k < pool; ++k) {
    auto* row = Content().AddChild<LevelBallScrollItem>(services_, size.x, isWorldMapUILocked);
    row->SetActive(false);
    rows_.push_back(row);
  }
}

void LevelBallScroll::SetLevels(std::vector<int> gids) {
  gids_ = std::move(gids);
  // The last row has no gap after it, so one gap is taken off: three levels give 24 + 3 * 164 - 14
  // = 502, which is the third row's end at 490 plus the lower padding of 12. An empty list needs
  // its own case, or the height would come out as 10.
  const float height = gids_.empty() ? 0 : 2 * kPadding + static_cast<float>(gids_.size()) * kPitch - kRowGap;
  Content().SetSize({Size().x, height});
  SetScrollOffset(ScrollOffset());  // clamped to the new bounds
  Bind(true);
}

void LevelBallScroll::Refresh() {
  Bind(true);
}

// Places the pool over the part of the list in view. Unforced calls come every update and stop
// early while the first visible position is unchanged; a forced call reads every visible level's
// record again even if nothing moved.
void LevelBallScroll::Bind(bool force) {
  const int count = static_cast<int>(gids_.size());
  const int pool = static_cast<int>(rows_.size());
  // Scrolling past the top gives a negative position and an empty list has no last index, so the
  // result is held within 0 and the last position, or at 0 for an empty list. With an offset of
  // 400 it is floor(388 / 164) = 2.
  const int first = std::clamp(static_cast<int>(std::floor((ScrollOffset().y - kPadding) / kPitch)), 0,
                               std::max(0, count - 1));
  if (!force && first == boundFirst_) return;
  boundFirst_ = first;
  for (int k = 0; k < pool; ++k) {
    // The position in the list that pool row k shows: the one of first .. first + pool - 1 congruent to k.
    const int index = first + ((k - first) % pool + pool) % pool;
    LevelBallScrollItem* row = rows_[static_cast<std::size_t>(k)];
    if (index >= count) {
      row->SetActive(false);
      continue;
    }
    const int gid = gids_[static_cast<std::size_t>(index)];
    row->SetPosition({0, kPadding + static_cast<float>(index) * kPitch});
    // On a plain scroll step a row that still shows its level is left alone, so the record is read
    // only for the row that came in.
    if (force || !row->ActiveSelf() || row->Level() != gid) row->SetLevel(gid);
    row->SetActive(true);
  }
}

void LevelBallScroll::OnUpdate(double dt) {
  // The base class goes first so that the rows are bound to the offset this update produced, not
  // to the one before it.
  ScrollView::OnUpdate(dt);
  Bind(false);
}

void LevelBallScroll::ScrollToLevel(int gid) {
  if (gids_.empty()) return;
  // The binary search relies on gids_ being in ascending order. A level missing from the list
  // lands on the next higher one, and one beyond the end falls back to the last row.
  auto it = std::lower_bound(gids_.begin(), gids_.end(), gid);
  const auto index = static_cast<float>(it == gids_.end() ? gids_.size() - 1 : it - gids_.begin());
  const float rowTop = kPadding + index * kPitch;
  // Half the free height goes above the row: in a view 1000 high, position 10 has its top at 1652
  // and the offset becomes 1652 - 425 = 1227.
  SetScrollOffset({0, rowTop - (Size().y - LevelBallScrollItem::kHeight) / 2});
  Bind(false);
}

LevelBallScrollItem* LevelBallScroll::RowOf(int gid) const {
  for (LevelBallScrollItem* row : rows_) {
    if (!row->ActiveSelf() || row->Level() != gid) continue;
    const float top = row->Position().y - ScrollOffset().y;
    const float bottom = top + row->Size().y;
    // An active row may lie wholly outside the view, as the pool holds one more than fits, so its
    // edges are checked too. A row that merely touches an edge does not count.
    if (bottom > 0 && top < Size().y) return row;
  }
  return nullptr;
}

// ---- the popup --------------------------------------------------------------------------------------------

PopupLevelList::PopupLevelList(std::shared_ptr<const LobbyServices> services,
                               std::function<bool()> isWorldMapUILocked)
    : services_(std::move(services)), isWorldMapUILocked_(std::move(isWorldMapUILocked)) {
  titleKey = design_data::TextKey("Popup_LevelList_Title");
  showCloseButton = true;
}

void PopupLevelList::BuildContent(shell::PopupFrame& frame) {
  // The list has no button row: it reaches down over the row's room to the frame's bottom margin.
  const Vec2 body = frame.BodySize();
  const float height = body.y + shell::PopupFrame::kButtonHeight;
  levelBallScroll =
      frame.Body().AddChild<LevelBallScroll>(services_, Vec2{body.x, height}, isWorldMapUILocked_);
  levelBallScroll->SetAlignment({0, 0});
  levelBallScroll->SetPosition({0, 0});
}

void PopupLevelList::OnPopupOpen() {
  shell::FramedPopup::OnPopupOpen();
  const player::PlayerDataManager& p = *services_->player;
  // The list must be filled before it is scrolled: ScrollToLevel returns at once on an empty list,
  // and the offset is clamped to the content height that SetLevels computes.
  levelBallScroll->SetLevels(design_data::MapDataManager::GetAllLevelGIDList());
  levelBallScroll->ScrollToLevel(p.GetNextLevel());
}

void PopupLevelList::OnPopupShow() {
  shell::FramedPopup::OnPopupShow();
  // Shown again after the start popup above it closed: the rows follow the record.
  levelBallScroll->Refresh();
}

// ---- the world-map button ---------------------------------------------------------------------------------

UILevelListButton::UILevelListButton(std::shared_ptr<const LobbyServices> services)
    : Button("UILevelListButton"), services_(std::move(services)) {
  SetSize({kDiameter, kDiameter});
  Style().fill = Color::Rgb(79, 195, 247);
  Style().fillBottom = Color::Rgb(2, 136, 209);
  Style().radius = kDiameter / 2;
  Style().depth = 10;
  Style().border = Color::Rgb(255, 255, 255);
  Style().borderWidth = 6;
  SetOnClick([this] {
    const LobbyServices& s = *services_;
    // The sound comes after this check, so a tap that opens nothing is silent.
    if (!s.popups || s.popups->IsSamePopUpWithCurrentPopUp(shell::E_Popup::PopupLevelList)) return;
    s.PlaySfx(shell::E_SFX::kw_ui_click);
    s.popups->Open(shell::E_Popup::PopupLevelList);
  });
}

bool UILevelListButton::HitTest(Vec2 local) const {
  // Limits touches to the inscribed circle of radius 68; the corners of the square, about 96 from
  // the centre, fall through.
  return (local - Size() * 0.5f).Length() <= Size().x * 0.5f;
}

void UILevelListButton::DrawOver(engine::Renderer& r) {
  // A list: three rows, each a small ball and a bar, on the face above the raised edge.
  const float w = Size().x, face = Size().y - Style().depth;
  const Color ink = Color::Rgb(255, 255, 255);
  for (int i = 0; i < 3; ++i) {
    // The rows are centred on the face rather than on the full height: 126 of 136 gives a centre
    // of 63 and rows near 37, 63 and 89.
    const float y = face * 0.5f + (static_cast<float>(i) - 1) * w * 0.19f;
    r.FillCircle({w * 0.3f, y}, w * 0.065f, Color::Rgb(255, 213, 79));
    r.FillRoundedRect({w * 0.42f, y - w * 0.045f, w * 0.34f, w * 0.09f}, w * 0.045f, ink);
  }
}

// ---- registration -----------------------------------------------------------------------------------------

void RegisterLevelListPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                            std::function<bool()> isWorldMapUILocked) {
  // The factory holds its own copies of both arguments, since it is used after this function has
  // returned.
  popups.SetTemplate(shell::E_Popup::PopupLevelList, {[services, isWorldMapUILocked] {
                                                        return std::make_unique<PopupLevelList>(
                                                            services, isWorldMapUILocked);
                                                      },
                                                      PopupLevelList::kSize});
}

}  // namespace croptangle::lobby
