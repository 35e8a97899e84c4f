// A GPU (or software-renderer) picture: an SDL texture owned by one renderer, shared through shared_ptr,
// with what it needs to come back after the render device lost every texture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct SDL_Texture;
struct SDL_Surface;

namespace croptangle::engine {

// Deletes an SDL surface; for std::unique_ptr<SDL_Surface, SurfaceDeleter>.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A rectangle of texture pixels.
struct TextureArea {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // How a texture comes back after a device reset (see SdlRenderer::DeviceReset).
  enum class Restore : std::uint8_t {
    kByOwner,  // its owner makes a new one when Renderer::DeviceGeneration changes; empty until then
    kPixels,   // made again from a copy of its pixels that it keeps
    kRemake,   // made again from the pixels a function hands back (the owner keeps them)
    kTarget,   // a render target, made again cleared to transparent; ContentsLost() until drawn into again
  };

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
  // Blended over what is beneath (the default) or copied as it is (an opaque picture).
  void SetBlending(bool blend);
  bool Blending() const { return blend_; }

  // A number no other texture of this process has (an address may be reused after a texture goes).
  std::uint64_t Id() const { return id_; }
  // Counts changes of the pixels in place (drawn into as a target): a frame that shows this texture again
  // after a change is not the same frame.
  std::uint64_t Version() const { return version_; }
  void MarkChanged() {
    ++version_;
    opaqueArea_ = {};
  }
  // Where a blended texture is known to be fully opaque (empty: nowhere known), so that a copy of it at full
  // alpha hides what lies beneath there. Any change of the pixels forgets it.
  void SetOpaqueArea(const TextureArea& area) { opaqueArea_ = area; }
  const TextureArea& OpaqueArea() const { return opaqueArea_; }
  // Takes `texture` in place of the current one (which is destroyed), keeping this texture's id, blending
  // and filtering; counts as a change. For a texture made again after the device lost it.
  void Replace(SDL_Texture* texture);

  Restore RestoreKind() const { return restore_; }
  // The renderer records how this texture comes back (kPixels takes the copy, kRemake the function).
  void SetRestore(Restore kind, SurfacePtr pixels = nullptr, std::function<SurfacePtr()> remake = {});
  // The copy kept for kPixels (null otherwise); SDL reads it without changing it.
  SDL_Surface* KeptPixels() const { return kept_.get(); }
  // What the remake function of kRemake hands back (null otherwise, or when its owner is gone).
  SurfacePtr Remake() const { return remake_ ? remake_() : nullptr; }
  // A render target that was made again (or cleared) after a reset and has not been drawn into since: its
  // owner draws it again.
  bool ContentsLost() const { return contentsLost_; }
  void SetContentsLost(bool lost) { contentsLost_ = lost; }

 private:
  void ApplyModes();

  SDL_Texture* texture_;
  std::uint64_t id_;
  std::uint64_t version_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool blend_ = true;
  bool linear_ = true;
  bool contentsLost_ = false;
  Restore restore_ = Restore::kByOwner;
  TextureArea opaqueArea_;
  SurfacePtr kept_;
  std::function<SurfacePtr()> remake_;
};

using TexturePtr = std::shared_ptr<Texture>;

// A new 32-bit RGBA surface (SDL_PIXELFORMAT_RGBA32: bytes R, G, B, A in memory), cleared to transparent;
// null when SDL could not allocate it.
SurfacePtr MakeRgbaSurface(int width, int height);

}  // namespace croptangle::engine
