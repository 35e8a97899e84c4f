// Cross-promotion: the picture cache, the manager, the button and the popup.
//
// Sections: kinds and links; the picture cache; the manager; the button; the popup.
#include "shell/services/cross_promotion.h"

#include <fstream>
#include <random>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/base/sha256.h"
#include "engine/base/url_policy.h"
#include "engine/image.h"
#include "engine/url_opener.h"
#include "shell/services/e_popup.h"
#include "shell/services/popup_manager.h"

namespace croptangle::shell {

// ---- kinds and links --------------------------------------------------------------------------------

namespace {
// The game's cross-promotion key.
constexpr const char* kCrosspromotionKey = "SK-CRT";

engine::SurfacePtr DecodePicture(const std::string& bytes) {
  // The size limit also keeps the cast to int below in range.
  if (bytes.empty() || bytes.size() > PromotionPictureCache::kMaxPictureBytes) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // With freesrc set, the loader closes `rw` whether or not it can decode, so no path here has to.
  // The surface no longer needs `bytes` afterwards.
  return engine::SurfacePtr(IMG_Load_RW(rw, /*freesrc=*/1));
}

bool ReadFile(const std::filesystem::path& file, std::string& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > PromotionPictureCache::kMaxPictureBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(static_cast<std::size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  // A file that shrank since its size was taken reads short and counts as unreadable.
  return static_cast<std::size_t>(in.gcount()) == size;
}
}  // namespace

const char* XPMSourceWord(XPMSource kind) {
  switch (kind) {
    case XPMSource::Icon: return "icon";
    case XPMSource::Banner: return "banner";
    case XPMSource::Popup: return "popup";
  }
  return "icon";
}

const engine::TexturePtr& CrossPromotionData::Texture(XPMSource kind) const {
  switch (kind) {
    case XPMSource::Banner: return textureBanner;
    case XPMSource::Popup: return texturePopup;
    default: return textureIcon;
  }
}
engine::TexturePtr& CrossPromotionData::Texture(XPMSource kind) {
  // Reuses the const overload's choice of field. Dropping const is allowed because this object is
  // itself not const.
  return const_cast<engine::TexturePtr&>(static_cast<const CrossPromotionData&>(*this).Texture(kind));
}

std::string CrossPromotionManager::TrackedLink(const std::string& link) {
  // Both suffixes start with "&", so the target's link must already carry a query. LinkFor adds
  // the second one when the link is opened.
  return link + "&psid=" + kCrosspromotionKey + "&psn=" + kCrosspromotionKey;
}

std::string CrossPromotionManager::LinkFor(const std::string& url, XPMSource kind) {
  const std::string word = XPMSourceWord(kind);
  // For Banner this adds "&pssid=banner&pssn=banner&kw=banner", which tells clicks on the
  // different picture kinds apart.
  return url + "&pssid=" + word + "&pssn=" + word + "&kw=" + word;
}

// ---- the picture cache ------------------------------------------------------------------------------

PromotionPictureCache::PromotionPictureCache(std::filesystem::path folder, engine::HttpClient& http)
    : folder_(std::move(folder)), http_(http) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Not fatal: without the folder pictures are still fetched and handed over, they are just not
  // kept on disk.
  if (ec) engine::LogWarn("cross-promotion: cannot make the cache folder {}: {}", folder_.string(), ec.message());
}

PromotionPictureCache::~PromotionPictureCache() = default;

// The hash turns an address of any length and characters into a valid file name, and targets that
// share a picture address share one file.
std::string PromotionPictureCache::FileNameFor(const std::string& url) { return engine::Sha256Hex(url) + ".pic"; }

// Looks on disk first, then asks the network. `done` may run before Fetch returns, for a refused
// address or a kept file, or later with the answer. It gets null when there is no picture, and is
// not called if the cache is gone by the time the answer comes.
void PromotionPictureCache::Fetch(const std::string& url, std::function<void(engine::SurfacePtr)> done) {
  if (url.empty()) {
    done(nullptr);
    return;
  }
  const std::string scheme = engine::UrlScheme(url);
  if (scheme != "http" && scheme != "https") {
    engine::LogWarn("cross-promotion: picture address not fetched (only http and https): {}", url.substr(0, 200));
    done(nullptr);
    return;
  }
  const std::filesystem::path file = folder_ / FileNameFor(url);
  std::string bytes;
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec) && ReadFile(file, bytes)) {
    if (auto picture = DecodePicture(bytes)) {
      done(std::move(picture));
      return;
    }
    // A kept file that no longer decodes goes, and the picture is fetched again.
    std::filesystem::remove(file, ec);
  }
  engine::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = 20;
  http_.Send(std::move(request), [this, alive = alive_.Ref(), file, url, done = std::move(done)](
                                     const engine::HttpResponse& response) {
    if (!alive.Alive()) return;
    if (!response.ok || response.status != 200) {
      engine::LogDebug("cross-promotion: picture not fetched ({}): {}",
                       response.ok ? "HTTP " + std::to_string(response.status) : response.error, url.substr(0, 200));
      done(nullptr);
      return;
    }
    // DecodePicture would refuse this size too; the separate test lets the log give the real
    // reason.
    if (response.body.size() > kMaxPictureBytes) {
      engine::LogWarn("cross-promotion: picture larger than {} bytes, not kept: {}", kMaxPictureBytes, url.substr(0, 200));
      done(nullptr);
      return;
    }
    auto picture = DecodePicture(response.body);
    if (!picture) {
      engine::LogWarn("cross-promotion: the answer is no picture, not kept: {}", url.substr(0, 200));
      done(nullptr);
      return;
    }
    // Written beside the final name and renamed over it, so a kill never leaves half a picture.
    std::filesystem::path part = file;
    // The same folder keeps both names on one file system, which the rename needs.
    part += ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
      // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
      // this, not before.
      out.close();
      std::error_code ec;
      if (!out) {
        std::filesystem::remove(part, ec);
      } else {
        std::filesystem::rename(part, file, ec);
        if (ec) std::filesystem::remove(part, ec);
      }
    }
    // Reached even if saving failed: the picture is good, and the next Fetch simply downloads it
    // again.
    done(std::move(picture));
  });
}

