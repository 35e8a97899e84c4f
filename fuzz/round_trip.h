// The round trip the reader fuzz targets check: a text that reads is written to a text that reads again and
// writes the same. Any breach aborts, which libFuzzer reports as a crash with the input.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace croptangle::fuzz {

// `read(text)` returns a result with operator bool and value(); `write(value)` returns the text.
template <class Read, class Write>
void CheckRoundTrip(std::string_view text, Read read, Write write) {
  auto first = read(text);
  if (!first) return;
  const std::string written = write(first.value());
  auto second = read(written);
  if (!second) std::abort();                        // the writer produced a text its own reader refuses
  if (write(second.value()) != written) std::abort();  // writing is stable
}

}  // namespace croptangle::fuzz
