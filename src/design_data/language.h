// The languages the texts are written in, how the device's locale maps to them, and the font kind each uses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace croptangle::design_data {

// The device's language as far as the texts care. Spanish is recognised, but the text column for it is not
// chosen (see TextColumnFor).
enum class Language { kr, en, ja, es };

// "kr", "en", "ja" or "es" (the game's --lang values; "ko" is taken as kr); none for anything else.
std::optional<Language> ParseLanguageCode(std::string_view code);
std::string_view LanguageCode(Language language);

// A POSIX locale name ("ko_KR.UTF-8", "ja_JP", "es", "C"): "ko" -> kr, "ja" -> ja, "es" -> es, anything
// else (including an empty name) -> en.
Language LanguageFromLocale(std::string_view locale);

// The system language from the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. The
// getter stands in for getenv in tests.
using EnvironmentGetter = std::function<std::optional<std::string>(const char* name)>;
Language DetectSystemLanguage(const EnvironmentGetter& getEnv);
Language DetectSystemLanguage();

// Which column of the text table a language reads: Japanese ja, Korean kr, every other language en.
Language TextColumnFor(Language language);

// The font a label uses for a language: Japanese and Korean have their own (the Japanese one in the normal
// style), every other language uses the default font.
enum class FontKind { Default, Korean, Japanese };
FontKind FontFor(Language language);

}  // namespace croptangle::design_data
