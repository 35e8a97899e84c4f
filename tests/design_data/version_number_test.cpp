// Version texts as numbers, the cache of ParseVersionNumber, and the content-version gate.
#include <gtest/gtest.h>

#include "design_data/version_number_parser.h"

namespace croptangle::design_data {
namespace {

// These tests check how version texts become comparable numbers and how a row's version is gated
// by the app's. The parser keeps its cache in static state shared by the whole process, so it is
// reset before and after each test; otherwise the cache count would depend on which tests ran
// earlier.
class VersionNumberTest : public ::testing::Test {
 protected:
  void SetUp() override { VersionNumberParser::Reset(); }
  void TearDown() override { VersionNumberParser::Reset(); }
};

TEST_F(VersionNumberTest, ParseVersionNumberTable) {
  struct Case {
    const char* text;
    int number;
  };
  // The number is first * 100000 + second * 100 + third, so 1.10.5 gives 100000 + 1000 + 5 =
  // 101005. The third part stops at 99 and the second at 999, which keeps them from spilling into
  // the part above. A fourth part is ignored, and 99999.0.0 would not fit a 32-bit int. Whatever
  // can't be parsed gives 0.
  for (auto c : {Case{"1.10.5", 101005}, Case{"1.2.3", 100203}, Case{"1.2.3.4", 100203}, Case{"0.0.0", 0},
                 Case{"2.0.15", 200015}, Case{"1.2", 0}, Case{"1.x.3", 0}, Case{"", 0}, Case{"1..3", 0},
                 Case{"1.2.3-beta", 0}, Case{"1.-2.3", 0}, Case{"99999.0.0", 0}, Case{"1.0.99", 100099},
                 Case{"1.999.0", 199900}, Case{"1.0.100", 0}, Case{"1.1000.0", 0}}) {
    EXPECT_EQ(VersionNumberParser::ParseVersionNumber(c.text), c.number) << c.text;
  }
}

TEST_F(VersionNumberTest, StringToVersionNumberReportsWhatIsWrong) {
  auto ok = VersionNumberParser::StringToVersionNumber("3.4.5");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value(), 300405);
  auto shortText = VersionNumberParser::StringToVersionNumber("1.2");
  ASSERT_FALSE(shortText);
  EXPECT_NE(shortText.error().find("three parts"), std::string::npos) << shortText.error();
  auto bad = VersionNumberParser::StringToVersionNumber("1.x.3");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("part 2"), std::string::npos) << bad.error();
}

// The repeated text shares one entry and the two failed texts leave none, so the count is 1.
TEST_F(VersionNumberTest, RemembersParsedTextsOnly) {
  EXPECT_EQ(VersionNumberParser::ParseVersionNumber("1.0.0"), 100000);
  EXPECT_EQ(VersionNumberParser::ParseVersionNumber("1.0.0"), 100000);
  EXPECT_EQ(VersionNumberParser::ParseVersionNumber("bad"), 0);
  EXPECT_EQ(VersionNumberParser::ParseVersionNumber(""), 0);
  EXPECT_EQ(VersionNumberParser::CachedCount(), 1u);
}

TEST_F(VersionNumberTest, ContentVersionGate) {
  struct Case {
    const char* rowVersion;
    const char* appVersion;
    bool inEffect;
  };
  // A row is in effect when its number is not above the app's: 0.2.0 is 200, above 109 for 0.1.9.
  // A row with an empty or unreadable version is in effect, while an app without a version doesn't
  // reach even 0.0.1.
  for (auto c :
       {Case{"", "0.1.0", true}, Case{"0.1.0", "0.1.0", true}, Case{"0.2.0", "0.1.9", false},
        Case{"1.0.0", "1.0.1", true}, Case{"not a version", "0.0.1", true}, Case{"0.0.1", "", false},
        // A third part of 100 or more would read as a higher second part.
        Case{"1.1.0", "1.0.150", false}}) {
    EXPECT_EQ(IsContentVersionInEffect(c.rowVersion, c.appVersion), c.inEffect)
        << c.rowVersion << " vs app " << c.appVersion;
  }
}

}  // namespace
}  // namespace croptangle::design_data
