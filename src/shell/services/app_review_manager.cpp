// The review service of the desktop and the review manager.
#include "shell/services/app_review_manager.h"

#include "engine/base/logging.h"
#include "engine/url_opener.h"
#include "player/player_data_manager.h"

namespace croptangle::shell {

// Fills the package id into the first "{0}" of the configured store address and sends the rate
// button there, with the rating recorded and the player data saved before the page opens.
std::string StorePageUrl(std::string pageUrl, const std::string& packageId) {
  if (const auto at = pageUrl.find("{0}"); at != std::string::npos) pageUrl.replace(at, 3, packageId);
  return pageUrl;
}

void Review_Desktop::GoToReview_URL(std::function<void()> callback) {
  if (storePage_.empty()) {
    engine::LogWarn("review: no store page is configured (store.pageUrl)");
  } else {
    opener_.Open(storePage_);
  }
  // Runs even when no page was opened, so the caller's next step does not depend on it.
  if (callback) callback();
}

void AppReviewManager::OnClickRate(std::function<void()> callback) {
  player_.GoToRate();
  player_.SaveData();
  review_.GoToReview_URL(std::move(callback));
}

}  // namespace croptangle::shell
