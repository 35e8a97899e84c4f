// JSON helpers.
#include "engine/base/json_util.h"

#include "engine/base/file_util.h"
#include "engine/base/json_nesting.h"

namespace croptangle::engine {

// Moves JSON between text, files and values, turning the library's parse and dump exceptions into
// a Status. The nesting scan runs before the parser, and files go through the whole-file read and
// atomic write helpers.
Status ParseJson(std::string_view text, std::string_view what, nlohmann::json& out) {
  if (auto deep = JsonNestingError(text); !deep.empty()) return Status::Error(std::string(what) + ": " + deep);
  try {
    out = nlohmann::json::parse(text);
    return Status::Ok();
  } catch (const nlohmann::json::parse_error& e) {
    return Status::Error(std::string(what) + " is not valid JSON (at byte " + std::to_string(e.byte) + ")");
  }
}

Status ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out) {
  std::string text;
  if (Status s = ReadWholeFile(file, text); !s.ok()) return s;
  return ParseJson(text, file.string(), out);
}

Status WriteJsonFile(const std::filesystem::path& file, const nlohmann::json& value) {
  std::string text;
  // dump throws on strings that are not valid UTF-8; the text is built before writing, so the
  // existing file then stays untouched.
  try {
    text = value.dump(2);
  } catch (const nlohmann::json::type_error& e) {
    return Status::Error("cannot write " + file.string() + ": " + e.what());
  }
  return WriteFileAtomically(file, text + "\n");
}

}  // namespace croptangle::engine
