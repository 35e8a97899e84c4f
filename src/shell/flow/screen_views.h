// The shell's own screens: the title shown by the first-load scene, the placeholder screens of scenes no
// subsystem has filled, and the overlay that draws the scene transitions and the loading cover.
#pragma once

#include <functional>
#include <string>

#include "engine/background_painter.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "shell/flow/e_scene.h"
#include "shell/flow/loading.h"
#include "shell/flow/scene_loading.h"

namespace croptangle::shell {

// The game's name as the logo shows it.
inline constexpr const char* kGameLogo = "Croptangle";

// The title: the background of the player's skin, the logo on a ribbon and the progress label, which
// follows `progressText` every frame (the first-load scene's "Checking Version" dots).
class TitleScreen : public engine::Node {
 public:
  TitleScreen(engine::BackgroundRecipe background, std::function<std::string()> progressText,
              engine::TextLanguage language);
  engine::Label& Progress() { return *progress_; }
  engine::Label& Logo() { return *logo_; }

 protected:
  void OnCreated() override;
  void OnUpdate(double dt) override;

 private:
  engine::BackgroundRecipe background_;
  std::function<std::string()> progressText_;
  engine::TextLanguage language_;
  engine::Label* logo_ = nullptr;
  engine::Label* progress_ = nullptr;
};

// Over everything: the fade's colour, the dissolve's picture of the old scene, and the loading cover with
// its message. Reads the state of the transitions and the overlay at each draw; touches are caught while
// any of them shows.
class TransitionOverlay : public engine::Canvas {
 public:
  static constexpr int kSortingOrder = 30000;

  // `dissolvePicture` gives the dissolve's capture (may be null while none is held).
  TransitionOverlay(SceneLoading& transitions, Loading& loading,
                    std::function<const engine::TexturePtr&()> dissolvePicture);

  bool Covering() const;
  void Draw(engine::Renderer& r) override;
  bool HitTest(engine::Vec2) const override { return Covering(); }

 protected:
  void OnCreated() override;
  void OnUpdate(double dt) override;

 private:
  SceneLoading& transitions_;
  Loading& loading_;
  std::function<const engine::TexturePtr&()> dissolvePicture_;
  engine::Label* loadingLabel_ = nullptr;
};

}  // namespace croptangle::shell
