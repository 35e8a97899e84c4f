// Day gaps, the local date-time text and SerializableDateTime.
#include <gtest/gtest.h>

#include "player/date_time.h"
#include "player/serializable_date_time.h"

namespace croptangle::player {
namespace {

// Tables of inputs and expected results cover the day gaps and the text reader, and single checks
// cover the arithmetic on seconds. The SerializableDateTime tests use a clock that moves only when
// Advance is called, so exact times can be expected. An unset value takes its time from that clock
// when first read and keeps it from then on.
TEST(DayGapTest, CountsCalendarDays) {
  struct Case {
    DateTime before, after;
    int gap;
  };
  // The last row counts from January 1 of year 1: 2024 years * 365 + 491 leap days = 739251.
  const Case cases[] = {
      {{2025, 3, 4, 23, 59, 59}, {2025, 3, 4, 0, 0, 0}, 0},   // same day, time does not matter
      {{2025, 3, 4, 23, 59, 59}, {2025, 3, 5, 0, 0, 1}, 1},   // a minute past midnight is a new day
      {{2025, 3, 10, 12, 0, 0}, {2025, 3, 4, 12, 0, 0}, -6},  // earlier in the same year
      {{2025, 12, 31, 22, 0, 0}, {2026, 1, 1, 8, 0, 0}, 1},   // across New Year
      {{2025, 6, 1, 0, 0, 0}, {2027, 1, 5, 0, 0, 0}, 583},    // (365 - 152) + 365 + 5
      {{2026, 1, 1, 0, 0, 0}, {2025, 12, 31, 0, 0, 0}, 0},    // an earlier year counts 0
      {{2024, 12, 31, 0, 0, 0}, {2025, 1, 1, 0, 0, 0}, 1},    // after a leap year's last day
      {{2024, 2, 28, 0, 0, 0}, {2024, 3, 1, 0, 0, 0}, 2},     // February 29 exists in 2024
      {DateTime::Zero(), {2025, 1, 1, 0, 0, 0}, 739251},      // the zero date is long ago
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDayGap(c.before, c.after), c.gap)
        << FormatLocalDateTime(c.before) << " -> " << FormatLocalDateTime(c.after);
  }
}

TEST(DateTimeTest, SecondsArithmeticCrossesMonthsAndYears) {
  DateTime t{2024, 2, 28, 23, 59, 30};
  EXPECT_EQ(t.AddSeconds(30), (DateTime{2024, 2, 29, 0, 0, 0}));
  // Counts from the original t, so AddSeconds must return a new value and leave t alone; two days
  // after February 28 is March 1 in a leap year.
  EXPECT_EQ(t.AddSeconds(86400 * 2), (DateTime{2024, 3, 1, 23, 59, 30}));
  EXPECT_EQ((DateTime{2025, 12, 31, 23, 0, 0}).AddSeconds(3600), (DateTime{2026, 1, 1, 0, 0, 0}));
  EXPECT_EQ((DateTime{2025, 1, 1, 0, 0, 0}).AddSeconds(-1), (DateTime{2024, 12, 31, 23, 59, 59}));
  EXPECT_EQ(DateTime::FromSeconds(DateTime::Zero().ToSeconds()), DateTime::Zero());
  EXPECT_EQ((DateTime{2024, 12, 31}).DayOfYear(), 366);
  // 31 + 28 + 31 + 30 + 31 days before June, plus 1.
  EXPECT_EQ((DateTime{2025, 6, 1}).DayOfYear(), 152);
}

TEST(LocalDateTimeTextTest, WritesAndReadsBack) {
  // Covers padded single digits and both ends of the range, the zero date and the last second of
  // year 9999.
  for (DateTime t : {DateTime{2025, 6, 1, 9, 5, 2}, DateTime::Zero(), DateTime{9999, 12, 31, 23, 59, 59}}) {
    auto read = ParseLocalDateTime(FormatLocalDateTime(t));
    ASSERT_TRUE(read) << FormatLocalDateTime(t);
    EXPECT_EQ(*read, t);
  }
}

TEST(LocalDateTimeTextTest, ReadsLenientlyAndRefusesGarbage) {
  struct Case {
    const char* text;
    std::optional<DateTime> value;
  };
  // Separators, padding, a trailing Z and missing seconds or a missing time are accepted. With AM
  // and PM, 9 PM becomes 21 and 12 AM becomes 0, while 13 PM is refused. An hour without minutes,
  // digits without separators and text after the time are refused too.
  const Case cases[] = {
      {"2025-6-1 9:5:2", DateTime{2025, 6, 1, 9, 5, 2}},
      {" 2025-06-01T09:05:02Z ", DateTime{2025, 6, 1, 9, 5, 2}},
      {"2025/06/01 09:05", DateTime{2025, 6, 1, 9, 5, 0}},
      {"2025.06.01", DateTime{2025, 6, 1, 0, 0, 0}},
      {"6/1/2025 9:05:02 PM", DateTime{2025, 6, 1, 21, 5, 2}},
      {"6/1/2025 12:00:00 AM", DateTime{2025, 6, 1, 0, 0, 0}},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2025-02-30 10:00:00", std::nullopt},  // no such day
      {"2025-06-01 24:00:00", std::nullopt},
      {"2025-06-01 10", std::nullopt},
      {"2025-06-01 13:00:00 PM", std::nullopt},
      {"20250601120000", std::nullopt},
      {"2025-06-01 10:00:00; DROP", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLocalDateTime(c.text), c.value) << '"' << c.text << '"';
  }
  // Unlike ParseLocalDateTime, this one answers unreadable text with the zero date, so the caller
  // has no empty result to handle.
  EXPECT_EQ(ReadLocalDateTime("not a date"), DateTime::Zero());
}

TEST(SerializableDateTimeTest, ToStringHasNoLeadingZeros) {
  EXPECT_EQ(SerializableDateTime(DateTime{2024, 3, 7, 9, 5, 2}).ToString(), "2024-3-7 9:5:2");
  EXPECT_EQ(SerializableDateTime().ToString(), "0-0-0 0:0:0");
}

TEST(SerializableDateTimeTest, UnsetValueBecomesNowOnceAndKeepsIt) {
  // The second argument is the local offset in seconds: noon at nine hours ahead is 03:00 UTC, the
  // value expected below.
  ManualPlayerClock clock({2025, 6, 1, 12, 0, 0}, 9 * 3600);
  SerializableDateTime v;
  EXPECT_TRUE(v.IsEmpty());
  // This read also writes the current time into v, which is why IsEmpty turns false afterwards.
  DateTime first = v.ToDateTime(clock);
  EXPECT_EQ(first, clock.UtcNow());
  EXPECT_EQ(first, (DateTime{2025, 6, 1, 3, 0, 0}));
  EXPECT_FALSE(v.IsEmpty());
  clock.Advance(3600);
  EXPECT_EQ(v.ToDateTime(clock), first);  // kept, not re-read
  EXPECT_TRUE(v.IsNowPass(clock));
}

TEST(SerializableDateTimeTest, NowPassAndAddSecond) {
  ManualPlayerClock clock({2025, 6, 1, 12, 0, 0});
  SerializableDateTime v(clock.UtcNow());
  EXPECT_TRUE(v.IsNowPass(clock));  // at the current time counts as passed
  // The value is now 60 seconds ahead; advancing the clock by exactly 60 makes them equal, which
  // counts as passed.
  v.AddSecond(60, clock);
  EXPECT_FALSE(v.IsNowPass(clock));
  clock.Advance(60);
  EXPECT_TRUE(v.IsNowPass(clock));
  SerializableDateTime unset;
  unset.AddSecond(10, clock);  // counts from now
  EXPECT_EQ(unset.ToDateTime(clock), clock.UtcNow().AddSeconds(10));
}

TEST(SerializableDateTimeTest, FieldsThatNameNoDateCountAsUnset) {
  ManualPlayerClock clock({2025, 6, 1, 12, 0, 0});
  SerializableDateTime v;
  // Month 13 makes the whole value unset although year and day are filled in, so reading it gives
  // the clock's current time.
  v.month = 13;
  v.year = 2025;
  v.day = 1;
  EXPECT_EQ(v.ToDateTime(clock), clock.UtcNow());
}

}  // namespace
}  // namespace croptangle::player
