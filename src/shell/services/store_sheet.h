// The local store's purchase sheet: drawn by the game over everything, in the look of a platform payment
// sheet, saying plainly that this is the local store of this computer and that nothing is charged.
#pragma once

#include <functional>
#include <string>

#include "engine/button.h"
#include "engine/label.h"
#include "player/store_service.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}
namespace croptangle::engine {
class Engine;
class Canvas;
}  // namespace croptangle::engine

namespace croptangle::shell {

class LocalStoreSheet final : public player::PurchaseSheet {
 public:
  // Drawn above popups and toasts.
  static constexpr int kSortingOrder = 20000;
  // `engine` and `texts` (may be null) must outlive the sheet.
  LocalStoreSheet(engine::Engine& engine, const design_data::LocalizingStringManager* texts);
  ~LocalStoreSheet() override;

  void Show(const player::StoreProduct& product, std::function<void(bool buy)> answer) override;
  void ShowFailure(std::string_view reason) override;
  bool IsShown() const { return root_ != nullptr; }

 private:
  std::string Text(std::string_view key) const;
  engine::Node* MakeSheet(float height);
  void Dismiss();

  engine::Engine& engine_;
  const design_data::LocalizingStringManager* texts_;
  engine::Canvas* root_ = nullptr;
  engine::LifetimeRef rootLife_;
  std::function<void(bool)> answer_;
};

}  // namespace croptangle::shell
