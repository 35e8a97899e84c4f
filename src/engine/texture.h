// A GPU (or software-renderer) picture: an SDL texture owned by one renderer, shared through shared_ptr.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Texture;
struct SDL_Surface;

namespace croptangle::engine {

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // Takes ownership of `texture`.
  explicit Texture(SDL_Texture* texture);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  SDL_Texture* Raw() const { return texture_; }
  // Linear (true) or nearest (false) filtering when drawn at another size; linear by default.
  void SetLinearFiltering(bool linear);

  // A number no other texture of this process has (an address may be reused after a texture goes).
  std::uint64_t Id() const { return id_; }
  // Counts changes of the pixels in place (drawn into as a target): a frame that shows this texture again
  // after a change is not the same frame.
  std::uint64_t Version() const { return version_; }
  void MarkChanged() { ++version_; }
  // Takes `texture` in place of the current one (which is destroyed), keeping this texture's id, blend and
  // scale mode; counts as a change. For a texture made again after the device lost it.
  void Replace(SDL_Texture* texture);

 private:
  SDL_Texture* texture_;
  std::uint64_t id_;
  std::uint64_t version_ = 0;
  int width_ = 0;
  int height_ = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

// Deletes an SDL surface; for std::unique_ptr<SDL_Surface, SurfaceDeleter>.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A new 32-bit RGBA surface (SDL_PIXELFORMAT_RGBA32: bytes R, G, B, A in memory), cleared to transparent;
// null when SDL could not allocate it.
SurfacePtr MakeRgbaSurface(int width, int height);

}  // namespace croptangle::engine
