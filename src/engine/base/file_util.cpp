// File helpers.
#include "engine/base/file_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>

namespace croptangle::engine {

// Reads and replaces whole files and checks relative names before they are joined to a folder.
// Reading and writing report failures through Status with the file's name in the text, while a
// refused name is just nullopt. Reading collects the content in a local string first, so `out` is
// untouched on failure.
Status ReadWholeFile(const std::filesystem::path& file, std::string& out) {
  // A folder opens as a stream on Linux, and reading it throws; it is reported like any unreadable file.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return Status::Error("cannot read " + file.string() + ": it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Error("cannot open " + file.string() + ": " + std::strerror(errno));
  std::string content;
  try {
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    return Status::Error("cannot read " + file.string() + ": " + e.what());
  }
  if (in.bad()) return Status::Error("cannot read " + file.string());
  out = std::move(content);
  return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
  std::error_code ec;
  // A failure here is not reported by itself; the open below then fails and gives the reason.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  // The random suffix keeps two writers from sharing one.
  tmp += ".tmp-" + std::to_string(std::random_device{}());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error("cannot write " + file.string() + ": " + std::strerror(errno));
  const char* p = content.data();
  size_t left = content.size();
  // write may take only part of the data: if 4096 of 10000 bytes go out, the next round starts at
  // byte 4096 with 5904 left. An interrupted call is simply repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      std::filesystem::remove(tmp, ec);
      return Status::Error("cannot write " + file.string() + ": " + why);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is synced before the rename, so the final name does not point at content that is
  // still unwritten.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::filesystem::remove(tmp, ec);
    return Status::Error("cannot write " + file.string() + ": " + std::strerror(errno));
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return Status::Error("cannot replace " + file.string() + ": " + ec.message());
  }
  return Status::Ok();
}

std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& root, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path rel(name);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const auto& part : rel) {
    // Whole components are compared, so "a..b" passes while "a/../b" is refused, even though it
    // would resolve inside `root`.
    if (part == "..") return std::nullopt;
  }
  return root / rel.lexically_normal();
}

}  // namespace croptangle::engine
