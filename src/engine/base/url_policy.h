// Which addresses the game may hand to the system (browser, store or mail client): the web, the stores' own
// schemes and mail. Anything else (file:, javascript:, a program's own scheme...) is refused.
#pragma once

#include <string>
#include <string_view>

namespace croptangle::engine {

// True for http(s), mailto and the stores' schemes (market, itms-apps, itms-appss, amzn) with something
// after the scheme; `why` (may be null) says what was wrong otherwise.
bool IsOpenableUrl(std::string_view url, std::string* why = nullptr);
// The scheme in lower case ("https"), empty when the text has none.
std::string UrlScheme(std::string_view url);

}  // namespace croptangle::engine
