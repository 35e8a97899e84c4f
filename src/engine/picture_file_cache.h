// PictureFileCache: finished pictures (painted backgrounds, the tile atlas) kept as files in a cache folder
// so that a later start loads them instead of painting them again. Every file names its format version, its
// size and the fingerprint of what it was painted from, and carries a checksum of its pixels: a file that is
// short, damaged, of another version or painted from something else is not used, and is painted and written
// again by its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/status.h"
#include "engine/texture.h"

namespace croptangle::engine {

// A 64-bit FNV-1a hash, to fold what a picture is painted from into its fingerprint.
class Fingerprint {
 public:
  Fingerprint& Add(std::string_view bytes);
  Fingerprint& Add(std::uint64_t value);
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

class PictureFileCache {
 public:
  // Bumped whenever the file layout changes: files of other versions are not read.
  static constexpr std::uint32_t kFormatVersion = 1;

  explicit PictureFileCache(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // Waits for the writes still running aside.
  ~PictureFileCache();
  PictureFileCache(const PictureFileCache&) = delete;
  PictureFileCache& operator=(const PictureFileCache&) = delete;
  const std::filesystem::path& Folder() const { return folder_; }

  // The picture kept under `name` when it was painted from `fingerprint` and, when `width` and `height`
  // are not 0, has that size; null otherwise (no file, another fingerprint, a damaged or truncated file).
  SurfacePtr Load(std::string_view name, std::uint64_t fingerprint, int width = 0, int height = 0) const;
  // Keeps an RGBA32 picture under `name` (a new file replaces the old one whole, so that a reader never
  // sees half a file). The folder is made when missing.
  Status Store(std::string_view name, std::uint64_t fingerprint, SDL_Surface& picture) const;
  // Store on a worker thread, so that a frame does not wait for the disk: the picture is handed over. A
  // write that fails only costs the next start a painting (it is logged). Load does not see the file
  // until it is whole.
  void StoreAside(std::string name, std::uint64_t fingerprint, SurfacePtr picture) const;
  // Waits until every write handed to StoreAside has ended.
  void WaitForWrites() const;
  // The file that holds `name`.
  std::filesystem::path FileFor(std::string_view name) const;

 private:
  std::filesystem::path folder_;
  mutable std::mutex writesMutex_;
  mutable std::vector<std::future<void>> writes_;
};

}  // namespace croptangle::engine
