// The meta game's popups on a popup manager of their own, without a screen, over a small farm table.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/message_bus.h"
#include "engine/base/scheduler.h"
#include "engine/base/tween.h"
#include "lobby/meta/meta_popups.h"
#include "meta_fixture.h"

namespace croptangle::lobby::testing {

class MetaPopupsFixture : public MetaFixture {
 protected:
  // Registers the popups over the farms of `farmTable`; `seed` seeds the pick game's draws.
  void BuildPopups(std::vector<design_data::SpecFarm> farmTable, unsigned seed) {
    farms = std::make_unique<FarmDataManager>(*manager, store);
    farms->Init(std::move(farmTable));
    farmManager = std::make_unique<FarmManager>(FarmManagerServices{*farms, bus, &reports});
    context = std::make_unique<MetaPopupContext>(
        MetaPopupContext{*manager, *farmManager, reports, reports, ad, nullptr, {}, [seed] { return seed; }});
    RegisterMetaPopups(popups, *context);
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      clock.Step(1.0 / 60);
      scheduler.Update();
      tweens.Update();
    }
  }
  // Closes every popup and lets the closing tweens end, so that the next opening starts afresh.
  void CloseAll() {
    while (shell::Popup* top = popups.GetCurrentPopup()) top->OnPopupClose();
    Run(1.0);
  }

  engine::Clock clock{[] { return 0.0; }};
  engine::Scheduler scheduler{clock};
  engine::TweenManager tweens{clock};
  shell::PopupManager popups{{scheduler, tweens, nullptr, nullptr}, nullptr};
  engine::MessageBus bus;
  NoHarvestRewardedAd ad;
  std::unique_ptr<FarmDataManager> farms;
  std::unique_ptr<FarmManager> farmManager;
  std::unique_ptr<MetaPopupContext> context;
};

}  // namespace croptangle::lobby::testing
