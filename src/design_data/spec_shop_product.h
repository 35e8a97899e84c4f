// A shop product row: store identifiers, up to five rewards, price text and purchase limit.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecShopProduct {
  int id = 0;
  std::string product_name;
  std::string aos_product_id;  // the identifier used for purchases
  std::string ios_product_id;
  std::string amazon_product_id;
  int rewardType1 = 0;  // RewardType codes
  int rewardAmount1 = 0;
  int rewardType2 = 0;
  int rewardAmount2 = 0;
  int rewardType3 = 0;
  int rewardAmount3 = 0;
  int rewardType4 = 0;
  int rewardAmount4 = 0;
  int rewardType5 = 0;
  int rewardAmount5 = 0;
  int discountRate = 0;  // percent shown as a discount
  std::string price;
  int buyCount = 0;  // purchases allowed; 0 = without limit

  // The text key of the displayed name: "Product_" and the name with every blank turned into '_'.
  std::string ProductNameKey() const {
    std::string key = "Product_" + product_name;
    for (char& c : key) {
      if (c == ' ') c = '_';
    }
    return key;
  }
};

}  // namespace croptangle::design_data