// ---- the manager ------------------------------------------------------------------------------------

CrossPromotionManager::CrossPromotionManager(Services services) : services_(std::move(services)) {
  if (!services_.pick) {
    // The generator is shared, so copies of this function continue one random sequence instead of
    // each repeating it. `n` must not be 0; the one caller returns early when it has no
    // candidates.
    services_.pick = [engine = std::make_shared<std::mt19937>(std::random_device{}())](std::size_t n) {
      return static_cast<std::size_t>((*engine)() % n);
    };
  }
}

void CrossPromotionManager::LoadCrossPromotion() {
  if (!services_.requestTargets) return;
  services_.requestTargets([this, alive = alive_.Ref()](std::vector<CrossPromotionTarget> targets) {
    if (alive.Alive()) OnTargets(std::move(targets));
  });
}

// Replaces the whole list in two steps: entries with links but no textures first, then each
// texture as its picture arrives. onChanged runs after the first step and again after each
// texture.
void CrossPromotionManager::OnTargets(std::vector<CrossPromotionTarget> targets) {
  // Marks this load. If load 2 replaces the list while load 1 still waits for a picture, that
  // answer carries 1, no longer matches, and cannot land on an unrelated entry with the same
  // index.
  const std::uint64_t generation = ++generation_;
  // Ends every pointer GetRandomCrossPromotionData has handed out; a holder has to pick again when
  // onChanged runs.
  entries_.clear();
  entries_.reserve(targets.size());
  for (const auto& t : targets) {
    CrossPromotionData data;
    data.url = TrackedLink(t.link);
    entries_.push_back(std::move(data));
  }
  if (onChanged) onChanged();
  if (!services_.cache) return;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::pair<XPMSource, const std::string*> pictures[] = {
        {XPMSource::Icon, &targets[i].icon}, {XPMSource::Banner, &targets[i].banner}, {XPMSource::Popup, &targets[i].popup}};
    for (const auto& [kind, address] : pictures) {
      if (address->empty()) continue;
      // The entry is captured by index, not by address, since the list may have been replaced
      // before the answer comes.
      services_.cache->Fetch(*address, [this, alive = alive_.Ref(), generation, i, kind = kind](engine::SurfacePtr picture) {
        if (!alive.Alive() || generation != generation_ || !picture || i >= entries_.size()) return;
        if (!services_.makeTexture) return;
        if (auto texture = services_.makeTexture(picture.get())) {
          entries_[i].Texture(kind) = std::move(texture);
          if (onChanged) onChanged();
        }
      });
    }
  }
}

