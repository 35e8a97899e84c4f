// The user's data folder.
#include "engine/base/data_folder.h"

#include <cassert>

#include "engine/base/file_util.h"

namespace croptangle::engine {

// Chooses the data folder, creates it and turns names into paths inside it. Locate only decides:
// the explicit folder comes first, then XDG_DATA_HOME, then HOME. Open creates that folder and
// fills in its result only once the folder is there. File and Subfolder both pass names through
// SafeChildPath, and a refused name is never used as a path.
std::optional<std::filesystem::path> DataFolder::Locate(
    const std::optional<std::filesystem::path>& explicitDir, const Environment& env) {
  if (explicitDir && !explicitDir->empty()) return std::filesystem::absolute(*explicitDir);
  if (auto xdg = env.NonEmpty("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "croptangle";
  }
  if (auto home = env.NonEmpty("HOME"))
    return std::filesystem::path(*home) / ".local" / "share" / "croptangle";
  return std::nullopt;
}

Status DataFolder::Open(const std::optional<std::filesystem::path>& explicitDir, const Environment& env,
                        DataFolder& out) {
  auto root = Locate(explicitDir, env);
  if (!root) return Status::Error("no data folder: set HOME or XDG_DATA_HOME, or pass --data-dir");
  std::error_code ec;
  std::filesystem::create_directories(*root, ec);
  // The second test catches something other than a folder at that path even if the creation
  // reported no error.
  if (ec || !std::filesystem::is_directory(*root)) {
    return Status::Error("cannot create the data folder " + root->string() + ": " +
                         (ec ? ec.message() : "a file of that name is in the way"));
  }
  out = DataFolder(*root);
  return Status::Ok();
}

std::filesystem::path DataFolder::File(std::string_view name) const {
  auto p = SafeChildPath(root_, name);
  assert(p && "data folder file names must stay inside the folder");
  // Where assertions are compiled out, a refused name still yields a path below the root.
  return p ? *p : root_ / "invalid-name";
}

Status DataFolder::Subfolder(std::string_view name, std::filesystem::path& out) const {
  auto p = SafeChildPath(root_, name);
  if (!p) {
    // Appended piece by piece: GCC 12 gives a false -Wrestrict warning for "'" + std::string(...) at -O2.
    std::string message("'");
    message.append(name).append("' is not a folder name inside the data folder");
    return Status::Error(std::move(message));
  }
  std::error_code ec;
  std::filesystem::create_directories(*p, ec);
  if (ec) return Status::Error("cannot create " + p->string() + ": " + ec.message());
  // Set only after the folder exists; on failure the caller's path is unchanged.
  out = *p;
  return Status::Ok();
}

}  // namespace croptangle::engine
