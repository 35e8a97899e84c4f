// The map tool's validation rules: the MapToolError interface and the six rules over the editor's state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "puzzle/map_validation.h"

namespace croptangle::map_tool {

enum class MapToolEventType : int;
class MapToolManager;

// One validation rule as the editor sees it.
class MapToolError {
 public:
  virtual ~MapToolError() = default;
  // True when the rule is re-evaluated on this editor event.
  virtual bool IsCheckTiming(MapToolEventType eventType) const = 0;
  // True when the rule fails on the current phase now.
  virtual bool IsNowError() const = 0;
  // True for a warning (shown in orange, never blocks), false for an error.
  virtual bool IsJustWarning() const = 0;
  // The line to show, computed when the error text is built.
  virtual std::string ErrorMessage() const = 0;
  // The rule's name, e.g. "MapToolError_NoArts".
  virtual std::string Name() const = 0;
};

// The six rules of puzzle/map_validation read against the manager's current phase and its running count
// table, in their fixed order.
std::vector<std::unique_ptr<MapToolError>> MakeMapToolErrors(const MapToolManager& manager);

}  // namespace croptangle::map_tool
