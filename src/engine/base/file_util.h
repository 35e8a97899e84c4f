// Small file helpers for the data folder: whole-file reads, atomic replacement, and safe child paths.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/status.h"

namespace croptangle::engine {

Status ReadWholeFile(const std::filesystem::path& file, std::string& out);
// Writes to a temporary file beside `file`, syncs it, then renames it over `file`: a reader (or a crash)
// sees the old content or the new, never a mix.
Status WriteFileAtomically(const std::filesystem::path& file, std::string_view content);
// `root / name` when `name` is a plain relative path that stays inside `root` (no "..", not absolute, no
// NUL); nullopt otherwise. Use it for every file name that comes from outside (server data, user input).
std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& root, std::string_view name);

}  // namespace croptangle::engine
