// The text index and lookups of the localization manager.
#include "design_data/localizing_string_manager.h"

#include <string>

namespace croptangle::design_data {

LocalizingStringManager::LocalizingStringManager() : LocalizingStringManager(DetectSystemLanguage()) {}

LocalizingStringManager::LocalizingStringManager(Language language) : language_(language) {}

// Rebuilds the index from nothing, so keys absent from the new rows disappear. When a key occurs
// twice, try_emplace keeps the first row.
void LocalizingStringManager::BuildIndex(const std::vector<SpecLocalize>& rows) {
  dicStringByKey.clear();
  dicStringByKey.reserve(rows.size());
  for (const auto& row : rows) dicStringByKey.try_emplace(row.key, row);
}

void LocalizingStringManager::InitLocalizing(const std::vector<SpecLocalize>& rows) {
  BuildIndex(rows);
}

void LocalizingStringManager::RefreshLocalizingData(const std::vector<SpecLocalize>& rows) {
  BuildIndex(rows);
}

bool LocalizingStringManager::HasKey(std::string_view key) const {
  return dicStringByKey.find(key) != dicStringByKey.end();
}

// An unknown key gives a visible "Key : name" text instead of failing. An empty cell is returned
// as it is, with no fallback to another language's column; callers that must tell the cases apart
// use HasKey.
std::string LocalizingStringManager::GetLangValue(std::string_view key) const {
  auto it = dicStringByKey.find(key);
  if (it == dicStringByKey.end()) return "Key : " + std::string(key);
  const SpecLocalize& row = it->second;
  switch (TextColumnFor(language_)) {
    case Language::ja:
      return row.ja;
    case Language::kr:
      return row.kr;
    default:
      return row.en;
  }
}

// The text is looked up first and filled afterwards, so the "Key : name" text of an unknown key
// passes through the formatting too.
std::string LocalizingStringManager::GetLangValueParam(std::string_view key, std::string_view param) const {
  return FormatTextParam(GetLangValue(key), param);
}

std::string LocalizingStringManager::GetLangValueParam(std::string_view key, long long param) const {
  return GetLangValueParam(key, std::to_string(param));
}

void LocalizingStringManager::SetLangValue(LocalizedLabel& label, std::string_view key) const {
  SetFont(label);
  label.SetText(GetLangValue(key));
}

// Unlike SetLangValue, this leaves the label's font as it was.
void LocalizingStringManager::SetLangValueRich(LocalizedLabel& label, std::string_view key) const {
  label.SetText(GetLangValue(key));
}

void LocalizingStringManager::SetTextString(LocalizedLabel& label, std::string_view text) const {
  SetFont(label);
  label.SetText(text);
}

void LocalizingStringManager::SetLangValueParam(LocalizedLabel& label, std::string_view key,
                                                std::string_view param) const {
  SetFont(label);
  label.SetText(GetLangValueParam(key, param));
}

void LocalizingStringManager::SetFont(LocalizedLabel& label) const {
  label.SetFont(CurrentFont());
}

void LocalizingStringManager::FillLabel(LocalizedLabel& label, std::string_view key, bool rich) const {
  // An empty key leaves both the text and the font of the label untouched.
  if (key.empty()) return;
  if (rich) {
    SetLangValueRich(label, key);
  } else {
    SetLangValue(label, key);
  }
}

// Copies the format from left to right, putting param in place of {0}. Since param goes straight
// to the output, braces inside it are never read as placeholders. Doubled braces are tested first,
// so "{{0}}" comes out as the literal "{0}".
std::string FormatTextParam(std::string_view format, std::string_view param) {
  std::string out;
  out.reserve(format.size() + param.size());
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
      out.push_back('{');
      i += 2;
    } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out.push_back('}');
      i += 2;
    } else if (c == '{' && i + 2 < format.size() && format[i + 1] == '0' &&
               (format[i + 2] == '}' || format[i + 2] == ':')) {
      // The search starts at the character after the 0, which may itself be the closing brace.
      // Whatever follows a colon is dropped: "{0:N0} pts" with 5 gives "5 pts".
      auto close = format.find('}', i + 2);
      if (close == std::string_view::npos) {
        // With no closing brace left, the rest is copied unchanged.
        out.append(format.substr(i));
        break;
      }
      out.append(param);
      i = close + 1;
    } else {
      // Single braces and other placeholders such as {1} pass through as plain text.
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace croptangle::design_data
