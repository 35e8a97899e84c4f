// SerializableDateTime's conversions.
#include "player/serializable_date_time.h"

#include <fmt/core.h>

namespace croptangle::player {

void SerializableDateTime::SetDateTime(const DateTime& value) {
  year = value.year;
  month = value.month;
  day = value.day;
  hour = value.hour;
  minute = value.minute;
  second = value.second;
}

void SerializableDateTime::AddSecond(std::int64_t seconds, const PlayerClock& clock) {
  SetDateTime(ToDateTime(clock).AddSeconds(seconds));
}

DateTime SerializableDateTime::ToDateTime(const PlayerClock& clock) {
  // Fields that name no date (a hand-edited or damaged record) would otherwise produce a nonsense time;
  // they are treated like a value that was never set.
  if (IsEmpty() || !Fields().IsValid()) SetUtcNow(clock);
  return Fields();
}

std::string SerializableDateTime::ToString() const {
  return fmt::format("{}-{}-{} {}:{}:{}", year, month, day, hour, minute, second);
}

}  // namespace croptangle::player
