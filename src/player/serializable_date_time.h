// SerializableDateTime: a UTC date-time stored as six ints, all zero meaning "not set".
#pragma once

#include <cstdint>
#include <string>

#include "player/date_time.h"

namespace croptangle::player {

struct SerializableDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  SerializableDateTime() = default;
  explicit SerializableDateTime(const DateTime& value) { SetDateTime(value); }
  static SerializableDateTime UtcNow(const PlayerClock& clock) {
    return SerializableDateTime(clock.UtcNow());
  }

  void SetDateTime(const DateTime& value);
  void SetUtcNow(const PlayerClock& clock) { SetDateTime(clock.UtcNow()); }
  // Adds to ToDateTime(), so a value that was not set starts from now.
  void AddSecond(std::int64_t seconds, const PlayerClock& clock);
  // A value that is not set (or holds fields that name no date) first becomes the current UTC time and keeps
  // it; then the date-time of the six fields.
  DateTime ToDateTime(const PlayerClock& clock);
  bool IsEmpty() const {
    return year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0;
  }
  // The value is at or before the current UTC time.
  bool IsNowPass(const PlayerClock& clock) { return ToDateTime(clock) <= clock.UtcNow(); }
  // "2024-3-7 9:5:2": plain decimal numbers without leading zeros.
  std::string ToString() const;

  friend bool operator==(const SerializableDateTime&, const SerializableDateTime&) = default;

 private:
  DateTime Fields() const { return {year, month, day, hour, minute, second}; }
};

}  // namespace croptangle::player
