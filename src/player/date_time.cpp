// Calendar arithmetic, the system clock, the day-gap rule and the local date-time text.
#include "player/date_time.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <vector>

#include <fmt/core.h>

namespace croptangle::player {
namespace {

// Converts calendar date-times to and from seconds since 1970, reads the system clock, counts day
// gaps and turns date text into checked values. The arithmetic goes through chrono day counts, so
// month lengths and leap years come from the calendar library. ToSeconds and FromSeconds are
// inverses for valid values, which AddSeconds relies on. Parsing first collects numbers with the
// separators before them, then assigns them by form, and IsValid has the last word.
constexpr std::int64_t kDay = 86400;

std::chrono::sys_days ToDays(int year, int month, int day) {
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                               std::chrono::day(static_cast<unsigned>(day)));
}

std::int64_t DaysFromEpoch(const DateTime& v) {
  return ToDays(v.year, v.month, v.day).time_since_epoch().count();
}

DateTime FromTm(const std::tm& t) {
  // A tm counts years from 1900 and months from 0, so 125 and 5 become 2025 and 6. A leap second
  // of 60 is clamped to 59, because IsValid rejects 60.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59)};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // C++ division truncates toward zero, so one is subtracted when there is a remainder and the
  // signs differ: -1 / 86400 gives 0, corrected to -1.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

bool DateTime::IsValid() const {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(day))};
  // Rejects days the month does not have: 2024-02-29 passes, 2025-02-29 does not.
  return ymd.ok();
}

std::int64_t DateTime::ToSeconds() const {
  return DaysFromEpoch(*this) * kDay + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromSeconds(std::int64_t seconds) {
  // Rounding down keeps the rest within 0 to 86399 before 1970 too. For -1 the day is -1 and the
  // rest 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = FloorDiv(seconds, kDay);
  std::int64_t rest = seconds - days * kDay;
  std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(days))};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60),
          static_cast<int>(rest % 60)};
}

int DateTime::DayOfYear() const {
  // For 2024-03-01 the difference from January 1 is 60 days, so the result is 61.
  return static_cast<int>(DaysFromEpoch(*this) - ToDays(year, 1, 1).time_since_epoch().count()) + 1;
}

DateTime SystemPlayerClock::LocalNow() const {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return FromTm(t);
}

DateTime SystemPlayerClock::UtcNow() const {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return FromTm(t);
}

int GetDayGap(const DateTime& before, const DateTime& after) {
  // Times of day play no part: 23:59 to 00:01 the next day is a gap of 1.
  if (after.year == before.year) return after.DayOfYear() - before.DayOfYear();
  if (after.year < before.year) return 0;
  // Counted on the real calendar: a flat 365 days a year would make December 31 of a leap year and the next
  // January 1 the same day, and the new day would be missed.
  return static_cast<int>(DaysFromEpoch(after) - DaysFromEpoch(before));
}

std::string FormatLocalDateTime(const DateTime& v) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", v.year, v.month, v.day, v.hour, v.minute,
                     v.second);
}

std::optional<DateTime> ParseLocalDateTime(std::string_view text) {
  struct Number {
    int value;
    int digits;
    char sepBefore;
  };
  std::vector<Number> numbers;
  int meridiem = 0;  // 1 AM, 2 PM
  char lastSep = ' ';
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) {
      int value = 0;
      int digits = 0;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Four digits at most keeps the value far from overflow and refuses run-together dates
        // such as 20250601.
        if (++digits > 4) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        ++i;
      }
      numbers.push_back({value, digits, lastSep});
      lastSep = ' ';
    } else if (std::isalpha(c)) {
      std::string word;
      while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        ++i;
      }
      if (word == "AM" && meridiem == 0) {
        meridiem = 1;
      } else if (word == "PM" && meridiem == 0) {
        meridiem = 2;
      } else if (word != "T" && word != "Z") {
        return std::nullopt;
      }
      lastSep = ' ';
    } else if (c == '-' || c == '/' || c == '.' || c == ':' || c == ',' || std::isspace(c)) {
      // Spaces do not replace a remembered separator, so "12 : 30" still counts as joined by a
      // colon.
      if (!std::isspace(c)) lastSep = static_cast<char>(c);
      ++i;
    } else {
      return std::nullopt;
    }
  }
  // Three numbers are a date, five add hour and minute, six add seconds. Four would be an hour
  // without minutes.
  if (numbers.size() < 3 || numbers.size() > 6 || numbers.size() == 4) return std::nullopt;
  DateTime v{};
  // A four-digit first number means year first. Otherwise the year must be third and the first
  // separator a slash, as in 6/1/2025.
  if (numbers[0].digits == 4) {
    v.year = numbers[0].value;
    v.month = numbers[1].value;
    v.day = numbers[2].value;
  } else if (numbers[2].digits == 4 && numbers[1].sepBefore == '/') {
    v.month = numbers[0].value;
    v.day = numbers[1].value;
    v.year = numbers[2].value;
  } else {
    return std::nullopt;
  }
  v.hour = 0;
  v.minute = 0;
  v.second = 0;
  if (numbers.size() >= 5) {
    if (numbers[4].sepBefore != ':') return std::nullopt;
    v.hour = numbers[3].value;
    v.minute = numbers[4].value;
    if (numbers.size() == 6) {
      if (numbers[5].sepBefore != ':') return std::nullopt;
      v.second = numbers[5].value;
    }
  }
  if (meridiem != 0) {
    if (numbers.size() < 5 || v.hour < 1 || v.hour > 12) return std::nullopt;
    // The remainder turns hour 12 into 0 before the PM half is added: 12 AM is 0, 12 PM is 12 and
    // 3 PM is 15.
    v.hour = v.hour % 12 + (meridiem == 2 ? 12 : 0);
  }
  if (!v.IsValid()) return std::nullopt;
  return v;
}

DateTime ReadLocalDateTime(std::string_view text) {
  return ParseLocalDateTime(text).value_or(DateTime::Zero());
}

}  // namespace croptangle::player
