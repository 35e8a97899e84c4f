// Language codes, locale detection and the language-dependent choices of text column and font.
#include "design_data/language.h"

#include <cctype>
#include <cstdlib>

namespace croptangle::design_data {

std::optional<Language> ParseLanguageCode(std::string_view code) {
  if (code == "kr" || code == "ko") return Language::kr;
  if (code == "en") return Language::en;
  if (code == "ja") return Language::ja;
  if (code == "es") return Language::es;
  return std::nullopt;
}

std::string_view LanguageCode(Language language) {
  switch (language) {
    case Language::kr:
      return "kr";
    case Language::en:
      return "en";
    case Language::ja:
      return "ja";
    case Language::es:
      return "es";
  }
  // Reached only by a value outside the enumerators.
  return "en";
}

Language LanguageFromLocale(std::string_view locale) {
  // With no separator, end is npos and substr takes the whole name. "ko_KR.UTF-8" is cut to "ko",
  // and "ja-JP" to "ja".
  auto end = locale.find_first_of("_.@-");
  std::string lang(locale.substr(0, end));
  // tolower is undefined for negative values, so the char goes through unsigned char first.
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lang == "ko") return Language::kr;
  if (lang == "ja") return Language::ja;
  if (lang == "es") return Language::es;
  return Language::en;
}

Language DetectSystemLanguage(const EnvironmentGetter& getEnv) {
  // The first variable with text decides, even if its language is not recognised: LC_ALL=C gives
  // English although LANG is ko_KR. An empty variable counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = getEnv(name);
    if (value && !value->empty()) return LanguageFromLocale(*value);
  }
  return Language::en;
}

Language DetectSystemLanguage() {
  return DetectSystemLanguage([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    // Copied because a later change to the environment may invalidate the pointer getenv returned.
    return std::string(v);
  });
}

// A language added to the enum falls into the default here and in FontFor without a compile error,
// so both switches need a look then.
Language TextColumnFor(Language language) {
  switch (language) {
    case Language::ja:
      return Language::ja;
    case Language::kr:
      return Language::kr;
    default:
      return Language::en;
  }
}

FontKind FontFor(Language language) {
  switch (language) {
    case Language::ja:
      return FontKind::Japanese;
    case Language::kr:
      return FontKind::Korean;
    default:
      return FontKind::Default;
  }
}

}  // namespace croptangle::design_data
