// How a failed play is revived: by watching an advertisement or by paying coins.
#pragma once

namespace croptangle::design_data {

enum class ReviveType : int { Ads = 0, Coin = 1 };

}  // namespace croptangle::design_data
