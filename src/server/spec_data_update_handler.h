// The seam through which a "spec" answer reaches whoever applies server tables to the live design data.
#pragma once

#include "server/packets.h"

namespace croptangle::server {

class SpecDataUpdateHandler {
 public:
  virtual ~SpecDataUpdateHandler() = default;
  // Called on the main thread with each answer that arrived and could be read.
  virtual void UpdateSpecData(const SpecDataFromServer& answer) = 0;
};

// Applies nothing; notes the answer in the debug log.
class LoggingSpecDataUpdateHandler final : public SpecDataUpdateHandler {
 public:
  void UpdateSpecData(const SpecDataFromServer& answer) override;
};

}  // namespace croptangle::server
