// Names of the crop kinds.
#include "lobby/meta/crops_type.h"

#include <cctype>

namespace croptangle::lobby {

// Maps crop kinds to the fixed names that picture names are built from, and table numbers back to
// crop kinds. Both picture-name builders go through CropsTypeName, so changing a spelling there
// changes the pictures they ask for.
std::string_view CropsTypeName(CropsType type) {
  switch (type) {
    case CropsType::None:
      return "None";
    case CropsType::Carrot:
      return "Carrot";
    case CropsType::Pumpkin:
      return "Pumpkin";
    case CropsType::Corn:
      return "Corn";
    case CropsType::Apple:
      return "Apple";
    case CropsType::Tomato:
      return "Tomato";
    case CropsType::Cabbage:
      return "Cabbage";
  }
  return "None";
}

CropsType CropsTypeFromInt(int value) {
  if (value < 0 || value >= kCropsTypeCount) return CropsType::None;
  return static_cast<CropsType>(value);
}

std::string PickCropPictureName(CropsType type) {
  std::string name = "pick_crop_";
  // The cast to unsigned char comes first because tolower is undefined for negative char values.
  for (char c : CropsTypeName(type)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string HarvestIconPictureName(CropsType type) {
  std::string name(CropsTypeName(type));
  if (type == CropsType::Corn) name += "1";
  return name + "_Harvest";
}

}  // namespace croptangle::lobby
