// Finds the literal text keys that source code passes to the localization calls (and marks with TextKey),
// for the check that the built-in text table has every key the code uses.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace croptangle::design_data::testing {

struct TextKeyUse {
  std::string key;
  std::string where;  // file:line
};

// The source with comments blanked out (line breaks kept, so line numbers stay right); string and character
// literals, raw strings included, are left as they are.
inline std::string StripComments(const std::string& src) {
  std::string out = src;
  std::size_t i = 0;
  const std::size_t n = src.size();
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  while (i < n) {
    char c = src[i];
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      auto end = src.find('\n', i);
      if (end == std::string::npos) end = n;
      blank(i, end);
      i = end;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      auto end = src.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      blank(i, end);
      i = end;
    } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
      auto open = src.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      auto end = src.find(close, open);
      i = end == std::string::npos ? n : end + close.size();
    } else if (c == '"' || c == '\'') {
      ++i;
      while (i < n && src[i] != c && src[i] != '\n') i += src[i] == '\\' ? 2 : 1;
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// Literal keys in `source` (already comment-free): GetLangValue("k"), GetLangValueParam("k", ...),
// TextKey("k"), the popup frame's Text("k"), AddButton("k", ...), SetTitleKey("k") and titleKey = "k", and
// the label forms SetLangValue(label, "k"), SetLangValueRich(label, "k"), SetLangValueParam(label, "k", ...),
// FillLabel(label, "k"), BindText(label, "k").
// The places in `source` where one of `words` starts a word, in order.
inline std::vector<std::size_t> WordStarts(const std::string& source, std::initializer_list<const char*> words) {
  auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::vector<std::size_t> starts;
  for (const char* word : words) {
    for (std::size_t at = source.find(word); at != std::string::npos; at = source.find(word, at + 1)) {
      if (at == 0 || !wordChar(source[at - 1])) starts.push_back(at);
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

inline std::vector<TextKeyUse> FindTextKeys(const std::string& source, const std::string& file) {
  static const std::regex direct(
      R"re(\b(?:GetLangValue|GetLangValueParam|TextKey|Text|AddButton|SetTitleKey)\s*\(\s*"((?:[^"\\\n]|\\.)*)")re");
  static const std::regex assigned(R"re(\btitleKey\s*=\s*"((?:[^"\\\n]|\\.)*)")re");
  static const std::regex label(
      R"re(\b(?:SetLangValue|SetLangValueRich|SetLangValueParam|FillLabel|BindText)\s*\((?:[^;"]|"(?:[^"\\\n]|\\.)*")*?,\s*"((?:[^"\\\n]|\\.)*)")re");
  // Each form starts with one of these names: the regexes are only tried where a name starts a word, as the
  // search through the whole text would find them, which keeps the scan of the source tree quick.
  const std::pair<const std::regex*, std::vector<std::size_t>> forms[] = {
      {&direct, WordStarts(source, {"GetLangValue", "Text", "AddButton", "SetTitleKey"})},
      {&assigned, WordStarts(source, {"titleKey"})},
      {&label, WordStarts(source, {"SetLangValue", "FillLabel", "BindText"})},
  };
  std::vector<TextKeyUse> uses;
  for (const auto& [re, starts] : forms) {
    std::size_t resume = 0;  // matches do not overlap: the next one starts after the last
    for (std::size_t at : starts) {
      if (at < resume) continue;
      std::smatch m;
      const auto flags = std::regex_constants::match_continuous |
                         (at > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default);
      if (!std::regex_search(source.cbegin() + static_cast<std::ptrdiff_t>(at), source.cend(), m, *re, flags))
        continue;
      resume = at + static_cast<std::size_t>(m.length(0));
      // A literal followed by "+" is the prefix of a key composed at run time ("Reward_" + name), not a key.
      auto after = source.find_first_not_of(" \t\n", resume);
      if (after != std::string::npos && source[after] == '+') continue;
      auto line = 1 + std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      uses.push_back({m[1].str(), file + ":" + std::to_string(line)});
    }
  }
  return uses;
}

inline std::vector<TextKeyUse> ScanSourceTree(const std::filesystem::path& root) {
  std::vector<TextKeyUse> uses;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".cc") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto found = FindTextKeys(StripComments(text), std::filesystem::relative(entry.path(), root).string());
    uses.insert(uses.end(), found.begin(), found.end());
  }
  return uses;
}

}  // namespace croptangle::design_data::testing
