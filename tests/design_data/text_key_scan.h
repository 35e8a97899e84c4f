// Finds the literal text keys that source code passes to the localization calls (and marks with TextKey),
// for the check that the built-in text table has every key the code uses.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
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
inline std::vector<TextKeyUse> FindTextKeys(const std::string& source, const std::string& file) {
  static const std::regex direct(
      R"re(\b(?:GetLangValue|GetLangValueParam|TextKey|Text|AddButton|SetTitleKey)\s*\(\s*"((?:[^"\\\n]|\\.)*)")re");
  static const std::regex assigned(R"re(\btitleKey\s*=\s*"((?:[^"\\\n]|\\.)*)")re");
  static const std::regex label(
      R"re(\b(?:SetLangValue|SetLangValueRich|SetLangValueParam|FillLabel|BindText)\s*\((?:[^;"]|"(?:[^"\\\n]|\\.)*")*?,\s*"((?:[^"\\\n]|\\.)*)")re");
  std::vector<TextKeyUse> uses;
  for (const auto* re : {&direct, &assigned, &label}) {
    for (auto it = std::sregex_iterator(source.begin(), source.end(), *re); it != std::sregex_iterator();
         ++it) {
      // A literal followed by "+" is the prefix of a key composed at run time ("Reward_" + name), not a key.
      auto after =
          source.find_first_not_of(" \t\n", static_cast<std::size_t>(it->position(0) + it->length(0)));
      if (after != std::string::npos && source[after] == '+') continue;
      auto line = 1 + std::count(source.begin(), source.begin() + it->position(0), '\n');
      uses.push_back({(*it)[1].str(), file + ":" + std::to_string(line)});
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
