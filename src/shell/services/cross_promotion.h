// Cross-promotion: the maker's other games with pictures from the game server, cached on the device
// (CrossPromotionManager, the picture cache), the button that shows one of them and its popup.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"
#include "engine/button.h"
#include "engine/texture.h"
#include "shell/services/popup_frame.h"

namespace croptangle::engine {
class UrlOpener;
class Renderer;
class Image;
}  // namespace croptangle::engine

namespace croptangle::shell {

class PopupManager;

// The picture kinds; the values are the kinds' numbers.
enum class XPMSource : int { Icon = 0, Banner = 1, Popup = 2 };
// "icon", "banner", "popup".
const char* XPMSourceWord(XPMSource kind);

// One target of the server's answer (its link and picture addresses).
struct CrossPromotionTarget {
  std::string link;
  std::string banner;
  std::string icon;
  std::string popup;
};

struct CrossPromotionData {
  std::string url;  // the target's link with the tracking suffix
  engine::TexturePtr textureIcon;
  engine::TexturePtr textureBanner;
  engine::TexturePtr texturePopup;
  const engine::TexturePtr& Texture(XPMSource kind) const;
  engine::TexturePtr& Texture(XPMSource kind);
};

// Pictures by address, kept in one folder. A file is named by the SHA-256 of the whole address, so no
// answer can name a path (no "../", no folder) or overwrite the picture of another address that ends the
// same way. Only http(s) addresses are fetched; an answer larger than the cap, or one that does not decode
// as a picture, is never kept, and a kept file that no longer decodes is deleted and fetched again.
class PromotionPictureCache {
 public:
  static constexpr std::size_t kMaxPictureBytes = 4u << 20;

  // `http` must outlive the cache; the folder is made when missing.
  PromotionPictureCache(std::filesystem::path folder, engine::HttpClient& http);
  ~PromotionPictureCache();

  // `done` gets the decoded picture, or null when there is none to be had. It runs on the main thread, at
  // once for a cached file.
  void Fetch(const std::string& url, std::function<void(engine::SurfacePtr)> done);

  static std::string FileNameFor(const std::string& url);
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  engine::HttpClient& http_;
  engine::Lifetime alive_;
};

class CrossPromotionManager {
 public:
  struct Services {
    // Asks the server for the targets ("xpromo"); the answer is handed to the callback (not called when
    // the request fails). Unset: nothing is loaded.
    std::function<void(std::function<void(std::vector<CrossPromotionTarget>)>)> requestTargets;
    PromotionPictureCache* cache = nullptr;
    // Makes a texture of a decoded picture (the engine's renderer); unset: pictures are not kept.
    std::function<engine::TexturePtr(SDL_Surface*)> makeTexture;
    engine::UrlOpener* opener = nullptr;
    PopupManager* popups = nullptr;
    // A uniform choice below n (the button's pick); unset: the device's random source.
    std::function<std::size_t(std::size_t n)> pick;
  };

  explicit CrossPromotionManager(Services services);

  // Requests the targets and fetches their pictures; entries fill in as pictures arrive.
  void LoadCrossPromotion();
  // One entry that has a picture of that kind, chosen uniformly; null when none has.
  const CrossPromotionData* GetRandomCrossPromotionData(XPMSource sourceType);
  // The popup for an entry with a popup picture, else its link at once.
  void OnClickCrossPromotionButton(const CrossPromotionData& data, XPMSource sourceType);
  // Opens the entry's link for that kind (the tracking words appended).
  bool OpenLink(const CrossPromotionData& data, XPMSource sourceType);

  const std::vector<CrossPromotionData>& Entries() const { return entries_; }
  // Runs whenever an entry gained a picture (buttons refresh).
  std::function<void()> onChanged;

  // "{link}&psid={key}&psn={key}" and "{url}&pssid={word}&pssn={word}&kw={word}".
  static std::string TrackedLink(const std::string& link);
  static std::string LinkFor(const std::string& url, XPMSource kind);

 private:
  void OnTargets(std::vector<CrossPromotionTarget> targets);

  Services services_;
  std::vector<CrossPromotionData> entries_;
  std::uint64_t generation_ = 0;  // a newer load drops the pictures of an older one
  engine::Lifetime alive_;
};

// A button that shows one promotion's picture of its kind, picked when it is shown; hidden while there is
// none.
class CrossPromotionButton : public engine::Button {
 public:
  CrossPromotionButton(std::string name, CrossPromotionManager& manager, XPMSource kind);
  // Picks an entry again (when placed and when pictures arrive).
  void Refresh();
  const CrossPromotionData* Shown() const { return shown_; }
  bool IsShown() const;

 private:
  CrossPromotionManager& manager_;
  XPMSource kind_;
  const CrossPromotionData* shown_ = nullptr;
  engine::Image* picture_ = nullptr;
};

// The promotion popup: the popup picture and an install button that opens the link for the popup kind.
class PopupCrosspromotion : public FramedPopup {
 public:
  explicit PopupCrosspromotion(CrossPromotionManager& manager) : manager_(manager) {}
  void SetData(const CrossPromotionData& data);
  engine::Button* InstallButton() const { return install_; }

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  CrossPromotionManager& manager_;
  CrossPromotionData data_;
  engine::Image* picture_ = nullptr;
  engine::Button* install_ = nullptr;
};

}  // namespace croptangle::shell
