// The crop kinds a farm grows, with the names their pictures, animations and texts are keyed by.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace croptangle::lobby {

// Values are stored in the farm table: keep the numbers.
enum class CropsType : int {
  None = 0,
  Carrot = 1,
  Pumpkin = 2,
  Corn = 3,
  Apple = 4,
  Tomato = 5,
  Cabbage = 6,
};

inline constexpr int kCropsTypeCount = 7;

// "Carrot" for CropsType::Carrot; "None" for a number outside the enumeration.
std::string_view CropsTypeName(CropsType type);
// The farm table's number as a crop kind; None for a number outside the enumeration.
CropsType CropsTypeFromInt(int value);
// "pick_crop_carrot": the crop's picture in the pick game and the new-crop popup.
std::string PickCropPictureName(CropsType type);
// "Carrot_Harvest", and "Corn1_Harvest" for corn: the flying icon of the off-screen harvest effect.
std::string HarvestIconPictureName(CropsType type);

}  // namespace croptangle::lobby
