// The address policy for links handed to the system.
#include "engine/base/url_policy.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace croptangle::engine {

std::string UrlScheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

bool IsOpenableUrl(std::string_view url, std::string* why) {
  auto refuse = [why](std::string message) {
    if (why) *why = std::move(message);
    return false;
  };
  if (url.empty()) return refuse("empty address");
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return refuse("control characters in the address");
  const std::string scheme = UrlScheme(url);
  // None of the entries is empty, so an address without a scheme fails the same lookup and only
  // its message differs.
  static constexpr std::array<std::string_view, 7> kAllowed = {"http", "https", "mailto", "market",
                                                               "itms-apps", "itms-appss", "amzn"};
  if (std::find(kAllowed.begin(), kAllowed.end(), scheme) == kAllowed.end())
    return refuse(scheme.empty() ? "no scheme" : "scheme \"" + scheme + "\" is not opened");
  // Lower-casing keeps the length, so the scheme's size plus one skips the colon: "mailto:a"
  // leaves "a".
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (rest.empty()) return refuse("nothing after the scheme");
  if ((scheme == "http" || scheme == "https") && (rest.substr(0, 2) != "//" || rest.size() <= 2))
    return refuse("no host");
  return true;
}

}  // namespace croptangle::engine
