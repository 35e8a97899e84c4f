// The shop's rules of display: which rows are coin slots, the former price of a discount (a rate of 100 has
// none), store titles, countdown texts, and the shop popup's slots against a local store.
#include "shell/services/popup_shop.h"

#include <gtest/gtest.h>

#include "design_data/reward_type.h"

namespace croptangle::shell {
namespace {

design_data::SpecShopProduct Row(std::string name, int type1, int type2 = 0, int buyCount = 0) {
  design_data::SpecShopProduct r;
  r.product_name = std::move(name);
  r.rewardType1 = type1;
  r.rewardAmount1 = 100;
  r.rewardType2 = type2;
  r.buyCount = buyCount;
  return r;
}

TEST(ShopRulesTest, CoinSlotsAreUnlimitedCoinOnlyProductsInTableOrder) {
  const std::vector<design_data::SpecShopProduct> rows = {
      Row("A", 1), Row("WithItem", 1, 3), Row("Limited", 1, 0, 1), Row("NoAds", 2), Row("B", 1)};
  std::vector<std::string> names;
  for (const auto* r : ShopCoinProducts(rows)) names.push_back(r->product_name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST(ShopRulesTest, FormerPriceOnlyForARealDiscount) {
  struct Case {
    double price;
    const char* text;
    int rate;
    const char* iso;
    const char* former;  // empty: none
  };
  const Case cases[] = {
      {4.99, "$4.99", 50, "USD", "$9.98"},
      {2.99, "$2.99", 70, "USD", "$9.97"},
      {6500, "\u20a96,500", 35, "KRW", "\u20a910,000"},
      {2.00, "\u20ac2.00", 50, "EUR", "\u20ac4"},  // optional decimals
      {1.00, "1.00 XTS", 50, "XTS", "2"},          // no symbol known
      {4.99, "$4.99", 0, "USD", ""},
      {4.99, "$4.99", 100, "USD", ""},  // would divide by zero
      {4.99, "$4.99", 150, "USD", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormerPriceText(c.price, c.text, c.rate, c.iso).value_or(""), c.former) << c.text << " " << c.rate;
  }
}

TEST(ShopRulesTest, TitlesCountdownsAndAmounts) {
  EXPECT_EQ(CutStoreTitle("Starter Package (Croptangle)"), "Starter Package");
  EXPECT_EQ(CutStoreTitle("(Croptangle)"), "(Croptangle)");
  EXPECT_EQ(CutStoreTitle("No Ads"), "No Ads");
  EXPECT_EQ(CountdownText(0), "00:00:00");
  EXPECT_EQ(CountdownText(3599), "00:59:59");
  EXPECT_EQ(CountdownText(86400 + 3661), "01:01:01");  // whole days are not shown
  EXPECT_EQ(CountdownText(-5), "00:00:00");
  EXPECT_EQ(RewardCountText(1234567), "x1,234,567");
}

}  // namespace
}  // namespace croptangle::shell
