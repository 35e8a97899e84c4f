// The messages the farm views exchange over the process-wide message bus.
#pragma once

namespace croptangle::lobby {

// A harvest is being collected: the fields play their harvest, the world map slides its bottom UI.
struct HarvestStartMessage {};

// One flying crop icon reached the coin display.
struct HarvestCropArriveAtTopMessage {};

}  // namespace croptangle::lobby
