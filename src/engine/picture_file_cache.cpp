// PictureFileCache: the file layout, its checks, and writing through a temporary file.
#include "engine/picture_file_cache.h"

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// The header: magic, format version, width, height, fingerprint, pixel checksum; the rows follow, tightly
// packed RGBA32. All numbers little-endian.
constexpr std::array<char, 8> kMagic{'C', 'T', 'P', 'I', 'C', 'T', '0', '\n'};
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 4 + 8 + 8;
constexpr int kMaxSide = 8192;

void PutU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return v;
}
std::uint64_t GetU64(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return v;
}

// A checksum of the pixel rows: FNV-1a over 8-byte words, fast enough for a few megabytes at start-up and
// sure to change with any damaged byte.
std::uint64_t PixelChecksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// Names come from the code (a picture's kind and size); anything else is replaced so that a name never
// leaves the folder.
std::string SafeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    out.push_back(ok ? c : '_');
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out;
}

}  // namespace

Fingerprint& Fingerprint::Add(std::string_view bytes) {
  Add(static_cast<std::uint64_t>(bytes.size()));
  for (unsigned char c : bytes) hash_ = (hash_ ^ c) * 1099511628211ull;
  return *this;
}

Fingerprint& Fingerprint::Add(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return *this;
}

std::filesystem::path PictureFileCache::FileFor(std::string_view name) const {
  return folder_ / (SafeName(name) + ".picture");
}

SurfacePtr PictureFileCache::Load(std::string_view name, std::uint64_t fingerprint, int width, int height) const {
  std::ifstream in(FileFor(name), std::ios::binary);
  if (!in) return nullptr;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return nullptr;
  if (std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) return nullptr;
  if (GetU32(header.data() + 8) != kFormatVersion) return nullptr;
  const auto w = static_cast<int>(GetU32(header.data() + 12));
  const auto h = static_cast<int>(GetU32(header.data() + 16));
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
  if ((width != 0 && w != width) || (height != 0 && h != height)) return nullptr;
  if (GetU64(header.data() + 20) != fingerprint) return nullptr;
  const std::uint64_t checksum = GetU64(header.data() + 28);
  SurfacePtr picture = MakeRgbaSurface(w, h);
  if (!picture) return nullptr;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) return nullptr;
  // Nothing may follow the rows: a longer file is not the one that was written.
  if (in.peek() != std::char_traits<char>::eof()) return nullptr;
  if (PixelChecksum(pixels.data(), pixels.size()) != checksum) return nullptr;
  for (int y = 0; y < h; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(picture->pixels) + static_cast<std::size_t>(y) * picture->pitch,
                pixels.data() + static_cast<std::size_t>(y) * row, row);
  }
  return picture;
}

Status PictureFileCache::Store(std::string_view name, std::uint64_t fingerprint, SDL_Surface& picture) const {
  if (picture.format->format != SDL_PIXELFORMAT_RGBA32) return Status::Error("a kept picture must be RGBA32");
  if (picture.w <= 0 || picture.h <= 0 || picture.w > kMaxSide || picture.h > kMaxSide)
    return Status::Error("a kept picture must be between 1 and 8192 pixels on a side");
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return Status::Error("cannot make the picture cache folder " + folder_.string() + ": " + ec.message());
  const std::size_t row = static_cast<std::size_t>(picture.w) * 4;
  std::vector<std::uint8_t> bytes(kHeaderSize + row * static_cast<std::size_t>(picture.h));
  for (int y = 0; y < picture.h; ++y) {
    std::memcpy(bytes.data() + kHeaderSize + static_cast<std::size_t>(y) * row,
                static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::size_t>(y) * picture.pitch, row);
  }
  std::memcpy(bytes.data(), kMagic.data(), kMagic.size());
  PutU32(bytes.data() + 8, kFormatVersion);
  PutU32(bytes.data() + 12, static_cast<std::uint32_t>(picture.w));
  PutU32(bytes.data() + 16, static_cast<std::uint32_t>(picture.h));
  PutU64(bytes.data() + 20, fingerprint);
  PutU64(bytes.data() + 28, PixelChecksum(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize));
  const std::filesystem::path file = FileFor(name);
  // Written beside the file under a name of this process and this write, and moved over it: two games starting
  // at once (or two writes aside) each write their own and the last move wins, whole.
  std::filesystem::path temporary = file;
  static std::atomic<std::uint32_t> writes{0};
  temporary += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(writes++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
      out.close();
      std::filesystem::remove(temporary, ec);
      return Status::Error("cannot write " + temporary.string());
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return Status::Error("cannot replace " + file.string());
  }
  return Status::Ok();
}

PictureFileCache::~PictureFileCache() {
  WaitForWrites();
}

void PictureFileCache::StoreAside(std::string name, std::uint64_t fingerprint, SurfacePtr picture) const {
  if (!picture) return;
  std::lock_guard lock(writesMutex_);
  // Writes that have ended are let go of here, so that the list holds only the running ones.
  std::erase_if(writes_, [](const std::future<void>& w) {
    return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  writes_.push_back(std::async(std::launch::async, [this, name = std::move(name), fingerprint,
                                                    picture = std::move(picture)] {
    if (Status s = Store(name, fingerprint, *picture); !s) LogWarn("picture cache: {}", s.error());
  }));
}

void PictureFileCache::WaitForWrites() const {
  std::vector<std::future<void>> running;
  {
    std::lock_guard lock(writesMutex_);
    running.swap(writes_);
  }
  for (std::future<void>& w : running) w.wait();
}

}  // namespace croptangle::engine
