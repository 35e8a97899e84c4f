// Texts by key in the player's language: the index of the text table, lookups with "{0}" parameters, and
// filling labels with the language's font.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design_data/language.h"
#include "design_data/localized_label.h"
#include "design_data/spec_localize.h"

namespace croptangle::design_data {

// One per process, owned by the application. Literal keys in code go straight into GetLangValue,
// GetLangValueParam, SetLangValue or SetLangValueParam, or are wrapped in TextKey("..."), so that the
// tests can check that the built-in table has them (docs/design-data.md).
class LocalizingStringManager {
 public:
  // The language is taken from the system locale; SetLanguage overrides it (the game's --lang).
  LocalizingStringManager();
  explicit LocalizingStringManager(Language language);

  // Builds a new index from the text table: each key once, the first row of a key wins.
  void InitLocalizing(const std::vector<SpecLocalize>& rows);
  // Rebuilds the index after the text table was replaced. Texts already on labels stay until refilled.
  void RefreshLocalizingData(const std::vector<SpecLocalize>& rows);

  Language language() const { return language_; }
  void SetLanguage(Language language) { language_ = language; }
  FontKind CurrentFont() const { return FontFor(language_); }

  // The key's text in the language's column (an empty cell gives an empty text); "Key : " and the key
  // when the key is missing, so that a missing text shows on screen.
  std::string GetLangValue(std::string_view key) const;
  // The key's text used as a format: "{0}" (also with a format part, "{0:...}") becomes `param`; "{{" and
  // "}}" are literal braces; other placeholders stay as written.
  std::string GetLangValueParam(std::string_view key, std::string_view param) const;
  std::string GetLangValueParam(std::string_view key, long long param) const;
  bool HasKey(std::string_view key) const;

  // Font first, then the text.
  void SetLangValue(LocalizedLabel& label, std::string_view key) const;
  // A rich-text label keeps its own font: only the text is set.
  void SetLangValueRich(LocalizedLabel& label, std::string_view key) const;
  void SetTextString(LocalizedLabel& label, std::string_view text) const;
  void SetLangValueParam(LocalizedLabel& label, std::string_view key, std::string_view param) const;
  void SetFont(LocalizedLabel& label) const;
  // What a self-filling label does when it starts: an empty key keeps the text it was designed with.
  void FillLabel(LocalizedLabel& label, std::string_view key, bool rich = false) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void BuildIndex(const std::vector<SpecLocalize>& rows);

  Language language_;
  std::unordered_map<std::string, SpecLocalize, Hash, std::equal_to<>> dicStringByKey;
};

// Replaces the "{0}" placeholders of `format` by `param` (see GetLangValueParam).
std::string FormatTextParam(std::string_view format, std::string_view param);

}  // namespace croptangle::design_data
