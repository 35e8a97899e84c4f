// The system link opener.
#include "engine/url_opener.h"

#include <SDL.h>

#include "engine/base/logging.h"
#include "engine/base/url_policy.h"

namespace croptangle::engine {

// A link enters opened_ only once it passes the policy and, in a window, SDL accepts it, so
// refused and failed links are absent from Opened().
bool UrlOpener::Open(std::string_view url) {
  std::string why;
  if (!IsOpenableUrl(url, &why)) {
    LogWarn("link not opened ({}): {}", why, std::string(url.substr(0, 200)));
    return false;
  }
  // SDL_OpenURL takes a null-terminated string, which a string_view does not promise.
  std::string text(url);
  if (headless_) {
    LogInfo("link to open (headless, nothing opened): {}", text);
    opened_.push_back(std::move(text));
    return true;
  }
  if (SDL_OpenURL(text.c_str()) != 0) {
    LogWarn("the system could not open the link: {}", SDL_GetError());
    return false;
  }
  opened_.push_back(std::move(text));
  return true;
}

}  // namespace croptangle::engine
