// The rate button's way to the game's store page: the review service of the platform, and the manager the
// options popup calls. A desktop has no in-app review service, so its review opens the store page.
#pragma once

#include <functional>
#include <string>

namespace croptangle::engine {
class UrlOpener;
}
namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::shell {

class IReview {
 public:
  virtual ~IReview() = default;
  // The platform's in-app review flow; on any failure the store page. `callback` (may be empty) runs after.
  virtual void GoToReview_API(std::function<void()> callback) = 0;
  // The store page of the application; `callback` (may be empty) runs after.
  virtual void GoToReview_URL(std::function<void()> callback) = 0;
};

// The store page, from configuration: "store.pageUrl", in which "{0}" stands for "store.packageId". Only
// addresses the link policy allows are opened (http(s) and the stores' own schemes).
std::string StorePageUrl(std::string pageUrl, const std::string& packageId);

class Review_Desktop final : public IReview {
 public:
  // `opener` must outlive the review. An empty `storePage` opens nothing (logged).
  Review_Desktop(engine::UrlOpener& opener, std::string storePage)
      : opener_(opener), storePage_(std::move(storePage)) {}
  void GoToReview_API(std::function<void()> callback) override { GoToReview_URL(std::move(callback)); }
  void GoToReview_URL(std::function<void()> callback) override;
  const std::string& StorePage() const { return storePage_; }

 private:
  engine::UrlOpener& opener_;
  std::string storePage_;
};

class AppReviewManager {
 public:
  // Both must outlive the manager.
  AppReviewManager(player::PlayerDataManager& player, IReview& review) : player_(player), review_(review) {}

  // The rate button: the player counts as having rated, and the store page opens.
  void OnClickRate(std::function<void()> callback = {});
  void GoToReview_URL(std::function<void()> callback = {}) { review_.GoToReview_URL(std::move(callback)); }
  void GoToReview_API(std::function<void()> callback = {}) { review_.GoToReview_API(std::move(callback)); }

 private:
  player::PlayerDataManager& player_;
  IReview& review_;
};

}  // namespace croptangle::shell
