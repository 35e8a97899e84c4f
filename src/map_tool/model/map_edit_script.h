// The headless map tool: one edit command a line in, one JSON line out, over the same controller and
// level store as the editor scene (croptangle-cli edit and the editor's tests drive it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_tool/model/map_tool_manager.h"

namespace croptangle::map_tool {

class MapEditScript : public MapToolHost {
 public:
  // Opens the session's level (MapOpen) and listens on every event. `store` and `clipboard` may be null.
  // `waitForStore` is called between polls of the store while a save or load is in flight (a short sleep
  // for a network store); the wait ends after `storeWaitSeconds` of such calls.
  MapEditScript(MapToolSession& session, LevelStoreTransport* store, MapClipboard* clipboard,
                std::function<void()> waitForStore = {}, double storeWaitSeconds = 30.0);

  // Runs one command and gives its JSON line (without a line break).
  std::string Run(std::string_view line);

  MapToolManager& Manager() { return manager_; }

  // MapToolHost: notices are kept for the command's line; there is no game to play-test in.
  void ShowNotice(const std::string& text) override { notices_.push_back(text); }
  void SetLoading(bool) override {}
  bool StartPlayTest(const puzzle::MapPacketData&) override { return false; }

  // The JSON lines of the read-only commands.
  std::string LevelLine() const;
  std::string ErrorsLine() const;
  std::string InfoLine() const;

 private:
  std::optional<std::string> RunEdit(const std::string& op, const std::vector<std::string>& args);
  std::optional<std::string> RunStore(const std::string& op, const std::vector<std::string>& args);
  void WaitForAnswer();

  LevelStoreTransport* store_;
  std::function<void()> waitForStore_;
  double storeWaitSeconds_;
  MapToolManager manager_;
  std::vector<std::string> events_;
  std::vector<std::string> notices_;
};

}  // namespace croptangle::map_tool
