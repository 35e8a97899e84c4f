// What the map tool's controller asks of the screen it runs in: notices, the loading overlay, the
// play-test hand-over. The editor scene implements it with its popups; the headless driver records.
#pragma once

#include <string>

#include "puzzle/map_packet_data.h"

namespace croptangle::map_tool {

class MapToolHost {
 public:
  virtual ~MapToolHost() = default;
  // The notice popup with a designer-facing text.
  virtual void ShowNotice(const std::string& text) = 0;
  // Shows (true) or hides (false) the loading overlay.
  virtual void SetLoading(bool showing) = 0;
  // Hands the level to the play controller with betting level 1 and loads the game scene; false when this
  // host has no game to play in.
  virtual bool StartPlayTest(const puzzle::MapPacketData& level) = 0;
};

}  // namespace croptangle::map_tool
