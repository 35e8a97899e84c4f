// JSON helpers for files and texts that come from outside: parse into a staged value with an error that
// names the place. Include only where JSON is handled (nlohmann/json is slow to compile).
#pragma once

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/status.h"

namespace croptangle::engine {

// `what` names the input in the error ("level table", "server answer").
Status ParseJson(std::string_view text, std::string_view what, nlohmann::json& out);
Status ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out);
// Pretty-printed with two spaces, written atomically.
Status WriteJsonFile(const std::filesystem::path& file, const nlohmann::json& value);

}  // namespace croptangle::engine
