// A value or the reason it could not be produced: returned wherever outside data enters the design data.
#pragma once

#include "puzzle/result.h"

namespace croptangle::design_data {

using puzzle::Result;

}  // namespace croptangle::design_data
