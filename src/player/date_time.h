// Calendar date-times of the player record: the value type, the injectable clock, the day-gap rule and the
// text form of the local date-times stored in the record.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace croptangle::player {

// A civil date and time without a zone (the record keeps local times and UTC times apart by field). The
// default value is the zero date, year 1 January 1 00:00:00, which the record uses for "never".
struct DateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  static DateTime Zero() { return {}; }
  // Fields in range (month 1-12, a day that exists in that month, 0-23, 0-59, 0-59, year 1-9999).
  bool IsValid() const;
  // Seconds from 1970-01-01 00:00:00 of the same (zone-less) calendar; valid values only.
  std::int64_t ToSeconds() const;
  static DateTime FromSeconds(std::int64_t seconds);
  DateTime AddSeconds(std::int64_t seconds) const { return FromSeconds(ToSeconds() + seconds); }
  // 1 for January 1.
  int DayOfYear() const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// "Now" as the player record sees it. Injected so that day gaps, the resume rule and the timers of the
// record can be tested; the system clock reads the machine's local zone.
class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  virtual DateTime LocalNow() const = 0;
  virtual DateTime UtcNow() const = 0;
};

class SystemPlayerClock final : public PlayerClock {
 public:
  DateTime LocalNow() const override;
  DateTime UtcNow() const override;
};

// A clock that stands still until told otherwise; local time is UTC plus a fixed offset.
class ManualPlayerClock final : public PlayerClock {
 public:
  explicit ManualPlayerClock(DateTime localNow = {2025, 6, 1, 12, 0, 0}, int utcOffsetSeconds = 0)
      : local_(localNow), offset_(utcOffsetSeconds) {}
  DateTime LocalNow() const override { return local_; }
  DateTime UtcNow() const override { return local_.AddSeconds(-offset_); }
  void SetLocalNow(DateTime now) { local_ = now; }
  void Advance(std::int64_t seconds) { local_ = local_.AddSeconds(seconds); }

 private:
  DateTime local_;
  int offset_;
};

// Calendar days from `before` to `after`: negative when `after` is earlier in the same year, 0 when `after`
// lies in an earlier year, and the true number of calendar days when it lies in a later year.
int GetDayGap(const DateTime& before, const DateTime& after);

// The stored text of a local date-time: "2025-06-01 12:00:00".
std::string FormatLocalDateTime(const DateTime& value);
// Reads the stored text leniently: "Y-M-D H:M:S" (or with 'T', '/' or '.' separators, seconds and the time
// optional) and the month-first "M/D/Y h:mm:ss AM" form. None for an empty or unreadable text.
std::optional<DateTime> ParseLocalDateTime(std::string_view text);
// ParseLocalDateTime, or the zero date when the text cannot be read.
DateTime ReadLocalDateTime(std::string_view text);

}  // namespace croptangle::player