// Only entries whose texture of this kind has arrived take part, so the result is null until the
// first one does. The pointer is good until the next OnTargets.
const CrossPromotionData* CrossPromotionManager::GetRandomCrossPromotionData(XPMSource sourceType) {
  std::vector<const CrossPromotionData*> candidates;
  for (const auto& e : entries_)
    if (e.Texture(sourceType)) candidates.push_back(&e);
  if (candidates.empty()) return nullptr;
  // The second remainder keeps a supplied `pick` in range: with 3 candidates an answer of 7
  // selects index 1.
  return candidates[services_.pick(candidates.size()) % candidates.size()];
}

bool CrossPromotionManager::OpenLink(const CrossPromotionData& data, XPMSource sourceType) {
  if (!services_.opener) return false;
  return services_.opener->Open(LinkFor(data.url, sourceType));
}

void CrossPromotionManager::OnClickCrossPromotionButton(const CrossPromotionData& data, XPMSource sourceType) {
  // The popup needs its own picture. Without one, or if the popup does not open, the click goes
  // straight to the link under the button's kind; through the popup it is reported as "popup".
  if (data.texturePopup && services_.popups) {
    if (auto* popup = services_.popups->Open<PopupCrosspromotion>(E_Popup::PopupCrosspromotion)) {
      popup->SetData(data);
      return;
    }
  }
  OpenLink(data, sourceType);
}

// ---- the button -------------------------------------------------------------------------------------

CrossPromotionButton::CrossPromotionButton(std::string name, CrossPromotionManager& manager, XPMSource kind)
    : engine::Button(std::move(name)), manager_(manager), kind_(kind) {
  picture_ = AddChild<engine::Image>("Picture");
  picture_->StretchToParent();
  picture_->SetPreserveAspect(true);
  // Lets touches pass through the picture to the button beneath it.
  picture_->SetRaycastTarget(false);
  SetOnClick([this] {
    if (shown_) manager_.OnClickCrossPromotionButton(*shown_, kind_);
  });
}

void CrossPromotionButton::Refresh() {
  // Shown and hidden by its alpha and its input, never by activation: a refresh may come while the tree
  // is enabling its nodes, and changing activation then would leave later siblings never enabled.
  shown_ = manager_.GetRandomCrossPromotionData(kind_);
  // When nothing can be shown the last sprite stays set and alpha 0 hides it. Each refresh draws
  // anew, so the picture may change even if the old one is still available.
  if (shown_) picture_->SetSprite({shown_->Texture(kind_), {}});
  SetAlpha(shown_ ? 1.0f : 0.0f);
  SetBlocksInput(shown_ == nullptr);
  SetInteractable(shown_ != nullptr);
}

bool CrossPromotionButton::IsShown() const { return shown_ != nullptr; }

// ---- the popup --------------------------------------------------------------------------------------

void PopupCrosspromotion::BuildContent(PopupFrame& frame) {
  picture_ = frame.Body().AddChild<engine::Image>("PopupPicture");
  picture_->StretchToParent();
  picture_->SetPreserveAspect(true);
  install_ = frame.AddButton(design_data::TextKey("Popup_Crosspromotion_Install"), ButtonTone::Primary, [this] {
    // Reads data_ at the time of the click, so the button can be built before SetData supplies the
    // promotion.
    manager_.OpenLink(data_, XPMSource::Popup);
    OnPopupClose();
  });
  install_->SetName("btnInstall");
}

void PopupCrosspromotion::SetData(const CrossPromotionData& data) {
  // A copy, because `data` may belong to the manager's list, which a new load clears while the
  // popup is still open.
  data_ = data;
  if (picture_) picture_->SetSprite({data_.texturePopup, {}});
}

}  // namespace croptangle::shell
