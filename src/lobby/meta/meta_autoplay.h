// MetaAutoplay: the farming meta game's share of the lobby's autoplay. It presses what a player presses in
// the meta game: the crop-complete popup's button, the pick game's crops and its collect button, the new-crop
// popup's OK, the reward popup's collect, a star box waiting for its sequence, and the harvest button with
// the harvest popup's collect once a harvest is ready.
#pragma once

#include "engine/engine.h"

namespace croptangle::shell {
class Popup;
}

namespace croptangle::lobby {

class WorldMap;
class LobbyMetaHooks;

class MetaAutoplay {
 public:
  // Seconds a popup is left after it has opened before its button is pressed; the play bot's back key
  // for dialogs it does not know comes later (0.8 s), so that the meta popups are answered first.
  static constexpr double kPopupSettle = 0.35;
  // Seconds between two taps of the driver.
  static constexpr double kTapInterval = 0.3;
  // Seconds a harvest that is due may wait for the harvest button's next tick to show it.
  static constexpr double kDueWaitLimit = 3.0;

  MetaAutoplay(engine::Engine& engine, WorldMap& map);

  // One frame of the lobby's autoplay. True while the meta game has the turn (one of its popups or the
  // reward popup is up, a star box waits for its reward sequence, a harvest is ready or about to show as
  // ready): the lobby's autoplay then waits instead of starting a level.
  bool Frame(double dt);

  // What was pressed so far, for the run's log.
  int Presses() const { return presses_; }
  // True when an owned farm's harvest is ready (or shown as ready) and was not yet taken at this level: the
  // harvest comes before the next level.
  bool HarvestDue() const;

 private:
  LobbyMetaHooks* Hooks() const;
  bool HandlePopup(shell::Popup& popup);
  bool HandleMap(LobbyMetaHooks& hooks);
  void Tap(const engine::Node& node, const char* what);

  engine::Engine& engine_;
  WorldMap& map_;
  const shell::Popup* lastPopup_ = nullptr;
  double popupAge_ = 0;
  double wait_ = 0;
  double lastDt_ = 0;
  double dueWait_ = 0;
  int presses_ = 0;
};

}  // namespace croptangle::lobby
