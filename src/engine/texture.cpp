// Texture and surface ownership helpers.
#include "engine/texture.h"

#include <SDL.h>

#include <atomic>

namespace croptangle::engine {

namespace {
std::atomic<std::uint64_t> nextTextureId{1};
}  // namespace

Texture::Texture(SDL_Texture* texture) : texture_(texture), id_(nextTextureId++) {
  if (texture_) {
    SDL_QueryTexture(texture_, nullptr, nullptr, &width_, &height_);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  }
}

Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void Texture::SetLinearFiltering(bool linear) {
  if (texture_) SDL_SetTextureScaleMode(texture_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  MarkChanged();
}

void Texture::Replace(SDL_Texture* texture) {
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_ScaleMode scale = SDL_ScaleModeLinear;
  if (texture_) {
    SDL_GetTextureBlendMode(texture_, &blend);
    SDL_GetTextureScaleMode(texture_, &scale);
    SDL_DestroyTexture(texture_);
  }
  texture_ = texture;
  width_ = height_ = 0;
  if (texture_) {
    SDL_QueryTexture(texture_, nullptr, nullptr, &width_, &height_);
    SDL_SetTextureBlendMode(texture_, blend);
    SDL_SetTextureScaleMode(texture_, scale);
  }
  MarkChanged();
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
