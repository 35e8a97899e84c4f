// Texture and surface ownership helpers.
#include "engine/texture.h"

#include <SDL.h>

#include <atomic>

namespace croptangle::engine {

namespace {
// Owns one SDL texture and keeps its blending and filtering as flags, so that ApplyModes can put
// them on whichever SDL texture is held. Replace swaps that texture under the same id. Setters
// that alter the look pass through MarkChanged, which raises the version and forgets the opaque
// area. Ids count up from 1.
std::atomic<std::uint64_t> nextTextureId{1};
}  // namespace

Texture::Texture(SDL_Texture* texture) : texture_(texture), id_(nextTextureId++) {
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &width_, &height_);
  ApplyModes();
}

Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void Texture::ApplyModes() {
  if (!texture_) return;
  SDL_SetTextureBlendMode(texture_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture_, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void Texture::SetLinearFiltering(bool linear) {
  linear_ = linear;
  ApplyModes();
  MarkChanged();
}

void Texture::SetBlending(bool blend) {
  if (blend == blend_) return;
  blend_ = blend;
  ApplyModes();
  MarkChanged();
}

void Texture::Replace(SDL_Texture* texture) {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = texture;
  // Zeroed first, so that replacing with null leaves a 0 x 0 texture instead of the old size.
  width_ = height_ = 0;
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &width_, &height_);
  ApplyModes();
  MarkChanged();
}

void Texture::SetRestore(Restore kind, SurfacePtr pixels, std::function<SurfacePtr()> remake) {
  restore_ = kind;
  // Whatever the new kind doesn't use is dropped, so switching away from kPixels frees the kept
  // copy.
  kept_ = kind == Restore::kPixels ? std::move(pixels) : nullptr;
  remake_ = kind == Restore::kRemake ? std::move(remake) : nullptr;
}

void SurfaceDeleter::operator()(SDL_Surface* s) const {
  SDL_FreeSurface(s);
}

SurfacePtr MakeRgbaSurface(int width, int height) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  return SurfacePtr(s);
}

}  // namespace croptangle::engine
