// The user's data folder: $XDG_DATA_HOME/croptangle, else ~/.local/share/croptangle, or an explicit
// --data-dir; created on first use. Player data, the preference store and caches live there.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/base/environment.h"
#include "engine/base/status.h"

namespace croptangle::engine {

class DataFolder {
 public:
  // Where the folder is, without creating it. An XDG_DATA_HOME that is not absolute is ignored, as the
  // XDG base directory rules say.
  static std::optional<std::filesystem::path> Locate(const std::optional<std::filesystem::path>& explicitDir,
                                                     const Environment& env);
  // Locates and creates the folder.
  static Status Open(const std::optional<std::filesystem::path>& explicitDir, const Environment& env,
                     DataFolder& out);

  DataFolder() = default;
  explicit DataFolder(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& Root() const { return root_; }
  // root/name for a name chosen by the code (asserts it stays inside the folder).
  std::filesystem::path File(std::string_view name) const;
  // A subfolder (for example the "CrossPromotion" cache), created when missing.
  Status Subfolder(std::string_view name, std::filesystem::path& out) const;

 private:
  std::filesystem::path root_;
};

}  // namespace croptangle::engine
